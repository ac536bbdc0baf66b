/*
 * Turns sync events into debug log lines. Each log method chooses a format and passes it to
 * line(), which returns early while the log is off and otherwise formats the text as UTF-8 and
 * hands it to debugLog. The on/off state is cached in m_enabled, so a changed flag takes effect
 * only at the next refresh(). Arguments are evaluated before that check, so the start and finish
 * lines build their time text even while the log is off.
 */
#include "sync/log/SyncQaLog.h"

#include "base/UnicodeConversions.h"
#include "base/WideText.h"
#include "sync/log/DebugFlags.h"
#include "sync/log/SyncClock.h"
#include "sync/log/SyncDebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace Sync {

namespace {

// QA lines are cut to this many bytes, the terminator included.
constexpr size_t kQaLineSize = 2048;

const wchar_t* trueOrFalse(bool value) { return value ? L"true" : L"false"; }

} // namespace

SyncQaLog& SyncQaLog::instance()
{
    static SyncQaLog log;
    return log;
}

void SyncQaLog::refresh()
{
    // The flags must be reloaded before the next line reads one, or m_enabled would keep the old
    // setting.
    reloadDebugFlags();
    m_enabled = debugFlagLogSyncQaLog() ? 1 : 0;
}

bool SyncQaLog::isEnabled()
{
    // A line logged before any refresh loads the flags itself; after that this test costs only an
    // atomic read.
    if (m_enabled == -1)
        refresh();
    return m_enabled != 0;
}

void SyncQaLog::line(const wchar_t* format, ...)
{
    if (!isEnabled())
        return;
    // Formats are wide, but the formatting below is narrow, so wide string arguments need %ls and
    // narrow ones %s.
    const std::string narrowFormat = wideToUtf8String(format);
    char text[kQaLineSize];
    // Starts as an empty string, so the buffer is terminated even if formatting writes nothing.
    text[0] = 0;
    va_list arguments;
    va_start(arguments, format);
    // Wide arguments are written as UTF-8 whatever the process locale.
    const locale_t utf8 = getUtf8Locale();
    // uselocale changes the locale of this thread only. Without a UTF-8 locale, previous stays
    // null, the text is formatted in the current locale and nothing is put back.
    const locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
    std::vsnprintf(text, sizeof text, narrowFormat.c_str(), arguments);
    if (previous)
        uselocale(previous);
    va_end(arguments);
    text[kQaLineSize - 1] = 0;
    debugLog("SYNC", text);
}

const wchar_t* qaTimeText(wchar_t* buffer, int size)
{
    // With no room even for a terminator, the buffer is returned untouched, so the caller must not
    // read it as text then.
    if (size <= 0)
        return buffer;
    // This empty text is the result when no time text can be made.
    buffer[0] = 0;
    const std::tm local = syncLocalTime();
    if (const wchar_t* text = asctimeWide(&local))
        boundedWcsCopy(buffer, static_cast<unsigned long>(size), text);
    const size_t length = std::wcslen(buffer);
    // The line feed is tested for, not assumed, because a copy cut to a small buffer has already
    // lost it.
    if (length > 0 && buffer[length - 1] == L'\n')
        buffer[length - 1] = 0;
    return buffer;
}

void SyncQaLog::logCommitCounts(uint32_t oldLocal, uint32_t oldRemote, uint32_t currentLocal, uint32_t currentRemote)
{
    // The parameters come as old pair, then current pair, but the line prints old and current side
    // by side for each wallet, so the arguments are reordered here.
    line(L"Commit Counts: Old local %d, current local %d, old remote %d, current remote %d", oldLocal, currentLocal,
         oldRemote, currentRemote);
}

void SyncQaLog::logFinalCommitCounts(uint32_t local, uint32_t remote)
{
    line(L"Final Commit Counts: local %d, remote %d", local, remote);
}

void SyncQaLog::logBackingUp(const wchar_t* path, const wchar_t* name, const wchar_t* backupPath, bool isRemote)
{
    // The name is printed before the path, the reverse of the parameter order.
    line(L"Backing up %ls wallet %ls (%ls) to %ls.", isRemote ? L"remote" : L"local", name, path, backupPath);
}

void SyncQaLog::logDeletingUnchangedBackup(const wchar_t* path)
{
    line(L"Deleting backup %ls because the file was unchanged by sync.", path);
}

