/*
 * Decides for each link to a Dropbox account whether a sync goes ahead, and keeps the revisions
 * that decision rests on. checkBeforeSync stops a link whose account cannot be used, beforeSync
 * skips one where nothing changed, and afterSync records the revision that the next beforeSync
 * compares with. The revisions live in DropboxSettings under the account uid and the wallet's file
 * name, not in the location object.
 */
#include "synclocations/dropbox/DropboxSyncLocation.h"

#include "sync/locations/SyncLinkInfo.h"
#include "sync/log/Log.h"
#include "sync/views/LastSyncView.h"
#include "synclocations/dropbox/DropboxResult.h"
#include "synclocations/dropbox/DropboxSettings.h"
#include "synclocations/dropbox/DropboxWalletView.h"

namespace Sync {

namespace {

enum DropboxLocationMessage : uint32_t {
    kMsgDropboxRevoked = 212,
    kMsgDropboxUnreachable = 213,
    kMsgSkippedUnchanged = 214,
};

constexpr uint32_t kOpenForReading = 1;
constexpr uint32_t kDirectionLocalOverwrites = 1;

// "/home/a/my.wallet" gives "my.wallet"; a name without a slash is returned whole.
std::wstring lastComponent(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

DropboxSyncLocation::DropboxSyncLocation(const wchar_t* name, const wchar_t* accountUid, const wchar_t* accessToken,
                                         const wchar_t* tokenSecret, const wchar_t* accountId,
                                         DropboxBridgeTable bridge)
    : SyncLocation(kLocationDropbox, name, accountUid), m_bridge(std::move(bridge))
{
    // The setters turn null into an empty text; building a std::wstring from a null pointer would
    // be undefined.
    setAccessToken(accessToken);
    setTokenSecret(tokenSecret);
    setAccountId(accountId);
}

// The copy carries the tokens, the account id and the revoked flag as they are now; later changes
// to one object do not reach the other.
std::unique_ptr<SyncLocation> DropboxSyncLocation::clone() const
{
    return std::make_unique<DropboxSyncLocation>(*this);
}

std::unique_ptr<WalletView> DropboxSyncLocation::createWalletView(const std::wstring& walletPath, MessageBoxes*,
                                                                  const RunLocations&, Log& log)
{
    return std::make_unique<DropboxWalletView>(m_bridge, accountUid(), m_accessToken, m_tokenSecret, m_accountId,
                                               getName().c_str(), walletPath, &log);
}

// A view of another Dropbox account does not belong here, so the uid is compared as well as the
// type. Null gives false.
bool DropboxSyncLocation::isWalletViewInLocation(WalletView* walletView)
{
    const auto* view = walletView && walletView->isDropbox() ? dynamic_cast<DropboxWalletView*>(walletView) : nullptr;
    return view && view->accountUid() == accountUid();
}

bool DropboxSyncLocation::ownsWalletView(WalletView* walletView, const std::wstring& walletPath)
{
    // The static_cast relies on the check before it, which has already proved the type; keep this
    // order.
    return isWalletViewInLocation(walletView) &&
           static_cast<DropboxWalletView*>(walletView)->localWalletPath() == walletPath;
}

bool DropboxSyncLocation::checkBeforeSync(WalletView& local, WalletView& remote, LastSyncView&, SyncLinkInfo& linkInfo,
                                          Log& log)
{
    auto* view = dynamic_cast<DropboxWalletView*>(&remote);
    // A remote that is no Dropbox view counts as an access error, so it takes the "unreachable"
    // path below.
    const uint32_t result = view ? view->checkAuthorization() : uint32_t(kDropboxAccessError);
    if (result == kDropboxSuccess) {
        // Fills in an account id that was not known; one already set is never replaced.
        if (m_accountId.empty() && !view->reportedAccountId().empty())
            m_accountId = view->reportedAccountId();
        return true;
    }
    const bool revoked = result == kDropboxNotAuthorized;
    log.logMessage(kLogError, 0, revoked ? kMsgDropboxRevoked : kMsgDropboxUnreachable, remote.getLocationPath(),
                   local.getDisplayName());
    // A revoked account only skips the link, while any other error fails it. The flag set here
    // outlasts a later good check until setAuthorizationRevoked clears it.
    linkInfo.state = revoked ? kLinkSkipped : kLinkFailed;
    if (revoked)
        m_authorizationRevoked = true;
    return false;
}

bool DropboxSyncLocation::beforeSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, uint32_t direction,
                                     SyncLinkInfo& linkInfo, Log& log)
{
    const std::wstring uid = accountUid();
    const std::wstring name = lastComponent(local.getPath());
    // When the local wallet is to overwrite the remote, both revisions are emptied. The empty
    // last-sync revision makes the "unchanged" test below false, so the forced transfer cannot be
    // skipped.
    if (direction == kDirectionLocalOverwrites) {
        setLastDownloadCloudRev(uid, name, L"");
        setLastSyncCloudRev(uid, name, L"");
    }
    local.open(kOpenForReading);
    const uint32_t changeCounter = local.getCommitCount();
    local.close(false);
    // Stays -1 when there was no earlier sync, which fails the test for at least 1 below.
    int64_t lastLocalCount = -1;
    if (lastSync.exists()) {
        uint32_t localCount = 0;
        uint32_t remoteCount = 0;
        lastSync.open(kOpenForReading);
        lastSync.getCommitCounts(localCount, remoteCount);
        lastSync.close(false);
        lastLocalCount = localCount;
    }
    const std::wstring lastSyncRevision = getLastSyncCloudRev(uid, name);
    auto* view = dynamic_cast<DropboxWalletView*>(&remote);
    const std::wstring current = view ? view->currentRevision() : std::wstring();
    // Skipping needs proof from both sides: the same revision in Dropbox and no local commit since
    // the last sync. With equal revisions and a last count of 12, a counter of 12 skips and 13
    // syncs. An empty stored revision never counts as equal, even if the current one is empty too.
    const bool unchanged = !lastSyncRevision.empty() && lastSyncRevision == current && changeCounter >= 1 &&
                           lastLocalCount >= 1 && int64_t(changeCounter) <= lastLocalCount;
    if (!unchanged)
        return true;
    log.logMessage(kLogInformation, 0, kMsgSkippedUnchanged);
    // False only means there is nothing to transfer, so the link is still shown as healthy.
    linkInfo.state = kLinkHealthy;
    return false;
}

void DropboxSyncLocation::afterSync(WalletView& local, WalletView&, LastSyncView&, bool succeeded, bool cancelled, bool,
                                    SyncLinkInfo&, Log&)
{
    // After a failed or cancelled run the old revision stays, so the next beforeSync does not take
    // unfinished work for a completed sync.
    if (!succeeded || cancelled)
        return;
    const std::wstring name = lastComponent(local.getPath());
    const std::wstring downloaded = getLastDownloadCloudRev(accountUid(), name);
    // With no downloaded revision recorded, the last-sync revision is left as it is.
    if (!downloaded.empty())
        setLastSyncCloudRev(accountUid(), name, downloaded);
}

} // namespace Sync
