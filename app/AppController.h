#pragma once
#include "appkit/services/ShellServices.h"
#include "appkit/services/SyncStartMethod.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <memory>

class SyncDeviceFinder;
class PreferenceController;
class RatingController;
class QAction;
class SyncRunStarter;
class WalletDocument;
class WalletDocumentController;

// The application's delegate: what happens at launch, at first run and after an update, sync at
// launch and at quit, the files and URLs the system asks to open, and the application's menu
// commands. It reaches documents only through the document controller. One per process.
class AppController : public QObject {
    Q_OBJECT
public:
    // The services are the program's (a test's stand-ins); the build number is the bundle's unless
    // a test gives another.
    AppController(const ShellServices& services, int32_t buildVersion);
    explicit AppController(const ShellServices& services);
    ~AppController() override;
    static AppController* shared();

    // Runs once before the first controller: registers the preference defaults.
    static void initialize();

    WalletDocumentController& documentController() { return *m_documentController; }

    // Before the launch steps: the format of new wallets.
    void applicationWillFinishLaunching();
    // The program's arguments as the system gave them: a file name that is not UTF-8 is refused
    // by name once launching has finished; the others go to handleArguments, up to Qt WebEngine's
    // own after "--webEngineArgs".
    void handleCommandLine(const QList<QByteArray>& arguments);
    // Paths open as files, arguments with a URL scheme are get-URL events.
    void handleArguments(const QStringList& arguments);
    // Before launching has finished the file waits; afterwards it opens at once.
    bool applicationOpenFile(const QString& path);
    void handleGetUrl(const QUrl& url);
    void applicationDidFinishLaunching();
    bool didFinishLaunching() const { return m_didFinishLaunching; }
    const QList<QUrl>& filesToOpen() const { return m_filesToOpen; }

    // Opens the wallet and waits (turning the event loop) until it is open or has failed.
    bool openDocumentFile(const QUrl& url);

    // Quit: the sync at quit, then every document closes with its own steps; then terminated().
    void terminate();

    void initializeSyncController();
    const std::shared_ptr<SyncDeviceFinder>& availableTargets() const { return m_availableTargets; }
    void addToPasswordDictionary(const QUrl& url, const QString& password);
    void removeFromPasswordDictionary(const QUrl& url);
    QString passwordForWallet(const QUrl& url) const;
    // The sync controller's answer; null before there is one.
    QString passwordToReopenWallet(const QUrl& url);

    // Menu commands.
    void synchronizeNow();
    void showSyncManager(WalletDocument* sender);
    void showWhatsNew();
    void showHelp();
    void openBackupsFolder();
    void showRatingPrompt();
    void showPreferencePanel();
    void showBackupPreferences();
    void showAbout();
    void showHelpCenter();
    void importKPO();
    PreferenceController* preferenceController() const { return m_preferenceController.get(); }
    RatingController* ratingController() const { return m_ratingController.get(); }
    bool isSyncManagerEnabled() const;
    // A handled exception, for the crash reporter.
    void reportException(const std::exception& exception);

    // First run.
    void installSampleWallet();
    void installSampleImages();
    void renamePreferencesFiles();

signals:
    // The application is to leave its event loop.
    void terminated();
    // The Sync Manager can be opened, or no longer: a window opened meanwhile asks again.
    void syncManagerEnabledChanged();

private:
    void versionCheck();
    void chooseDocumentsToOpen();
    void refuseUndecodableFiles();
    void startSync(SyncStartMethod method);
    void setShowingSyncWindows(bool& flag, bool showing);
    // Without a menu bar of its own, an application with no window left has nothing to offer.
    void quitWhenNothingIsShown();

    ShellServices m_services;
    int32_t m_buildVersion;
    std::unique_ptr<WalletDocumentController> m_documentController;
    std::unique_ptr<SyncRunStarter> m_syncController;
    std::shared_ptr<SyncDeviceFinder> m_availableTargets;
    QList<QUrl> m_filesToOpen;
    QList<QByteArray> m_undecodableFiles;
    bool m_didFinishLaunching = false;
    bool m_isShowingSyncManager = false;
    bool m_isShowingSyncConfirm = false;
    std::unique_ptr<PreferenceController> m_preferenceController;
    std::unique_ptr<RatingController> m_ratingController;
};
