#pragma once
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include <QString>

#include <memory>

class iCloudTarget;

// The cloud wizard set up for iCloud Drive: no sign-in, no account list and no wallet password.
// The account is the one of the iCloud Drive folder, stood for by a target without identity token;
// a cloud wallet is a plain wallet file of the container, listed and copied into the folder the
// user chooses. With a wallet passed in, the location is saved and synced at once.
class iCloudSyncSetupController : public CloudServiceSyncSetupController {
public:
    iCloudSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent = nullptr);

    // Shows the sheet on the parent for the wallet ("" for none: a wallet of the container is
    // fetched). The set-up stays the caller's and must outlive the sheet.
    void showiCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                      const std::shared_ptr<iCloudTarget>& initialTarget, SyncSetup& syncSetup,
                                      std::shared_ptr<SyncDeviceFinder> availableTargets);
};
