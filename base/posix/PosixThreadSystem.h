#pragma once
#include "base/ThreadSystem.h"

namespace platformlibposix {

class PosixThreadSystem : public cpplib::ThreadSystem {
public:
    // The name is not used: see PosixMutex.
    cpplib::TCRefPtr<cpplib::Mutex> createMutex(const wchar_t* name) override;
    // 0 on success, else the result of nanosleep.
    int sleep(int milliseconds) override;
    // Nothing sets an error here.
    int getLastError() override { return 0; }
};

} // namespace platformlibposix
