#pragma once
#include "sync/SyncLocation.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>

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

// What the sync windows show and open for a kind of location, one row a kind: the pictures of the
// list (16 pixels) and of the edit sheet (32), the heading of the report's section ("%1": the
// target's service name), and for a cloud service its buttons on the service sheet and on the
// manager's cloud page, its set-up wizard and what to do about a revoked authorization.
struct LocationKindWindows {
    Sync::SyncLocationKind kind;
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
// Null for a kind not in the table.
const LocationKindWindows* windowsOfKind(Sync::SyncLocationKind kind);

} // namespace syncui
