/*
 * Abstract interfaces for named mutexes and sleeping. Mutex::lock() reports success as 0, so its
 * result must not be tested like a bool.
 */
#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

#include <cstdint>

namespace cpplib {

class Mutex : public CRefCount {
public:
    virtual uint32_t lock(uint32_t timeoutMilliseconds) = 0; // 0 = held
    virtual bool tryLock() = 0;
    virtual void unlock() = 0;
};

class ThreadSystem : public CRefCount {
public:
    virtual TCRefPtr<Mutex> createMutex(const wchar_t* name) = 0;
    virtual int sleep(int milliseconds) = 0;
    virtual int getLastError() = 0;
};

} // namespace cpplib
