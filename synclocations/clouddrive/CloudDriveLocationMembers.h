/*
 * Ties one drive account to a sync run: it makes the wallet views, tests the account before each
 * link and takes over a rotated refresh token after it. The account id is the key throughout, both
 * for finding the shared cache and for matching a view to its location. Preparing a run only
 * invalidates a cache that already exists; the access test goes through the remote view, which can
 * create one.
 */
#pragma once
#include "sync/locations/SyncLinkInfo.h"
#include "sync/log/Log.h"
#include "synclocations/clouddrive/CloudDriveSyncLocation.h"
#include "synclocations/clouddrive/CloudDriveWalletView.h"
#include "synclocations/clouddrive/CloudSyncMessages.h"

// The members of a drive's location, for the drive's source that instantiates it.

namespace Sync {

namespace clouddrivelocation {
constexpr uint32_t kAccessible = 0;
constexpr uint32_t kRevoked = 2;
} // namespace clouddrivelocation

template <class Service>
CloudDriveLocation<Service>::CloudDriveLocation(const wchar_t* name, const wchar_t* location, const wchar_t* accountId,
                                                const wchar_t* refreshToken)
    : CloudDriveSyncLocation(Service::kind, name, location, accountId, refreshToken)
{}

template <class Service>
std::unique_ptr<SyncLocation> CloudDriveLocation<Service>::clone() const
{
    // Copies the whole state, including the refresh token and the revoked mark.
    return std::make_unique<CloudDriveLocation>(*this);
}

template <class Service>
std::unique_ptr<WalletView> CloudDriveLocation<Service>::createWalletView(const std::wstring& walletPath, MessageBoxes*,
                                                                          const RunLocations&, Log& log)
{
    return std::make_unique<CloudDriveWalletView<Service>>(getName().c_str(), getAccountId(), getRefreshToken(),
                                                           walletPath, &log);
}

template <class Service>
bool CloudDriveLocation<Service>::isWalletViewInLocation(WalletView* walletView)
{
    // The cast gives null for a null view or one of another drive, so both answer false before the
    // account ids are compared.
    const auto* view = dynamic_cast<CloudDriveWalletView<Service>*>(walletView);
    return view && view->accountId() == getAccountId();
}

template <class Service>
bool CloudDriveLocation<Service>::ownsWalletView(WalletView* walletView, const std::wstring& walletPath)
{
    // The type check must stay on the left: the static_cast is valid only once it has passed.
    return isWalletViewInLocation(walletView) &&
           static_cast<CloudDriveWalletView<Service>*>(walletView)->localWalletPath() == walletPath;
}

template <class Service>
void CloudDriveLocation<Service>::prepareForSync(const std::wstring&, uint32_t)
{
    if (const auto cache = Service::findCache(getAccountId()))
        cache->invalidate();
}

template <class Service>
bool CloudDriveLocation<Service>::checkBeforeSync(WalletView& local, WalletView& remote, LastSyncView&,
                                                  SyncLinkInfo& linkInfo, Log& log)
{
    // A remote view of another type casts to null and gets 2 + 1 = 3, which is neither accessible
    // nor revoked, so it is logged as unreachable.
    auto* view = dynamic_cast<CloudDriveWalletView<Service>*>(&remote);
    // Every failure other than a revoked account counts as "cannot be reached".
    const uint32_t result = view ? view->accessTest() : clouddrivelocation::kRevoked + 1;
    if (result == clouddrivelocation::kAccessible)
        return true;
    const bool revoked = result == clouddrivelocation::kRevoked;
    log.logMessage(kLogError, 1, revoked ? kMsgLocationRevoked : kMsgLocationUnreachable, Service::serviceName,
                   remote.getLocationPath(), local.getDisplayName());
    // A revoked account skips the link and marks this location. With any other failure the link
    // counts as failed and the mark stays as it was.
    linkInfo.state = revoked ? kLinkSkipped : kLinkFailed;
    if (revoked)
        setAuthorizationRevoked(true);
    return false;
}

template <class Service>
void CloudDriveLocation<Service>::afterSync(WalletView&, WalletView&, LastSyncView&, bool succeeded, bool, bool,
                                            SyncLinkInfo&, Log&)
{
    // For a drive that does not rotate its token this block is discarded at compile time, so its
    // cache needs no getUpdatedRefreshToken().
    if constexpr (Service::rotatesRefreshToken) {
        if (!succeeded)
            return;
        // Only looks the cache up: without one there was no refresh, and the stored token stays.
        if (const auto cache = Service::findCache(getAccountId())) {
            std::wstring token;
            cache->getUpdatedRefreshToken(token);
            setRefreshToken(token.c_str());
        }
    }
}

} // namespace Sync
