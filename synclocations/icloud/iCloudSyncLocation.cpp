/*
 * Connects iCloud to the sync run: it creates the views of wallets, recognises views that belong
 * to its own account, and has conflict versions dealt with before the wallets are merged. Views
 * receive the location's m_client, and that same client is what viewOfAccount later compares.
 */
#include "synclocations/icloud/iCloudSyncLocation.h"

#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudWalletView.h"

namespace Sync {

namespace {

// The view is an iCloud view of this account (a location without a client owns none).
iCloudWalletView* viewOfAccount(WalletView* walletView, const ObjectHolder<iCloudClient>& client)
{
    // The cast gives null for a null pointer as well as for a view of another kind, so callers
    // need no check of their own.
    auto* view = dynamic_cast<iCloudWalletView*>(walletView);
    if (!view || !client || !view->client())
        return nullptr;
    return view->client() == client ? view : nullptr;
}

} // namespace

iCloudSyncLocation::iCloudSyncLocation(const wchar_t* name, const wchar_t* location)
    : SyncLocation(kLocationICloud, name, location)
{}

std::unique_ptr<SyncLocation> iCloudSyncLocation::clone() const { return std::make_unique<iCloudSyncLocation>(*this); }

std::unique_ptr<WalletView> iCloudSyncLocation::createWalletView(const std::wstring& walletPath, MessageBoxes*,
                                                                 const RunLocations&, Log&)
{
    return std::make_unique<iCloudWalletView>(TandrelSyncContext::instance(), getName().c_str(), walletPath, m_client);
}

bool iCloudSyncLocation::ownsWalletView(WalletView* walletView, const std::wstring& walletPath)
{
    const iCloudWalletView* view = viewOfAccount(walletView, m_client);
    // The same account is not enough here; the wallet path must match too, unlike in
    // isWalletViewInLocation.
    return view && view->walletPath() == walletPath;
}

bool iCloudSyncLocation::isWalletViewInLocation(WalletView* walletView)
{
    return viewOfAccount(walletView, m_client) != nullptr;
}

bool iCloudSyncLocation::beforeSync(WalletView&, WalletView& remote, LastSyncView&, uint32_t direction,
                                    SyncLinkInfo& linkInfo, Log& log)
{
    auto* view = dynamic_cast<iCloudWalletView*>(&remote);
    // Versions are merged only when remote content is to reach the local wallet. In the other
    // directions they are just marked for resolving, and with kSyncNothing they are not touched. A
    // version that cannot be copied throws out of this call.
    if (view && direction != kSyncNothing)
        view->handleConflictVersions(direction == kSyncTwoWay || direction == kSyncRemoteOverwritesLocal, linkInfo,
                                     log);
    return true;
}

} // namespace Sync
