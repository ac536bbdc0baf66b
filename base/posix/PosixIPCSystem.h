#pragma once
#include "base/IPCSystem.h"

namespace platformlibposix {

// No inter-process object exists on this platform.
class PosixIPCSystem : public cpplib::IPCSystem {
public:
    cpplib::TCRefPtr<cpplib::CRefCount> createObject(const wchar_t* name) override;
    int objectCount() override;
    int objectState() override;
};

} // namespace platformlibposix
