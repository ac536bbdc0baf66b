#pragma once
#include "base/PlatformFactory.h"

#include <mutex>

namespace platformlibposix {

// The Linux platform: each service is made on its first request and kept for the process.
class PosixPlatform : public cpplib::PlatformFactory {
public:
    PosixPlatform() = default;
    ~PosixPlatform();

    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override;
    cpplib::TCRefPtr<cpplib::TimeSystem> getTimeSystem() override;
    cpplib::TCRefPtr<cpplib::ThreadSystem> getThreadSystem() override;
    cpplib::TCRefPtr<cpplib::IPCSystem> getIPCSystem() override;
    cpplib::TCRefPtr<cpplib::CryptoSystem> getCryptoSystem() override;
    cpplib::TCRefPtr<cpplib::DebugLogger> getDebugLogger() override;
    cpplib::TCRefPtr<cpplib::CharSystem> getCharSystem() override;
    cpplib::TCRefPtr<cpplib::DebugFlagSystem> getDebugFlagSystem() override;
    cpplib::TCRefPtr<cpplib::SettingsSystem> getSettingsSystem() override;
    cpplib::TCRefPtr<cpplib::ResourceSystem> getResourceSystem() override;
    cpplib::TCRefPtr<cpplib::FolderSystem> getFolderSystem() override;
    cpplib::TCRefPtr<cpplib::TestSystem> getTestSystem() override;

private:
    // Returns the slot's service, making it with `make` when the slot is still empty.
    template <class Service, class Make>
    cpplib::TCRefPtr<Service> cached(cpplib::TCRefPtr<Service>& slot, Make make);

    // Services may first be asked for on any thread; the lock keeps each one made once.
    std::mutex m_lock;
    cpplib::TCRefPtr<cpplib::FileSystem> m_fileSystem;
    cpplib::TCRefPtr<cpplib::TimeSystem> m_timeSystem;
    cpplib::TCRefPtr<cpplib::ThreadSystem> m_threadSystem;
    cpplib::TCRefPtr<cpplib::IPCSystem> m_ipcSystem;
    cpplib::TCRefPtr<cpplib::CryptoSystem> m_cryptoSystem;
    cpplib::TCRefPtr<cpplib::DebugLogger> m_debugLogger;
    cpplib::TCRefPtr<cpplib::CharSystem> m_charSystem;
    cpplib::TCRefPtr<cpplib::DebugFlagSystem> m_debugFlagSystem;
    cpplib::TCRefPtr<cpplib::SettingsSystem> m_settingsSystem;
    cpplib::TCRefPtr<cpplib::ResourceSystem> m_resourceSystem;
    cpplib::TCRefPtr<cpplib::FolderSystem> m_folderSystem;
    cpplib::TCRefPtr<cpplib::TestSystem> m_testSystem;
};

// Makes the process's PosixPlatform once (it registers itself) and returns the process platform.
cpplib::PlatformFactory* initPosixPlatform();

} // namespace platformlibposix
