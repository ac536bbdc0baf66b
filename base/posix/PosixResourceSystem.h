#pragma once
#include "base/ResourceSystem.h"

namespace platformlibposix {

// The localized texts of the core's message keys: the string table "DBWallet" first, then "Sync";
// a key that neither holds answers itself.
class PosixResourceSystem : public cpplib::ResourceSystem {
public:
    // The text cut to size - 1 characters; true when at least one character was copied.
    bool loadString(const wchar_t* key, wchar_t* buffer, int size) override;
    // The text's length in 16-bit units.
    uint32_t getStringLength(const wchar_t* key) override;
};

} // namespace platformlibposix
