#include "base/posix/PosixPlatform.h"

#include "base/posix/PosixCharSystem.h"
#include "base/posix/PosixFileSystem.h"
#include "base/posix/PosixIPCSystem.h"

namespace platformlibposix {

template <class Service, class Make>
cpplib::TCRefPtr<Service> PosixPlatform::cached(cpplib::TCRefPtr<Service>& slot, Make make)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!slot)
        slot = make();
    return slot;
}

PosixPlatform::~PosixPlatform()
{
    // Later services may use earlier ones while they shut down: release in reverse order.
    m_testSystem = nullptr;
    m_folderSystem = nullptr;
    m_resourceSystem = nullptr;
    m_settingsSystem = nullptr;
    m_debugFlagSystem = nullptr;
    m_charSystem = nullptr;
    m_debugLogger = nullptr;
    m_cryptoSystem = nullptr;
    m_ipcSystem = nullptr;
    m_threadSystem = nullptr;
    m_timeSystem = nullptr;
    m_fileSystem = nullptr;
}

cpplib::TCRefPtr<cpplib::FileSystem> PosixPlatform::getFileSystem()
{
    return cached(m_fileSystem, [] { return new PosixFileSystem; });
}

cpplib::TCRefPtr<cpplib::TimeSystem> PosixPlatform::getTimeSystem() { return nullptr; }

cpplib::TCRefPtr<cpplib::ThreadSystem> PosixPlatform::getThreadSystem() { return nullptr; }

cpplib::TCRefPtr<cpplib::IPCSystem> PosixPlatform::getIPCSystem()
{
    return cached(m_ipcSystem, [] { return new PosixIPCSystem; });
}

cpplib::TCRefPtr<cpplib::CryptoSystem> PosixPlatform::getCryptoSystem() { return nullptr; }

cpplib::TCRefPtr<cpplib::DebugLogger> PosixPlatform::getDebugLogger() { return nullptr; }

cpplib::TCRefPtr<cpplib::CharSystem> PosixPlatform::getCharSystem()
{
    return cached(m_charSystem, [] { return PosixCharSystem::instance(); });
}

cpplib::TCRefPtr<cpplib::DebugFlagSystem> PosixPlatform::getDebugFlagSystem() { return nullptr; }

cpplib::TCRefPtr<cpplib::SettingsSystem> PosixPlatform::getSettingsSystem() { return nullptr; }

cpplib::TCRefPtr<cpplib::ResourceSystem> PosixPlatform::getResourceSystem() { return nullptr; }

cpplib::TCRefPtr<cpplib::FolderSystem> PosixPlatform::getFolderSystem() { return nullptr; }

cpplib::TCRefPtr<cpplib::TestSystem> PosixPlatform::getTestSystem() { return nullptr; }

cpplib::PlatformFactory* initPosixPlatform()
{
    static PosixPlatform platform;
    return cpplib::PlatformFactory::registered();
}

} // namespace platformlibposix

cpplib::PlatformFactory* GetPlatform()
{
    if (cpplib::PlatformFactory* platform = cpplib::PlatformFactory::registered())
        return platform;
    return platformlibposix::initPosixPlatform();
}
