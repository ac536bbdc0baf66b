/*
 * Builds the platform's services on demand and hands out shared references to them. Each getter
 * passes its own slot and a maker to cached, which fills an empty slot under one lock and
 * afterwards returns the same object. GetPlatform is the entry point: it returns the registered
 * factory, or creates this one when none is registered yet.
 */
#include "base/posix/PosixPlatform.h"

#include "base/posix/PosixCharSystem.h"
#include "base/posix/PosixCryptoSystem.h"
#include "base/posix/PosixDebugFlagSystem.h"
#include "base/posix/PosixDebugLogger.h"
#include "base/posix/PosixFileSystem.h"
#include "base/posix/PosixFolderSystem.h"
#include "base/posix/PosixIPCSystem.h"
#include "base/posix/PosixResourceSystem.h"
#include "base/posix/PosixSettingsSystem.h"
#include "base/posix/PosixTestSystem.h"
#include "base/posix/PosixThreadSystem.h"
#include "base/posix/PosixTimeSystem.h"

namespace platformlibposix {

// The maker runs while m_lock is held, and the lock is not recursive: a service's constructor must
// not ask this platform for a service, or it deadlocks.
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
    // The order mirrors the member declarations backwards. A new service needs its line here at
    // the matching place. Each assignment drops only the platform's own reference, so a service
    // still held elsewhere lives on.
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

cpplib::TCRefPtr<cpplib::TimeSystem> PosixPlatform::getTimeSystem()
{
    return cached(m_timeSystem, [] { return new PosixTimeSystem; });
}

cpplib::TCRefPtr<cpplib::ThreadSystem> PosixPlatform::getThreadSystem()
{
    return cached(m_threadSystem, [] { return new PosixThreadSystem; });
}

cpplib::TCRefPtr<cpplib::IPCSystem> PosixPlatform::getIPCSystem()
{
    return cached(m_ipcSystem, [] { return new PosixIPCSystem; });
}

cpplib::TCRefPtr<cpplib::CryptoSystem> PosixPlatform::getCryptoSystem()
{
    return cached(m_cryptoSystem, [] { return new PosixCryptoSystem; });
}

cpplib::TCRefPtr<cpplib::DebugLogger> PosixPlatform::getDebugLogger()
{
    return cached(m_debugLogger, [] { return new PosixDebugLogger; });
}

cpplib::TCRefPtr<cpplib::CharSystem> PosixPlatform::getCharSystem()
{
    // Takes the existing shared instance instead of making a new object, unlike the other getters.
    return cached(m_charSystem, [] { return PosixCharSystem::instance(); });
}

cpplib::TCRefPtr<cpplib::DebugFlagSystem> PosixPlatform::getDebugFlagSystem()
{
    return cached(m_debugFlagSystem, [] { return new PosixDebugFlagSystem; });
}

cpplib::TCRefPtr<cpplib::SettingsSystem> PosixPlatform::getSettingsSystem()
{
    return cached(m_settingsSystem, [] { return new PosixSettingsSystem; });
}

cpplib::TCRefPtr<cpplib::ResourceSystem> PosixPlatform::getResourceSystem()
{
    return cached(m_resourceSystem, [] { return new PosixResourceSystem; });
}

cpplib::TCRefPtr<cpplib::FolderSystem> PosixPlatform::getFolderSystem()
{
    return cached(m_folderSystem, [] { return new PosixFolderSystem; });
}

cpplib::TCRefPtr<cpplib::TestSystem> PosixPlatform::getTestSystem()
{
    // The test system is given this platform as a plain pointer, and the destructor releases it
    // first.
    return cached(m_testSystem, [this] { return new PosixTestSystem(this); });
}

cpplib::PlatformFactory* initPosixPlatform()
{
    // A function-local static is built once even when several threads arrive together, and
    // destroyed at process exit. The result comes from the registry, not from the address of this
    // object.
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
