#pragma once
#include "base/CharSystem.h"
#include "base/CodePageTable.h"

namespace platformlibposix {

// Text in the code page of the user's language. One object serves the whole process and is never
// deleted, so code that runs late at exit can still convert.
class PosixCharSystem : public cpplib::CharSystem {
public:
    static PosixCharSystem* instance();

    void release() override;
    int multiByteToWide(const char* source, int sourceLength, wchar_t* destination, int capacity) override;
    int wideToMultiByte(const wchar_t* source, int sourceLength, char* destination, int capacity) override;

    // The code page chosen for the user's language, once per process.
    static const CodePage& codePage();

private:
    PosixCharSystem() = default;
};

} // namespace platformlibposix
