/*
 * Moves one wallet between its cloud file and a local copy, turning the cache's result codes into
 * sync exceptions. prepare() records whether the wallet exists, fetch() downloads and unpacks it,
 * and store() packs and uploads it. The version kept by the download is what guards the later
 * upload, so fetch() has to come before store() when a cloud wallet exists.
 */
#include "synclocations/clouddrive/CloudDriveWalletView.h"

#include "sync/SyncException.h"
#include "sync/SyncQaLog.h"
#include "synclocations/clouddrive/CloudSyncMessages.h"

namespace Sync {

namespace {

// Result codes of the caches.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kNotAuthorized = 2;
constexpr uint32_t kFailure = 3;
constexpr uint32_t kNotFound = 4;
constexpr uint32_t kNewerInCloud = 7;

} // namespace

template <class Service>
CloudDriveWalletView<Service>::CloudDriveWalletView(const wchar_t* locationName, const std::wstring& accountId,
                                                    const std::wstring& refreshToken,
                                                    const std::wstring& localWalletPath, Log* syncLog)
    : CloudWalletView(locationName, localWalletPath, syncLog), m_accountId(accountId), m_refreshToken(refreshToken)
{}

template <class Service>
const cpplib::TCRefPtr<typename Service::Cache>& CloudDriveWalletView<Service>::cache()
{
    // Looked up on first use and then kept, so the calls of one view go through the same cache.
    if (!m_cache)
        m_cache = Service::findOrCreateCache(m_accountId, m_refreshToken.text());
    return m_cache;
}

template <class Service>
uint32_t CloudDriveWalletView<Service>::accessTest()
{
    return Service::accessible(cache(), m_refreshToken.c_str());
}

template <class Service>
void CloudDriveWalletView<Service>::prepare()
{
    if (m_prepared)
        return;
    bool exists = false;
    const uint32_t result = Service::doesFileExist(cache(), cloudWalletName().c_str(), exists);
    // The answers differ by result: 0 without a file means it can be created, but a failure such
    // as 3 clears both, so an unreachable drive is not taken for a missing wallet.
    m_canCreateAnswer = result == kSuccess;
    m_existsAnswer = result == kSuccess && exists;
    // Set after a failure too, so the view asks only once.
    m_prepared = true;
}

template <class Service>
void CloudDriveWalletView<Service>::fetch(bool mustExist)
{
    try {
        download();
    } catch (const SyncException&) {
        // With an optional wallet the failure ends here; when it came from the transfer,
        // m_downloaded is still false and a later fetch tries again.
        if (mustExist)
            throw;
    }
}

template <class Service>
void CloudDriveWalletView<Service>::download()
{
    if (m_downloaded)
        return;
    const std::wstring path = cloudWalletPath();
    SyncQaLog::instance().logCopyingWalletFromRemote(getLocationPath().c_str());
    std::wstring version;
    const uint32_t result = Service::download(cache(), cloudWalletName().c_str(), path.c_str(), version);
    if (result == kSuccess)
        m_cloudVersion = version;
    // Only a cloud wallet that is not there yet goes on without one: after any other failure the
    // upload would replace the cloud file without a version to guard it.
    if (result == kNotAuthorized)
        throw SyncExceptionEx(kMsgDownloadRevoked);
    // Code 4 passes this check with m_cloudVersion still empty, so a first upload carries no
    // version.
    if (result != kSuccess && result != kNotFound)
        throw SyncExceptionEx(kMsgDownloadFailed);
    SyncQaLog::instance().logFinishedCopyingWallet();
    // Set before unpack(), so an error while unpacking does not lead to a second download.
    m_downloaded = true;
    unpack();
}

template <class Service>
void CloudDriveWalletView<Service>::store()
{
    // Packing comes first because the upload reads the file at cloudWalletPath().
    pack();
    const std::wstring path = cloudWalletPath();
    SyncQaLog::instance().logCopyingWalletToRemote(path.c_str());
    const uint32_t result = Service::upload(cache(), path.c_str(), cloudWalletName().c_str(), m_cloudVersion.c_str());
    switch (result) {
    case kSuccess: SyncQaLog::instance().logFinishedCopyingWallet(); return;
    case kNotAuthorized: throw SyncExceptionEx(kMsgUploadRevoked);
    case kFailure: throw SyncExceptionEx(kMsgUploadFailed);
    case kNewerInCloud: throw SyncExceptionEx(kMsgUploadRefusedNewer);
    // Codes without a case of their own, such as 4, are logged with their number, since the
    // message names only the path.
    default:
        SyncQaLog::instance().logUploadError(int(result));
        throw SyncExceptionEx(kMsgCannotUpdateCloudWallet, path.c_str());
    }
}

// The members are defined in this source, so each drive's view has to be instantiated here.
template class CloudDriveWalletView<OneDriveService>;
template class CloudDriveWalletView<GoogleDriveService>;

} // namespace Sync
