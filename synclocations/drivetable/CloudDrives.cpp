/*
 * Keeps the table of cloud drives and derives the rest from it: the lookup by kind, the makers of
 * caches that sign in through the browser, and the target classes with their cloud wallets. Each
 * function walks the same rows, so a drive added to the array reaches them all.
 */
#include "synclocations/drivetable/CloudDrives.h"

#include "sync/locations/TargetClassTable.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"
#include "synclocations/gdrive/app/GoogleDriveRow.h"
#include "synclocations/onedrive/app/OneDriveRow.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

std::span<const CloudDrive> everyCloudDrive()
{
    // Built on the first call and kept until the program ends, so the spans, row pointers and
    // captured references taken from it stay valid.
    static const std::array drives{googleDriveRow(), oneDriveRow()};
    return drives;
}

const CloudDrive* cloudDriveOfKind(Sync::SyncLocationKind kind)
{
    const std::span<const CloudDrive> drives = everyCloudDrive();
    const auto found = std::find_if(drives.begin(), drives.end(), [kind](const auto& row) { return row.kind == kind; });
    return found != drives.end() ? &*found : nullptr;
}

Sync::CloudDriveCacheMakers cloudDriveCachesSigningInThroughTheBrowser()
{
    Sync::CloudDriveCacheMakers makers;
    for (const CloudDrive& drive : everyCloudDrive())
        drive.signInThroughBrowser(makers);
    return makers;
}

namespace {

// The cloud wallet "<name>.cwlt" of the wallet at the path, over a new cache of the drive for the
// target, which the cache keeps (the target is held by the set-up's copy of the link).
std::shared_ptr<CloudWalletProtocol> cloudWalletAt(const CloudDrive& drive, const Target& target,
                                                   const QString& walletPath, const Sync::CloudDriveCacheMakers& makers)
{
    if (!dynamic_cast<const CloudDriveTarget*>(&target))
        return nullptr;
    // The cache needs shared ownership of a mutable target, which is taken from the target's own
    // weak pointer. The target must already be held by a shared_ptr, or the lock gives null.
    auto account =
        std::static_pointer_cast<CloudTarget>(std::const_pointer_cast<Target>(target.weak_from_this().lock()));
    // Only the last extension is dropped: "/home/u/my.cards.wlt" gives "my.cards.cwlt".
    return drive.makeCache(makers, std::move(account))
        ->createCloudWalletWithName(QFileInfo(walletPath).completeBaseName() + ".cwlt");
}

} // namespace

void addCloudDriveTargetClasses(Sync::TargetClassTable& table)
{
    for (const CloudDrive& drive : everyCloudDrive())
        table.add(
            drive.makeTarget()->className(), [&drive] { return std::shared_ptr<Target>(drive.makeTarget()); },
            [&drive](const Target& target, const QString& walletPath, const Sync::CloudDriveCacheMakers& makers) {
                // The lambda holds a reference to the row, not a copy, which works because the
                // rows are static.
                return cloudWalletAt(drive, target, walletPath, makers);
            });
}
