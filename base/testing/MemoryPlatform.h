#pragma once
#include "base/testing/MemoryFileSystem.h"

#include "base/PlatformFactory.h"

namespace kestrintesting {

// A named mutex that never blocks, as on the platform itself.
class FreeMutex : public cpplib::Mutex {
public:
    uint32_t lock(uint32_t) override { return 0; }
    bool tryLock() override { return true; }
    void unlock() override {}
};

class TestThreadSystem : public cpplib::ThreadSystem {
public:
    cpplib::TCRefPtr<cpplib::Mutex> createMutex(const wchar_t*) override
    {
        return cpplib::TCRefPtr<cpplib::Mutex>(new FreeMutex);
    }
    int sleep(int) override { return 0; }
    int getLastError() override { return 0; }
};

// A platform of memory files and mutexes that never block; the other services are absent.
class MemoryPlatform : public cpplib::PlatformFactory {
public:
    MemoryPlatform() : fileSystem(new MemoryFileSystem), threads(new TestThreadSystem) {}

    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return fileSystem.get(); }
    cpplib::TCRefPtr<cpplib::ThreadSystem> getThreadSystem() override { return threads; }

    MemoryFileSystem& files() { return *fileSystem; }

    cpplib::TCRefPtr<MemoryFileSystem> fileSystem;
    cpplib::TCRefPtr<cpplib::ThreadSystem> threads;
};

} // namespace kestrintesting
