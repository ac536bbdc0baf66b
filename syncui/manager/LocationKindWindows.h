#pragma once
#include "sync/SyncLocation.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class CloudServiceSyncSetupController;
class OpenWallets;
class QWidget;
class SyncDeviceFinder;
class SyncSetup;
class Target;
struct SyncLocationKinds;

namespace syncui {

// What a cloud service's set-up wizard is opened with: the window it shows on, the wallet ("" for
// none), the account to download from (null: the user chooses) and what the wizard works with.
struct CloudWizardStart {
    OpenWallets& wallets;
    const SyncLocationKinds& locations;
    QWidget* window;
    QString walletPath;
    std::shared_ptr<Target> target;
    SyncSetup& setup;
    std::shared_ptr<SyncDeviceFinder> availableTargets;
};
// Hands the made wizard to whoever keeps it while its sheet is up, before it shows.
using KeepWizard = std::function<void(std::unique_ptr<CloudServiceSyncSetupController>)>;

class LocationAdding;

// A button of the sync manager's Add page, shared by the kinds of one family (the cloud services,
// the phones and tablets, the folders): its object name, its text (in the "AddLocationPage"
// context), the window that sets a location of the family up, and whether the manager can (null:
// always).
struct AddLocationButton {
    const char* name;
    const char* text;
    void (*open)(LocationAdding& manager);
    bool (*available)(const LocationAdding& manager) = nullptr;
};

// What the sync windows show and open for a kind of location, one row a kind: its family's button
// on the Add page, the pictures of the list (16 pixels) and of the edit sheet (32), the heading of
// the report's section ("%1": the target's service name), and for a cloud service its buttons on
// the service sheet and on the manager's cloud page, its set-up wizard and what to do about a
// revoked authorization.
struct LocationKindWindows {
    Sync::SyncLocationKind kind;
    const AddLocationButton* addButton;
    const char* smallIcon;
    const char* largeIcon;
    const char* reportHeading;
    // Null for the kinds that are no cloud service.
    const char* serviceSheetButton = nullptr;
    const char* cloudPageButton = nullptr;
    void (*openWizard)(const CloudWizardStart& start, const KeepWizard& keep) = nullptr;
    // The alert's text when a revoked account's link is turned on; null: the link may be turned on.
    const char* revokedAuthorizationAdvice = nullptr;
};

std::span<const LocationKindWindows> everyKindsWindows();
// The Add page's buttons, one a family, in the order of the family's first row.
std::vector<const AddLocationButton*> everyAddLocationButton();
// Null for a kind not in the table.
const LocationKindWindows* windowsOfKind(Sync::SyncLocationKind kind);

} // namespace syncui
