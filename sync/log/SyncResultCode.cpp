/*
 * Reduces a run's flags to one result by precedence: causes of failure first, then warnings, then
 * success.
 */
#include "sync/log/SyncResultCode.h"

namespace Sync {

::SyncResult syncResultCode(bool warningLogged, bool errorLogged, bool cancelled, bool endedByException)
{
    if (cancelled || errorLogged || endedByException)
        return ::SyncResult::Failed;
    return warningLogged ? ::SyncResult::FinishedWithMessages : ::SyncResult::Succeeded;
}

} // namespace Sync
