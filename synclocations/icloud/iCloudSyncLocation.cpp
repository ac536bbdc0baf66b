#include "synclocations/icloud/iCloudSyncLocation.h"

#include "sync/SyncWallets.h"
#include "sync/TandrelSyncContext.h"
#include "synclocations/icloud/SLDATiCloud.h"
#include "synclocations/icloud/iCloudClient.h"

namespace Sync {

namespace {

// The view is an iCloud view of this account (a location without a client owns none).
SLDATiCloud* viewOfAccount(SLDAT* sldat, const ObjectHolder<iCloudClient>& client)
{
    auto* view = dynamic_cast<SLDATiCloud*>(sldat);
    if (!view || !client || !view->client())
        return nullptr;
    return view->client() == client ? view : nullptr;
}

} // namespace

iCloudSyncLocation::iCloudSyncLocation(const wchar_t* name, const wchar_t* location)
    : SyncLocation(kLocationICloud, name, location)
{}

std::unique_ptr<SyncLocation> iCloudSyncLocation::clone() const { return std::make_unique<iCloudSyncLocation>(*this); }

std::unique_ptr<SLDAT> iCloudSyncLocation::createSLDAT(const std::wstring& walletPath, MessageBoxes*, uint32_t, Log&)
{
    return std::make_unique<SLDATiCloud>(TandrelSyncContext::instance(), getName().c_str(), walletPath, m_client);
}

bool iCloudSyncLocation::ownsSLDAT(SLDAT* sldat, const std::wstring& walletPath)
{
    const SLDATiCloud* view = viewOfAccount(sldat, m_client);
    return view && view->walletPath() == walletPath;
}

bool iCloudSyncLocation::isSLDATInLocation(SLDAT* sldat) { return viewOfAccount(sldat, m_client) != nullptr; }

bool iCloudSyncLocation::beforeSync(SLDAT&, SLDAT& remote, SLDATLastSync&, uint32_t direction, SyncLinkInfo& linkInfo,
                                    Log& log)
{
    auto* view = dynamic_cast<SLDATiCloud*>(&remote);
    if (view && direction != kSyncNothing)
        view->handleConflictVersions(direction == kSyncTwoWay || direction == kSyncRemoteOverwritesLocal, linkInfo,
                                     log);
    return true;
}

} // namespace Sync
