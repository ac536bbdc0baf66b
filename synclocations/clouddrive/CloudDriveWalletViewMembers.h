/*
 * Carries one wallet between the account's cloud file and the local copy through short-lived
 * blocking wrappers around one cache. The version received with the download is handed back at
 * upload, which lets the drive refuse to replace a file that has changed since. Failures of the
 * transfers leave as sync exceptions, while prepare() and accessTest() report theirs as stored
 * answers or a code.
 */
#pragma once
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "synclocations/cloudcache/BlockingCloudFiles.h"
#include "synclocations/clouddrive/CloudDriveWalletView.h"
#include "synclocations/clouddrive/CloudSyncMessages.h"

// The members of a drive's wallet view, for the drive's source that instantiates it.

namespace Sync {

template <class Service>
CloudDriveWalletView<Service>::CloudDriveWalletView(const wchar_t* locationName, const std::wstring& accountId,
                                                    const std::wstring& refreshToken,
                                                    const std::wstring& localWalletPath, Log* syncLog)
    : CloudWalletView(locationName, localWalletPath, syncLog), m_accountId(accountId), m_refreshToken(refreshToken)
{}

template <class Service>
const cpplib::TCRefPtr<typename Service::Cache>& CloudDriveWalletView<Service>::cache()
{
    // The first call fixes the cache for the life of the view. The returned reference points to
    // the member, so it must not outlive the view.
    if (!m_cache)
        m_cache = Service::findOrCreateCache(m_accountId, m_refreshToken.text());
    return m_cache;
}

template <class Service>
uint32_t CloudDriveWalletView<Service>::accessTest()
{
    // Hands the result code on unchanged; the location's checkBeforeSync() decides between
    // skipping and failing the link.
    return BlockingCloudFiles(cache()).connect(m_refreshToken.c_str());
}

template <class Service>
void CloudDriveWalletView<Service>::prepare()
{
    if (m_prepared)
        return;
    bool exists = false;
    const uint32_t result = BlockingCloudFiles(cache()).doesFileExist(cloudWalletName().c_str(), exists);
    // Both answers need a successful call: a missing file gives "can create" but not "exists", and
    // a failed call gives neither.
    m_canCreateAnswer = result == Success;
    m_existsAnswer = result == Success && exists;
    // A failed call is remembered as well, so a later prepare() on this view does not ask again.
    m_prepared = true;
}

template <class Service>
void CloudDriveWalletView<Service>::fetch(bool mustExist)
{
    try {
        download();
    } catch (const SyncException&) {
        // Only a SyncException can be swallowed, and only for an optional wallet; other exception
        // types pass through either way.
        if (mustExist)
            throw;
    }
}

template <class Service>
void CloudDriveWalletView<Service>::download()
{
    if (m_downloaded)
        return;
    // Kept in a local so that the pointer from c_str() stays valid for the whole call.
    const std::wstring path = cloudWalletPath();
    SyncQaLog::instance().logCopyingWalletFromRemote(getLocationPath().c_str());
    std::wstring version;
    const uint32_t result = BlockingCloudFiles(cache()).download(cloudWalletName().c_str(), path.c_str(), version);
    if (result == Success)
        m_cloudVersion = version;
    // Only a cloud wallet that is not there yet goes on without one: after any other failure the
    // upload would replace the cloud file without a version to guard it.
    if (result == NotAuthorized)
        throw SyncExceptionEx(kMsgDownloadRevoked);
    // NotFound is let through: the version stays empty, and the steps below run as they do after a
    // real download.
    if (result != Success && result != NotFound)
        throw SyncExceptionEx(kMsgDownloadFailed);
    SyncQaLog::instance().logFinishedCopyingWallet();
    // Marks the transfer as done, not the unpacking: if unpack() throws, the next fetch() returns
    // at once.
    m_downloaded = true;
    unpack();
}

template <class Service>
void CloudDriveWalletView<Service>::store()
{
    // The upload sends the packed file, so local changes have to be packed before it starts.
    pack();
    const std::wstring path = cloudWalletPath();
    SyncQaLog::instance().logCopyingWalletToRemote(path.c_str());
    const uint32_t result =
        BlockingCloudFiles(cache()).upload(path.c_str(), cloudWalletName().c_str(), m_cloudVersion.c_str());
    switch (result) {
    case Success: SyncQaLog::instance().logFinishedCopyingWallet(); return;
    case NotAuthorized: throw SyncExceptionEx(kMsgUploadRevoked);
    case GeneralFailure: throw SyncExceptionEx(kMsgUploadFailed);
    // The cloud file is no longer at the version that was downloaded. Throwing here keeps the
    // other computer's content and ends this upload.
    case Conflict: throw SyncExceptionEx(kMsgUploadRefusedNewer);
    default:
        // The number goes to the log because the exception text carries just the path.
        SyncQaLog::instance().logUploadError(int(result));
        throw SyncExceptionEx(kMsgCannotUpdateCloudWallet, path.c_str());
    }
}

} // namespace Sync
