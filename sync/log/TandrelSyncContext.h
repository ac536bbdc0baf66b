#pragma once
#include "base/PlatformFactory.h"
#include "sync/log/BaseQALog.h"

#include <atomic>
#include <cstdint>

namespace Sync {

// The process-wide context every view of a sync run is made over: the platform, the QA log and
// the time of the last software update.
class TandrelSyncContext {
public:
    // The process's context, made on first use over the process platform.
    static TandrelSyncContext& instance();

    virtual void setSoftwareUpdateTime(uint32_t time) { m_softwareUpdateTime = time; }
    virtual BaseQALog* getQaLog();
    virtual cpplib::PlatformFactory* getPlatform() { return m_platform; }
    // Views made from now on use this platform (crash tests put a file system that fails there).
    void setPlatform(cpplib::PlatformFactory* platform) { m_platform = platform; }
    virtual uint32_t getSoftwareUpdateTime() const { return m_softwareUpdateTime; }

protected:
    TandrelSyncContext();
    ~TandrelSyncContext() = default;

private:
    cpplib::PlatformFactory* m_platform;
    std::atomic<uint32_t> m_softwareUpdateTime{0};
};

} // namespace Sync
