/*
 * Creates the one context on first use with the process platform, and hands out the single
 * SyncQaLog as its QA log.
 */
#include "sync/log/TandrelSyncContext.h"

#include "sync/log/SyncQaLog.h"

namespace Sync {

TandrelSyncContext::TandrelSyncContext() : m_platform(GetPlatform()) {}

TandrelSyncContext& TandrelSyncContext::instance()
{
    static TandrelSyncContext context;
    return context;
}

BaseQALog* TandrelSyncContext::getQaLog() { return &SyncQaLog::instance(); }

} // namespace Sync
