#pragma once
#include "sync/log/BaseQALog.h"

#include <atomic>

namespace Sync {

// The process's one QA log. Its lines go to the debug log ("SYNC" lines) and are formatted only
// while the LogSyncQaLog flag is on.
class SyncQaLog final : public BaseQALog {
public:
    // The extension of wallet backups, which backup pruning looks for.
    static constexpr const wchar_t* backupExtension = L".backup";

    static SyncQaLog& instance();

    // Reloads the debug flags and takes LogSyncQaLog. Called at the start of every run.
    void refresh();
    bool isEnabled();

    void logCommitCounts(uint32_t oldLocal, uint32_t oldRemote, uint32_t currentLocal, uint32_t currentRemote) override;
    void logFinalCommitCounts(uint32_t local, uint32_t remote) override;
    void logBackingUp(const wchar_t* path, const wchar_t* name, const wchar_t* backupPath, bool isRemote) override;
    void logDeletingUnchangedBackup(const wchar_t* path) override;
    void logErrorWritten(const wchar_t* text) override;
    void logWarningWritten(const wchar_t* text) override;
    void logLogFileNotWritten(const wchar_t* path, const wchar_t* reason) override;

    void logSyncStart();
    void logSyncing(const wchar_t* localName, const wchar_t* remoteName, int direction);
    void logFinishedSyncing();
    void logFinishedCopyingWallet();
    void logCopyingWalletFromRemote(const wchar_t* name);
    void logCopyingWalletToRemote(const wchar_t* location);
    void logExtractingWallet(const wchar_t* cloudWalletName, const wchar_t* walletName);
    void logFinishedExtractingWallet();
    void logUpdatingCloudWallet(const wchar_t* cloudWalletName, const wchar_t* walletName);
    void logFinishedUpdatingCloudWallet();
    void logUpgradedCloudWalletFormat(const wchar_t* cloudWalletName, const wchar_t* walletName, int version,
                                      int result);
    void logBackupsFound(int keep, int count, const wchar_t* folder);
    void logSyncFinished(bool anySucceeded, bool anyFailed, int count);
    void logSyncCancelled();
    void logUploadError(int code);
    // A line of the transfer library's debug callback: info type 0 text, 1 header in, 2 header out.
    void logCurlDebug(int infoType, const wchar_t* text);

private:
    SyncQaLog() = default;
    void line(const wchar_t* format, ...);

    // -1 until the first refresh, then 0 or 1.
    std::atomic<int> m_enabled{-1};
};

// The time text of QA lines: the local time in asctime form, without its line feed.
const wchar_t* qaTimeText(wchar_t* buffer, int size);

} // namespace Sync
