#include "syncui/manager/LocationKindWindows.h"

#include "sync/SyncLocationKinds.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/manager/AddFolderSheet.h"
#include "syncui/manager/CloudServiceSheet.h"
#include "syncui/manager/DevicePairing.h"
#include "syncui/wizards/CloudServiceRequests.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/DropboxSyncSetupController.h"
#include "syncui/wizards/iCloudSyncSetupController.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace syncui {

namespace {

// The wizard is kept before its sheet shows: its end is reported to the keeper.
template <class Wizard, class... Service>
Wizard& madeAndKept(const CloudWizardStart& start, const KeepWizard& keep, Service&&... service)
{
    auto wizard = std::make_unique<Wizard>(start.wallets, start.locations, std::forward<Service>(service)...);
    Wizard& shown = *wizard;
    keep(std::move(wizard));
    return shown;
}

void openDropboxWizard(const CloudWizardStart& start, const KeepWizard& keep)
{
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
    if (!drive)
        return;
    madeAndKept<CloudServiceSyncSetupController>(
        start, keep, std::make_unique<CloudServiceRequests>(start.locations.cloudDriveCaches, *drive))
        .showCloudSetupSheetOnWindow(start.window, start.walletPath, start.target, start.setup, start.availableTargets);
}

const AddLocationButton kCloudServices{
    "cloudSyncButton", QT_TRANSLATE_NOOP("AddLocationPage", "Cloud Sync with a cloud service…"), chooseCloudService};
const AddLocationButton kPhones{"deviceSyncButton",
                                QT_TRANSLATE_NOOP("AddLocationPage", "iPhone, iPad or Android over Wi-Fi…"), pairDevice,
                                canPairDevices};
const AddLocationButton kFolders{"otherSyncButton", QT_TRANSLATE_NOOP("AddLocationPage", "Folder…"), addFolderLocation};

// The Add page shows the families in the order of their first rows.
const std::array kKinds{
    LocationKindWindows{
        Sync::kLocationDropbox, &kCloudServices, "Dropbox16.tiff", "Dropbox32", "Cloud Sync (%1)",
        "dropboxServiceButton", "dropboxSetupButton", openDropboxWizard,
        QT_TRANSLATE_NOOP("SyncLocationChanges",
                          "Kestrin's authorization for this Dropbox account has been revoked. Choose \"Add\" in Sync "
                          "Manager to add this Dropbox account again so you can log into the account and restore "
                          "authorization for Kestrin.")},
    LocationKindWindows{Sync::kLocationICloud, &kCloudServices, "iCloud16.tiff", "iCloud32", "Cloud Sync (%1)",
                        "iCloudServiceButton", "iCloudSetupButton", openICloudWizard},
    LocationKindWindows{Sync::kLocationGoogleDrive, &kCloudServices, "GoogleDrive16", "GoogleDrive32",
                        "Cloud Sync (%1)", "gdriveServiceButton", "gdriveSetupButton",
                        openCloudDriveWizard<Sync::kLocationGoogleDrive>},
    LocationKindWindows{Sync::kLocationOneDrive, &kCloudServices, "OneDrive16", "OneDrive32", "Cloud Sync (%1)",
                        "oneDriveServiceButton", "oneDriveSetupButton", openCloudDriveWizard<Sync::kLocationOneDrive>},
    LocationKindWindows{Sync::kLocationIPhone, &kPhones, "iPhoneAndIPad16.tiff", "iPhoneAndIPad32",
                        "Device Sync (iOS / iPadOS)"},
    LocationKindWindows{Sync::kLocationAndroidWireless, &kPhones, "Android16.tiff", "Android32",
                        "Device Sync (Android)"},
    LocationKindWindows{Sync::kLocationFolder, &kFolders, "Folder16.tiff", "Folder32", "Folder Sync"},
};

} // namespace

std::span<const LocationKindWindows> everyKindsWindows() { return kKinds; }

std::vector<const AddLocationButton*> everyAddLocationButton()
{
    std::vector<const AddLocationButton*> buttons;
    for (const LocationKindWindows& row : kKinds)
        if (row.addButton && std::find(buttons.begin(), buttons.end(), row.addButton) == buttons.end())
            buttons.push_back(row.addButton);
    return buttons;
}

const LocationKindWindows* windowsOfKind(Sync::SyncLocationKind kind)
{
    const auto found = std::find_if(kKinds.begin(), kKinds.end(), [kind](const auto& row) { return row.kind == kind; });
    return found != kKinds.end() ? &*found : nullptr;
}

} // namespace syncui
