#pragma once
#include "base/ThreadSystem.h"

namespace platformlibposix {

// The core's named mutex gives no exclusion: one wallet is only ever used by one thread, and the
// cross-process guard of a wallet file is its advisory file lock. Every call succeeds at once.
class PosixMutex : public cpplib::Mutex {
public:
    uint32_t lock(uint32_t) override { return 0; }
    bool tryLock() override { return true; }
    void unlock() override {}
};

} // namespace platformlibposix
