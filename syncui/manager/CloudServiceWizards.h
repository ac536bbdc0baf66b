#pragma once
#include "sync/locations/SyncLocation.h"

#include <QString>

#include <functional>
#include <memory>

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
using OpenCloudWizard = void (*)(const CloudWizardStart& start, const KeepWizard& keep);

// The set-up wizard of the cloud service of the kind; null for a kind that is no cloud service.
OpenCloudWizard cloudWizardOfKind(Sync::SyncLocationKind kind);

} // namespace syncui
