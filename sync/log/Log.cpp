/*
 * Writes the frame of one sync run around whatever is logged in between. beginRun opens a group
 * with the header and endRun closes it with the footer; m_runStarted makes a repeated beginRun, or
 * an endRun without a run, do nothing. logRunResult belongs between them, after the last warning
 * or error, because it computes the result from the flags set so far. The QA log gets its own
 * start, finish and cancel entries alongside.
 */
#include "sync/log/Log.h"

#include "sync/log/RunValues.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/SyncResultCode.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/TandrelSyncContext.h"

namespace Sync {

Log::Log(const wchar_t* path) : BaseLog(&SyncQaLog::instance(), path) {}

void Log::beginRun()
{
    if (m_runStarted)
        return;
    SyncQaLog::instance().logSyncStart();
    beginGroup();
    writeSeparator();
    const AppVersion version = getAppVersion();
    logMessage(kLogInformation, 0, 53, getRunDateTimeText(), version.major, version.minor, version.patch,
               version.build);
    m_runStarted = true;
}

void Log::logSyncingPair(const wchar_t* localName, const wchar_t* remoteName, int direction)
{
    // Directions 1 and 2 share message 102, which takes the overwriting side first, so 2 swaps the
    // names; another value logs nothing.
    switch (direction) {
    case 0: logMessage(kLogInformation, 0, 54, localName, remoteName); break;
    case 1: logMessage(kLogInformation, 0, 102, localName, remoteName); break;
    case 2:
        // The location overwrites the local wallet.
        logMessage(kLogInformation, 0, 102, remoteName, localName);
        break;
    default: break;
    }
}

void Log::logSyncSuccessfulOrNot(bool anySucceeded, bool anyFailed, int linkCount)
{
    SyncQaLog::instance().logSyncFinished(anySucceeded, anyFailed, linkCount);
    if (anySucceeded && anyFailed)
        logMessage(kLogInformation, 0, 121);
    else if (anySucceeded)
        logMessage(kLogInformation, 0, linkCount == 1 ? 122 : 55);
    else if (anyFailed)
        logMessage(kLogInformation, 0, 56);
    else if (linkCount == 0)
        logMessage(kLogError, 0, 190);
    else
        throw SyncExceptionEx(123, L"logSyncSuccessfulOrNot");
}

::SyncResult Log::logRunResult(bool cancelled, bool endedByException, bool anySucceeded, bool anyFailed, int linkCount)
{
    if (cancelled) {
        SyncQaLog::instance().logSyncCancelled();
        logMessage(kLogInformation, 0, 125);
    } else if ((hasErrors() || endedByException) && anySucceeded && !anyFailed) {
        // Every link synced, yet the run failed (a backup that could not be made, a stop outside
        // the links): the line says so rather than "success".
        SyncQaLog::instance().logSyncFinished(anySucceeded, true, linkCount);
        logKey(kLogInformation, 0, IDS_SYNCLOG_RESULTWITHERRORS);
    } else {
        // If this throws, m_runResult is left as it was.
        logSyncSuccessfulOrNot(anySucceeded, anyFailed, linkCount);
    }
    // Computed after the result line, since a run with no links logs its error (190) there and
    // that must count in the value.
    m_runResult = syncResultCode(hasWarnings(), hasErrors(), cancelled, endedByException);
    return *m_runResult;
}

void Log::endRun()
{
    if (!m_runStarted)
        return;
    logMessage(kLogInformation, 0, 57, getRunDateTimeText());
    writeSeparator();
    endGroup();
    m_runStarted = false;
}

void Log::logCannotSyncWithItself(const wchar_t* walletPath, const wchar_t* location)
{
    logMessage(kLogError, 1, 130, walletPath, location);
}

} // namespace Sync
