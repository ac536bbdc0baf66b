#pragma once
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include <QString>

#include <memory>

class DropboxTarget;

// The cloud wizard set up for a Dropbox account: its service is the program's Dropbox client over
// the access to the user's accounts that the locations carry.
class DropboxSyncSetupController : public CloudServiceSyncSetupController {
public:
    DropboxSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent = nullptr);

    // Shows the sheet on the parent for the wallet ("" for none: a cloud wallet is fetched) and an
    // account to open at once (may be null). The set-up stays the caller's and must outlive the sheet.
    void showDropboxSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                       const std::shared_ptr<DropboxTarget>& initialTarget, SyncSetup& syncSetup,
                                       std::shared_ptr<SyncDeviceFinder> availableTargets);
};
