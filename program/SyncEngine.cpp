#include "program/SyncEngine.h"

#include "sync/CloudTarget.h"
#include "sync/SavedSyncLinks.h"
#include "sync/run/SyncMain.h"
#include "synclocations/dropbox/app/DropboxCloudWallet.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudCloudWallet.h"
#include "synclocations/icloud/iCloudTarget.h"

#include <QFileInfo>

namespace {

// The wallet's cloud wallet at the target: a Dropbox account and iCloud Drive take the wallet's file
// name, the cloud drive services keep it as "<name>.cwlt"; other kinds keep none.
std::shared_ptr<CloudWalletProtocol> cloudWalletOf(const Sync::CloudDriveCacheMakers& cloudDriveCaches,
                                                   const Target& target, const QString& walletPath)
{
    const QFileInfo wallet(walletPath);
    switch (target.kind()) {
    case Sync::kLocationDropbox: {
        const auto& dropbox = static_cast<const DropboxTarget&>(target);
        return DropboxCloudWallet::create(dropbox.access(), dropbox.location(), dropbox.userToken(),
                                          dropbox.userSecret(), wallet.fileName());
    }
    case Sync::kLocationICloud:
        return iCloudCloudWallet::create(static_cast<const iCloudTarget&>(target).identityToken(), wallet.fileName());
    case Sync::kLocationGoogleDrive:
    case Sync::kLocationOneDrive:
        // The cache the cloud wallet works through keeps the target, held by the set-up's copy of the link.
        return const_cast<CloudTarget&>(static_cast<const CloudTarget&>(target))
            .createCloudWalletWithName(cloudDriveCaches, wallet.completeBaseName() + ".cwlt");
    default: return nullptr;
    }
}

} // namespace

void SyncEngine::onSoftwareUpdate() { SyncMain::onSoftwareUpdate(); }

std::unique_ptr<SyncLinksView> SyncEngine::savedSyncLinks()
{
    return std::make_unique<SavedSyncLinks>(
        m_locations.targetClasses,
        [&caches = m_locations.cloudDriveCaches](const Target& target, const QString& wallet) {
            return cloudWalletOf(caches, target, wallet);
        });
}
