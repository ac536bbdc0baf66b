#pragma once
#include "appkit/services/OpenWallets.h"
#include "appkit/services/SyncLocationsService.h"
#include "appkit/services/SyncStartMethod.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>

class OpenSavePanelDelegate;

// What the shell asks of the sync run controller: start a run.
class SyncRunStarter {
public:
    virtual ~SyncRunStarter() = default;
    virtual void setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets) = 0;
    virtual void synchronizeUsingStartMethod(SyncStartMethod method) = 0;
    // The password the sync cache keeps for the wallet a run closed; null when it keeps none.
    virtual QString passwordToReopenWallet(const QUrl& url) = 0;
};

// What the shell asks of the sync manager: open it, and afterwards whether to sync now.
class SyncManagerOpener {
public:
    virtual ~SyncManagerOpener() = default;
    virtual void setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets) = 0;
    // The wallet's path or ""; returns when the window closes.
    virtual void showSyncManagerWindow(const QString& walletPath) = 0;
    virtual bool startSyncAfterSyncSetup() = 0;
};

// The sync setup and manager windows and the sync runner.
class SyncWindowsService {
public:
    virtual ~SyncWindowsService() = default;
    // A run closes the open wallets and opens them again afterwards.
    virtual std::unique_ptr<SyncRunStarter> makeSyncController(OpenWallets& wallets) = 0;
    virtual std::unique_ptr<SyncManagerOpener> makeSyncManagerController(OpenWallets& wallets) = 0;
    // True while a sync run is active.
    virtual bool isSyncing() = 0;
    // Quit: a run that is opening its wallets again opens no more of them and ends now. True when no
    // run is active afterwards.
    virtual bool stopReopeningWallets() = 0;
    virtual void showCloudWalletInfoWindow() = 0;
    // The delegate of the wallets' open and save panels, which keeps them from iCloud Drive where
    // the sync manager is the way there.
    virtual std::unique_ptr<OpenSavePanelDelegate> makeOpenSavePanelDelegate() = 0;
    // The sync diagnostics report for the open wallet at that path, with the recent wallets.
    virtual void showSyncReportWindowWithOpenWallet(const QString& walletPath, const OpenWallets& wallets) = 0;
};
