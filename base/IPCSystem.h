#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

namespace cpplib {

// No inter-process object exists on this platform; the interface is kept for callers.
class IPCSystem : public CRefCount {
public:
    virtual TCRefPtr<CRefCount> createObject(const wchar_t* name) = 0;
    virtual int objectCount() = 0;
    virtual int objectState() = 0;
};

} // namespace cpplib
