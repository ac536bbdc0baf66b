/*
 * Maps a kind of sync location to the function that opens its set-up wizard. The caller gets a
 * plain function pointer from cloudWizardOfKind and calls it with the start values and a keeper;
 * the function makes the wizard, hands its ownership to the keeper and then shows its sheet.
 */
#include "syncui/manager/CloudServiceWizards.h"

#include "sync/locations/SyncLocationKinds.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/wizards/CloudServiceRequests.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/DropboxSyncSetupController.h"
#include "syncui/wizards/iCloudSyncSetupController.h"

namespace syncui {

namespace {

// The wizard is kept before its sheet shows: its end is reported to the keeper.
template <class Wizard, class... Service>
Wizard& madeAndKept(const CloudWizardStart& start, const KeepWizard& keep, Service&&... service)
{
    // The extra arguments go to the wizard's constructor after the wallets and locations; Dropbox
    // and iCloud pass none.
    auto wizard = std::make_unique<Wizard>(start.wallets, start.locations, std::forward<Service>(service)...);
    // The reference is taken before the pointer is moved away. It stays valid because the keeper
    // owns the wizard, so a keeper must not drop it at once.
    Wizard& shown = *wizard;
    keep(std::move(wizard));
    return shown;
}

void openDropboxWizard(const CloudWizardStart& start, const KeepWizard& keep)
{
    // The cast gives null for a null target and for one of another class, and the wizard then
    // starts without an account.
    madeAndKept<DropboxSyncSetupController>(start, keep)
        .showDropboxSetupSheetOnWindow(start.window, start.walletPath,
                                       std::dynamic_pointer_cast<DropboxTarget>(start.target), start.setup,
                                       start.availableTargets);
}

void openICloudWizard(const CloudWizardStart& start, const KeepWizard& keep)
{
    madeAndKept<iCloudSyncSetupController>(start, keep)
        .showiCloudSetupSheetOnWindow(start.window, start.walletPath,
                                      std::dynamic_pointer_cast<iCloudTarget>(start.target), start.setup,
                                      start.availableTargets);
}

// The cloud drives share one wizard, handed the requests of the drive of the kind.
template <Sync::SyncLocationKind kind>
void openCloudDriveWizard(const CloudWizardStart& start, const KeepWizard& keep)
{
    const CloudDrive* drive = cloudDriveOfKind(kind);
    // Without a drive for the kind no wizard is made and the keeper is not called.
    if (!drive)
        return;
    madeAndKept<CloudServiceSyncSetupController>(
        start, keep, std::make_unique<CloudServiceRequests>(start.locations.cloudDriveCaches, *drive))
        .showCloudSetupSheetOnWindow(start.window, start.walletPath, start.target, start.setup, start.availableTargets);
}

} // namespace

OpenCloudWizard cloudWizardOfKind(Sync::SyncLocationKind kind)
{
    switch (kind) {
    case Sync::kLocationDropbox: return openDropboxWizard;
    case Sync::kLocationICloud: return openICloudWizard;
    case Sync::kLocationGoogleDrive: return openCloudDriveWizard<Sync::kLocationGoogleDrive>;
    case Sync::kLocationOneDrive: return openCloudDriveWizard<Sync::kLocationOneDrive>;
    // Listed by name instead of under a default, so that a compiler can warn when a new kind is
    // not handled here.
    case Sync::kLocationFolder:
    case Sync::kLocationIPhone:
    case Sync::kLocationAndroidWireless: return nullptr;
    }
    return nullptr;
}

} // namespace syncui
