#pragma once
#include "appkit/services/CrashReporterService.h"
#include "appkit/services/InformationWindowsService.h"
#include "appkit/services/SyncEngineService.h"
#include "appkit/services/SyncLocationsService.h"
#include "appkit/services/SyncWindowsService.h"

#include <QStringList>

#include <functional>
#include <memory>

class AppController;
class WalletDatabaseFile;

// Neighbour services that record every call, in order, in one list; registered for the life of
// the object.
class RecordingServices : public CrashReporterService,
                          public InformationWindowsService,
                          public SyncEngineService,
                          public SyncLocationsService,
                          public SyncWindowsService {
public:
    RecordingServices();
    ~RecordingServices() override;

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
    std::unique_ptr<SyncRunStarter> makeSyncController() override;
    std::unique_ptr<SyncManagerOpener> makeSyncManagerController() override;
    bool isSyncing() override { return syncing; }
    void showCloudWalletInfoWindow() override { calls << "showCloudWalletInfoWindow"; }
    void showSyncReportWindowWithOpenWallet(const QString& walletPath) override
    {
        calls << "showSyncReportWindowWithOpenWallet " + walletPath;
    }
};

// Writes a wallet with that password (empty: none, without the no-password reminder) and hint; the fill step adds categories and cards.
bool makeWallet(const QString& path, const QString& password, const QString& hint = QString(),
                const std::function<void(WalletDatabaseFile&)>& fill = {});
// Adds a category (under the parent, none: the top level) and answers its identifier.
uint64_t addCategory(WalletDatabaseFile& wallet, const QString& name, uint64_t parentId = 0);
uint64_t addCard(WalletDatabaseFile& wallet, const QString& name, uint64_t categoryId, uint32_t cardType = 2);

// Clears the settings store, the caches and the documents between tests.
void resetApplicationState();
