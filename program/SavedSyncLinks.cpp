/*
 * Turns the saved sync set-up into plain link records that carry no engine types. load() fills the
 * set-up, and linksOfWallet() then copies out the links of one wallet. No cloud wallet is made at
 * that point: each link carries a function that picks the wallet class from the target's dynamic
 * type when called.
 */
#include "program/SavedSyncLinks.h"

#include "sync/SyncSetup.h"
#include "sync/run/SyncMain.h"
#include "synclocations/clouddrive/CloudWalletProtocol.h"
#include "synclocations/dropbox/app/DropboxCloudWallet.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudCloudWallet.h"
#include "synclocations/icloud/iCloudTarget.h"

#include <QFileInfo>

struct SavedSyncLinks::Setup {
    SyncSetup setup;
};

namespace {

// A Dropbox account keeps the wallet under its file name, iCloud Drive too; the cloud drive
// services keep it as "<name>.cwlt".
std::shared_ptr<CloudWalletProtocol> cloudWalletOf(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    const QString fileName = QFileInfo(walletPath).fileName();
    if (const auto* dropbox = dynamic_cast<const DropboxTarget*>(target.get()))
        return DropboxCloudWallet::create(dropbox->location(), dropbox->userToken(), dropbox->userSecret(), fileName);
    if (const auto* iCloud = dynamic_cast<const iCloudTarget*>(target.get()))
        return iCloudCloudWallet::create(iCloud->identityToken(), fileName);
    // For "/home/me/My.Money.dat" completeBaseName() cuts only the last suffix, giving
    // "My.Money.cwlt", while the two branches above pass on "My.Money.dat".
    if (auto* cloud = dynamic_cast<CloudTarget*>(target.get()))
        return cloud->createCloudWalletWithName(QFileInfo(walletPath).completeBaseName() + ".cwlt");
    return nullptr;
}

} // namespace

SavedSyncLinks::SavedSyncLinks() : m_setup(std::make_unique<Setup>()) {}

// Defined here because unique_ptr needs the complete Setup to delete it.
SavedSyncLinks::~SavedSyncLinks() = default;

void SavedSyncLinks::load() { m_setup->setup.load(); }

std::vector<SavedSyncLinks::Link> SavedSyncLinks::linksOfWallet(const QString& walletPath) const
{
    std::vector<Link> links;
    for (const WalletTargetLink& saved : m_setup->setup.targetQuickList().getWalletTargetLinksForWallet(walletPath)) {
        // A saved link may have no target; it is left out, as the lines below dereference it.
        if (!saved.target)
            continue;
        Link link;
        link.isCloud = saved.target->isCloud();
        link.serviceName = saved.target->serviceName();
        link.direction = saved.direction;
        link.walletPath = saved.walletPath;
        // Target and path are captured by value, so the maker still works after this object is
        // reloaded or destroyed.
        link.makeCloudWallet = [target = saved.target, path = saved.walletPath] { return cloudWalletOf(target, path); };
        links.push_back(std::move(link));
    }
    return links;
}

void tellSyncEngineOfSoftwareUpdate() { SyncMain::onSoftwareUpdate(); }
