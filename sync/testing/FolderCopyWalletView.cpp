/*
 * Stands in for a remote place by copying a wallet between a folder and the path from getPath.
 * prepare looks at the folder and records whether the wallet exists or could be created, fetch
 * copies it in and store copies it back. Failed copies become sync exceptions, and the public
 * counters let a test see which calls were made.
 */
#include "sync/testing/FolderCopyWalletView.h"

#include "base/PlatformFactory.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/TandrelSyncContext.h"

namespace synctesting {

FolderCopyWalletView::FolderCopyWalletView(const std::wstring& remoteFolder, const std::wstring& walletName)
    : WorkingCopyView(Sync::TandrelSyncContext::instance(), remoteFolder.c_str()), m_remoteFolder(remoteFolder),
      m_walletName(walletName)
{}

void FolderCopyWalletView::prepare()
{
    // Later calls do nothing and are not counted, so the answers stay those of the first call even
    // if the folder changes.
    if (m_prepared)
        return;
    ++prepareCount;
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    m_existsAnswer = files->fileExists(remotePath().c_str());
    m_canCreateAnswer = m_existsAnswer || files->isDirectory(m_remoteFolder.c_str());
    m_prepared = true;
}

void FolderCopyWalletView::fetch(bool mustExist)
{
    ++fetchCount;
    lastMustExist = mustExist;
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (!files->fileExists(remotePath().c_str())) {
        // Without mustExist a missing wallet is no error, and the file at getPath is left alone.
        if (mustExist)
            throw Sync::SyncException(Sync::IDS_SYNCEXCEPTION_WALLETNOEXIST, remotePath().c_str());
        return;
    }
    if (!files->copyFile(remotePath().c_str(), getPath().c_str(), true))
        throw Sync::PlatformSyncException(files->getLastError(), Sync::IDS_SYNCEXCEPTION_CANTCOPYFILE,
                                          remotePath().c_str(), getPath().c_str());
}

void FolderCopyWalletView::store()
{
    // Counted before the copy is tried, so a failed store counts too.
    ++storeCount;
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (!files->copyFile(getPath().c_str(), remotePath().c_str(), true))
        throw Sync::PlatformSyncException(files->getLastError(), Sync::IDS_SYNCEXCEPTION_CANTCOPYFILE,
                                          getPath().c_str(), remotePath().c_str());
}

} // namespace synctesting