// The text goes in as an argument, never as the format, so percent signs in it are printed as they
// are.
void SyncQaLog::logErrorWritten(const wchar_t* text) { line(L"Error written to sync log: %ls", text); }

void SyncQaLog::logWarningWritten(const wchar_t* text) { line(L"Warning written to sync log: %ls", text); }

void SyncQaLog::logLogFileNotWritten(const wchar_t* path, const wchar_t* reason)
{
    line(L"Unable to write the sync log %ls (%ls).", path, reason);
}

void SyncQaLog::logSyncStart()
{
    // An asctime text has 24 characters without its line feed, so 64 leaves ample room.
    wchar_t time[64];
    line(L"Sync start at %ls.", qaTimeText(time, 64));
}

void SyncQaLog::logSyncing(const wchar_t* localName, const wchar_t* remoteName, int direction)
{
    // The overriding wallet is named first, so direction 2 swaps the names: the remote one
    // overrides the local one.
    switch (direction) {
    case 0: line(L"Wallet \"%ls\" syncing with \"%ls\".", localName, remoteName); break;
    case 1: line(L"Wallet \"%ls\" overriding \"%ls\".", localName, remoteName); break;
    case 2: line(L"Wallet \"%ls\" overriding \"%ls\".", remoteName, localName); break;
    default: line(L"Do nothing sync.  This should never happen.");
    }
}

void SyncQaLog::logFinishedSyncing() { line(L"Finished syncing wallet"); }

void SyncQaLog::logFinishedCopyingWallet() { line(L"Finished copying wallet"); }

void SyncQaLog::logCopyingWalletFromRemote(const wchar_t* name) { line(L"Copying wallet \"%ls\" from remote.", name); }

void SyncQaLog::logCopyingWalletToRemote(const wchar_t* location)
{
    line(L"Copying wallet to remote location \"%ls\".", location);
}

void SyncQaLog::logExtractingWallet(const wchar_t* cloudWalletName, const wchar_t* walletName)
{
    // The extracted wallet is named first here, while the update line below names the cloud wallet
    // first; both take the cloud name as first parameter.
    line(L"Extracting wallet \"%ls\" from cloud wallet \"%ls\".", walletName, cloudWalletName);
}

void SyncQaLog::logFinishedExtractingWallet() { line(L"Finished extracting wallet from cloud wallet"); }

void SyncQaLog::logUpdatingCloudWallet(const wchar_t* cloudWalletName, const wchar_t* walletName)
{
    line(L"Updating cloud wallet \"%ls\" with wallet \"%ls\".", cloudWalletName, walletName);
}

void SyncQaLog::logFinishedUpdatingCloudWallet() { line(L"Finished updating cloud wallet with wallet"); }

void SyncQaLog::logUpgradedCloudWalletFormat(const wchar_t* cloudWalletName, const wchar_t* walletName, int version,
                                             int result)
{
    line(L"Upgraded cloud wallet \"%ls\" with wallet \"%ls\" to format version %d, result %d.", cloudWalletName,
         walletName, version, result);
}

void SyncQaLog::logBackupsFound(int keep, int count, const wchar_t* folder)
{
    // Signed, so it can fall below zero: 10 backups with 3 to keep give 7 deletions, while 2 with
    // 3 to keep give -1, printed as 0.
    const int surplus = count - keep;
    line(L"Found %d backups in %ls.  Deleting %d files", count, folder, surplus < 1 ? 0 : surplus);
}

void SyncQaLog::logSyncFinished(bool anySucceeded, bool anyFailed, int count)
{
    wchar_t time[64];
    line(L"Sync finished at %ls.  Successful syncs: %ls, unsuccessful syncs: %ls, total syncs %d", qaTimeText(time, 64),
         trueOrFalse(anySucceeded), trueOrFalse(anyFailed), count);
}

void SyncQaLog::logSyncCancelled() { line(L"Sync finished.  Cancelled."); }

void SyncQaLog::logUploadError(int code) { line(L"Sync error %d uploading cloud wallet.", code); }

void SyncQaLog::logCurlDebug(int infoType, const wchar_t* text)
{
    // Other info types get an empty prefix, so their text is still logged.
    const char* prefix = infoType == 0   ? "(text) "
                         : infoType == 1 ? "(header in) "
                         : infoType == 2 ? "(header out) "
                                         : "";
    // The prefix is a narrow string and the text a wide one, hence %s beside %ls.
    line(L"CURLDEBUGCALLBACK: %s%ls", prefix, text);
}

} // namespace Sync
