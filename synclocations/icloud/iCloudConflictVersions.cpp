// The conflict versions of a wallet in iCloud Drive: merged into the working copy before the
// link's merge, saved beside the link's sync data when they cannot be merged.
#include "synclocations/icloud/iCloudWalletView.h"

#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/locations/SyncLinkInfo.h"
#include "sync/log/Log.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/views/LastSyncView.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudFileError.h"
#include "synclocations/icloud/iCloudFileVersion.h"

#include <QString>

#include <cwchar>

namespace Sync {

namespace {

// The copy of a conflict version; it unlocks with the password the run knows for the wallet.
class ConflictVersionWalletView : public WalletFileView {
public:
    ConflictVersionWalletView(const std::wstring& path, std::wstring walletName)
        : WalletFileView(TandrelSyncContext::instance(), path.c_str(), L"iCloud"), m_walletName(std::move(walletName))
    {}
    std::wstring getWalletName() override { return m_walletName; }

private:
    std::wstring m_walletName;
};

// Deletes the conflict and last-sync copies when the step ends, however it ends.
class ScratchCopies {
public:
    ScratchCopies(std::wstring conflictPath, std::wstring lastSyncPath)
        : m_files(GetPlatform()->getFileSystem()), conflictPath(std::move(conflictPath)),
          lastSyncPath(std::move(lastSyncPath))
    {}
    ScratchCopies(const ScratchCopies&) = delete;
    ScratchCopies& operator=(const ScratchCopies&) = delete;
    ~ScratchCopies() { clear(); }
    void clear()
    {
        m_files->deleteFile(conflictPath.c_str());
        m_files->deleteFile(lastSyncPath.c_str());
    }

private:
    cpplib::TCRefPtr<cpplib::FileSystem> m_files;

public:
    const std::wstring conflictPath;
    const std::wstring lastSyncPath;
};

} // namespace

void iCloudWalletView::handleConflictVersions(bool merge, const SyncLinkInfo& link, Log& log)
{
    if (!m_conflictsFetched) {
        m_conflictsFetched = true;
        if (m_client)
            m_pendingVersions = m_client.get()->conflictVersionsForiCloudFile(QString::fromStdWString(fileName()));
    }
    if (m_pendingVersions.empty())
        return;
    Versions pending;
    pending.swap(m_pendingVersions);
    if (!merge) {
        m_versionsToResolve.insert(m_versionsToResolve.end(), pending.begin(), pending.end());
        return;
    }

    const std::wstring temporary = getSyncTempFolder() + L"/" + fileName();
    ScratchCopies scratch(temporary + L".conflict", temporary + L".lastsync");
    for (size_t i = 0; i < pending.size(); ++i) {
        scratch.clear();
        std::optional<ErrorObject> error;
        if (!m_client.get()->copyFileVersion(*pending[i], QString::fromStdWString(scratch.conflictPath), &error)) {
            // This version and the ones after it stay unresolved.
            throw SyncExceptionEx(222, iCloudErrorText(error).c_str());
        }
        log.logMessage(kLogInformation, 1, 227, fileName());
        const bool handled = mergeConflictVersion(scratch.conflictPath, scratch.lastSyncPath, link, log);
        if (isCancelled())
            return;
        if (handled) {
            m_versionsToResolve.push_back(pending[i]);
        } else {
            // Resolving it would lose the other computer's edits: it stays for the next run.
            const std::wstring text = L"A conflict version of the wallet " + fileName() +
                                      L" could not be merged or saved, so it was kept for the next sync.";
            log.logMessage(kLogError, 1, 33, text);
        }
    }
}

bool iCloudWalletView::mergeConflictVersion(const std::wstring& conflictPath, const std::wstring& lastSyncPath,
                                            const SyncLinkInfo& link, Log& log)
{
    bool merged = false;
    {
        ConflictVersionWalletView conflict(conflictPath, getWalletName());
        if (getPassword()[0])
            conflict.setPassword(getPassword());
        conflict.setPrompter(m_prompter);
        // The last-sync copy does not exist: the merge has no common base, so every card of the
        // version reaches the working copy.
        LastSyncView lastSync(TandrelSyncContext::instance(), lastSyncPath.c_str(), true);
        bool changed = false;
        AttachedFileManager files;
        merged = syncWallets(conflict, *this, lastSync, files, kSyncTwoWay, log, SyncQaLog::instance(), changed,
                             m_cancelFlag);
    }
    return merged || saveConflictCopy(conflictPath, link, log);
}

bool iCloudWalletView::saveConflictCopy(const std::wstring& conflictPath, const SyncLinkInfo& link, Log& log)
{
    const std::wstring folder = makeSyncDataFolder(link.syncDataFolderName);
    if (folder.empty())
        return false;
    wchar_t base[kMaxShortPath + 1] = {};
    std::wcsncpy(base, fileName().c_str(), kMaxShortPath);
    removeExtension(base);
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    for (int n = 1; n <= 99; ++n) {
        wchar_t candidate[kMaxShortPath + 1];
        std::swprintf(candidate, kMaxShortPath + 1, L"%ls Conflict %d.wlt", base, n);
        const std::wstring path = folder + L"/" + candidate;
        if (files->fileExists(path.c_str()))
            continue;
        if (!files->copyFile(conflictPath.c_str(), path.c_str(), false))
            return false;
        log.logMessage(kLogWarning, 1, 226, candidate);
        return true;
    }
    return false;
}

} // namespace Sync
