#pragma once
#include "appkit/services/CrashReporterService.h"
#include "appkit/services/FillgateService.h"
#include "appkit/services/InformationWindowsService.h"
#include "appkit/services/PasswordGeneratorService.h"
#include "appkit/services/ShellServices.h"
#include "appkit/services/SyncEngineService.h"
#include "appkit/services/SyncLocationsService.h"
#include "appkit/services/SyncWindowsService.h"

#include <QStringList>

#include <functional>
#include <memory>

class AppController;
class WalletDatabaseFile;

// Services a test puts in place of the recording ones.
struct ReplacedServices {
    PasswordGeneratorService* passwordGenerator = nullptr;
    SyncEngineService* syncEngine = nullptr;
    SyncWindowsService* syncWindows = nullptr;
    InformationWindowsService* informationWindows = nullptr;
    CrashReporterService* crashReporter = nullptr;
    FillgateService* fillgate = nullptr;
};

// Stand-ins of the shell's services that record every call, in order, in one list. The password
// generator generates nothing; Fillgate opens the site through the URL opener without filling it.
class RecordingServices : public CrashReporterService,
                          public InformationWindowsService,
                          public SyncEngineService,
                          public SyncLocationsService,
                          public SyncWindowsService,
                          public PasswordGeneratorService,
                          public FillgateService {
public:
    // These, as the shell is handed them, with the replaced ones in their places.
    ShellServices shell(const ReplacedServices& replaced = {});

    QStringList calls;
    bool syncing = false;
    bool startSyncAfterSetup = false;
    // Runs inside the sync controller's synchronizeUsingStartMethod and the sync manager window.
    std::function<void()> duringSync;
    std::function<void()> duringSyncManager;
    CrashReporterConfiguration configuration;

    void start(const CrashReporterConfiguration& configuration) override;
    void notify(const std::exception& exception) override;
    void notifyError(const ErrorObject& error) override;
    void showWhatsNewWindow() override { calls << "showWhatsNewWindow"; }
    void viewedWhatsNewFile() override { calls << "viewedWhatsNewFile"; }
    bool showNotification() override { return false; }
    void showContactUsWindow() override { calls << "showContactUsWindow"; }
    void onSoftwareUpdate() override { calls << "onSoftwareUpdate"; }
    void dropboxApplicationDidFinishLaunching() override { calls << "dropboxApplicationDidFinishLaunching"; }
    void handleOpenUrl(const QUrl& url) override { calls << "handleOpenUrl " + url.toString(); }
    std::shared_ptr<SyncDeviceFinder> createAvailableTargets() override;
    std::unique_ptr<SyncRunStarter> makeSyncController(OpenWallets& wallets) override;
    std::unique_ptr<SyncManagerOpener> makeSyncManagerController(OpenWallets& wallets) override;
    bool isSyncing() override { return syncing; }
    bool stopReopeningWallets() override { return !syncing; }
    void showCloudWalletInfoWindow() override { calls << "showCloudWalletInfoWindow"; }
    // A panel delegate that refuses the paths of refusedPanelPaths (KestrinError 8) and enables
    // every other; each one made is counted.
    std::unique_ptr<OpenSavePanelDelegate> makeOpenSavePanelDelegate() override;
    QStringList refusedPanelPaths;
    int panelDelegatesMade = 0;
    void showSyncReportWindowWithOpenWallet(const QString& walletPath, const OpenWallets&) override
    {
        calls << "showSyncReportWindowWithOpenWallet " + walletPath;
    }
    bool showGeneratePasswordWindow() override { return false; }
    QString generatedPassword() override { return {}; }
    QString generatedMemoryAid() override { return {}; }
    bool appendMemoryAidToNote() override { return false; }
    QString generatePasswordFromPreferences(QString*, ErrorObject*) override { return {}; }
    bool openUrl(const QString& url, const QString&, const QString&) override;
};

// Writes a wallet with that password (empty: none, without the no-password reminder) and hint; the fill step adds categories and cards.
bool makeWallet(const QString& path, const QString& password, const QString& hint = QString(),
                const std::function<void(WalletDatabaseFile&)>& fill = {});
// Adds a category (under the parent, none: the top level) and answers its identifier.
uint64_t addCategory(WalletDatabaseFile& wallet, const QString& name, uint64_t parentId = 0);
uint64_t addCard(WalletDatabaseFile& wallet, const QString& name, uint64_t categoryId, uint32_t cardType = 2);

// Clears the settings store, the caches and the documents between tests.
void resetApplicationState();
