#pragma once
#include "base/CharSystem.h"
#include "base/CryptoSystem.h"
#include "base/DebugFlagSystem.h"
#include "base/DebugLogger.h"
#include "base/FileSystem.h"
#include "base/FolderSystem.h"
#include "base/IPCSystem.h"
#include "base/ResourceSystem.h"
#include "base/SettingsSystem.h"
#include "base/TCRefPtr.h"
#include "base/TestSystem.h"
#include "base/ThreadSystem.h"
#include "base/TimeSystem.h"

namespace cpplib {

// The process-wide source of platform services. The first factory constructed becomes the
// process platform; the base class hands out no services.
class PlatformFactory {
public:
    PlatformFactory();
    PlatformFactory(const PlatformFactory&) = delete;
    PlatformFactory& operator=(const PlatformFactory&) = delete;

    virtual TCRefPtr<FileSystem> getFileSystem() { return nullptr; }
    virtual TCRefPtr<TimeSystem> getTimeSystem() { return nullptr; }
    virtual TCRefPtr<ThreadSystem> getThreadSystem() { return nullptr; }
    virtual TCRefPtr<IPCSystem> getIPCSystem() { return nullptr; }
    virtual TCRefPtr<CryptoSystem> getCryptoSystem() { return nullptr; }
    virtual TCRefPtr<DebugLogger> getDebugLogger() { return nullptr; }
    virtual TCRefPtr<CharSystem> getCharSystem() { return nullptr; }
    virtual TCRefPtr<DebugFlagSystem> getDebugFlagSystem() { return nullptr; }
    virtual TCRefPtr<SettingsSystem> getSettingsSystem() { return nullptr; }
    virtual TCRefPtr<ResourceSystem> getResourceSystem() { return nullptr; }
    virtual TCRefPtr<FolderSystem> getFolderSystem() { return nullptr; }
    virtual TCRefPtr<TestSystem> getTestSystem() { return nullptr; }

    // Not virtual: the factory is never deleted through a base pointer.
    ~PlatformFactory();

    // The registered process platform, or null.
    static PlatformFactory* registered();
};

} // namespace cpplib

// The process platform; the Linux platform is made and registered on first call when none is.
cpplib::PlatformFactory* GetPlatform();
