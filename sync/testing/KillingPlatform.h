#pragma once
#include "base/PlatformFactory.h"

#include <cstdint>
#include <functional>
#include <string>

namespace synctesting {

// The process platform with a file system that counts every call that changes a file (write,
// flush, size, copy, move, delete, text write), only the flushes that force data to disk, or the
// flushes and the renames (the points where what is on disk changes meaning), and kills the
// process with SIGKILL at the Nth, as a crash would stop it there. With killAt 0 it only
// counts. For crash tests of the sync, whose views and wallet engine reach the disk through the
// sync context's platform.
class KillingPlatform : public cpplib::PlatformFactory {
public:
    enum class Counted { Changes, Flushes, FlushesAndRenames };
    explicit KillingPlatform(uint64_t killAt, Counted counted = Counted::Changes);

    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override;
    cpplib::TCRefPtr<cpplib::TimeSystem> getTimeSystem() override { return m_base->getTimeSystem(); }
    cpplib::TCRefPtr<cpplib::ThreadSystem> getThreadSystem() override { return m_base->getThreadSystem(); }
    cpplib::TCRefPtr<cpplib::IPCSystem> getIPCSystem() override { return m_base->getIPCSystem(); }
    cpplib::TCRefPtr<cpplib::CryptoSystem> getCryptoSystem() override { return m_base->getCryptoSystem(); }
    cpplib::TCRefPtr<cpplib::DebugLogger> getDebugLogger() override { return m_base->getDebugLogger(); }
    cpplib::TCRefPtr<cpplib::CharSystem> getCharSystem() override { return m_base->getCharSystem(); }
    cpplib::TCRefPtr<cpplib::DebugFlagSystem> getDebugFlagSystem() override { return m_base->getDebugFlagSystem(); }
    cpplib::TCRefPtr<cpplib::SettingsSystem> getSettingsSystem() override { return m_base->getSettingsSystem(); }
    cpplib::TCRefPtr<cpplib::ResourceSystem> getResourceSystem() override { return m_base->getResourceSystem(); }
    cpplib::TCRefPtr<cpplib::FolderSystem> getFolderSystem() override { return m_base->getFolderSystem(); }
    cpplib::TCRefPtr<cpplib::TestSystem> getTestSystem() override { return m_base->getTestSystem(); }

    // Calls counted so far.
    uint64_t mutatingCalls() const;

    // Told of each file opened or copied from for reading, before it is read, and of each file
    // changed where a wallet commits (its start written, or put in place by a rename), once it is:
    // what a killed run had read when it last committed a file.
    enum class Seen { Read, Written };
    using Watcher = std::function<void(Seen, const std::wstring& path)>;
    void watch(Watcher watcher);

private:
    cpplib::PlatformFactory* m_base;
    cpplib::TCRefPtr<cpplib::FileSystem> m_files;
};

} // namespace synctesting
