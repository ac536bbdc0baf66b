/*
 * Holds one constant row per kind of location, from which the sync windows take their pictures,
 * headings, button names and texts. Rows of one family point at the same button object, so the
 * button's address ties the family together. The functions hand out the table, its distinct
 * buttons or the row of one kind. What they return points at constants that last as long as the
 * program, so callers free nothing.
 */
#include "syncui/manager/LocationKindWindows.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace syncui {

namespace {

// The text is only marked for translation here, so the code that shows it must translate it in the
// "AddLocationPage" context.
const AddLocationButton kCloudServices{LocationFamily::CloudServices, "cloudSyncButton",
                                       QT_TRANSLATE_NOOP("AddLocationPage", "Cloud Sync with a cloud service…")};
const AddLocationButton kPhones{LocationFamily::Phones, "deviceSyncButton",
                                QT_TRANSLATE_NOOP("AddLocationPage", "iPhone, iPad or Android over Wi-Fi…")};
const AddLocationButton kFolders{LocationFamily::Folders, "otherSyncButton",
                                 QT_TRANSLATE_NOOP("AddLocationPage", "Folder…")};

// The Add page shows the families in the order of their first rows.
const std::array kKinds{
    LocationKindWindows{
        Sync::kLocationDropbox, &kCloudServices, "Dropbox16.tiff", "Dropbox32", "Cloud Sync (%1)",
        "dropboxServiceButton", "dropboxSetupButton",
        QT_TRANSLATE_NOOP("SyncLocationChanges",
                          "Kestrin's authorization for this Dropbox account has been revoked. Choose \"Add\" in Sync "
                          "Manager to add this Dropbox account again so you can log into the account and restore "
                          "authorization for Kestrin.")},
    LocationKindWindows{Sync::kLocationICloud, &kCloudServices, "iCloud16.tiff", "iCloud32", "Cloud Sync (%1)",
                        "iCloudServiceButton", "iCloudSetupButton"},
    LocationKindWindows{Sync::kLocationGoogleDrive, &kCloudServices, "GoogleDrive16", "GoogleDrive32",
                        "Cloud Sync (%1)", "gdriveServiceButton", "gdriveSetupButton"},
    LocationKindWindows{Sync::kLocationOneDrive, &kCloudServices, "OneDrive16", "OneDrive32", "Cloud Sync (%1)",
                        "oneDriveServiceButton", "oneDriveSetupButton"},
    LocationKindWindows{Sync::kLocationIPhone, &kPhones, "iPhoneAndIPad16.tiff", "iPhoneAndIPad32",
                        "Device Sync (iOS / iPadOS)"},
    LocationKindWindows{Sync::kLocationAndroidWireless, &kPhones, "Android16.tiff", "Android32",
                        "Device Sync (Android)"},
    LocationKindWindows{Sync::kLocationFolder, &kFolders, "Folder16.tiff", "Folder32", "Folder Sync"},
};

} // namespace

std::span<const LocationKindWindows> everyKindsWindows() { return kKinds; }

// Keeps a button the first time its address turns up. The four cloud rows give one entry, the two
// phone rows one and the folder row one, so seven rows become three buttons.
std::vector<const AddLocationButton*> everyAddLocationButton()
{
    std::vector<const AddLocationButton*> buttons;
    // A row with a null button is passed over, so a kind can have pictures without being offered
    // on the Add page.
    for (const LocationKindWindows& row : kKinds)
        if (row.addButton && std::find(buttons.begin(), buttons.end(), row.addButton) == buttons.end())
            buttons.push_back(row.addButton);
    return buttons;
}

// The first matching row wins, so a second row for the same kind would never be found here.
const LocationKindWindows* windowsOfKind(Sync::SyncLocationKind kind)
{
    const auto found = std::find_if(kKinds.begin(), kKinds.end(), [kind](const auto& row) { return row.kind == kind; });
    return found != kKinds.end() ? &*found : nullptr;
}

} // namespace syncui
