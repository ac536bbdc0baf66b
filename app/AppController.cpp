/*
 * Carries the application from launch to quit. Files named before launching has finished are
 * collected, and applicationDidFinishLaunching() opens them after the version check and any sync
 * at launch; later ones open at once. Whenever the documents change, a queued check ends the
 * program if nothing is left to show. Sync runs share one controller, made when first needed, and
 * two flags keep the Sync Manager from opening during a run or a second time. Windows for
 * preferences and rating are likewise made on first use and kept.
 */
#include "app/AppController.h"

#include "app/AboutController.h"
#include "app/FileNameBytes.h"
#include "app/HelpCenterController.h"
#include "app/KestrinPicoConverter.h"
#include "app/LaunchWalletController.h"
#include "app/PreferenceController.h"
#include "app/RatingController.h"
#include "app/SupportID.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/Alert.h"
#include "appkit/AppBundle.h"
#include "appkit/AppSeams.h"
#include "appkit/FolderUtilities.h"
#include "appkit/HelpBook.h"
#include "appkit/KestrinError.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/CrashReporterService.h"
#include "appkit/services/InformationWindowsService.h"
#include "appkit/services/SyncEngineService.h"
#include "appkit/services/SyncLocationsService.h"
#include "appkit/services/SyncWindowsService.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Set by the constructor and cleared by the destructor of the same object, so shared() is null
// before the first controller and after the last.
AppController* sharedController = nullptr;

constexpr int64_t kOneDay = 86400;
constexpr int64_t kFiveDays = 432000;
constexpr int32_t kFirstBuildWithCurrentPresentation = 35299;

QDateTime dateFromNow(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(AppSeams::clock().now() + seconds, Qt::UTC);
}

// A copy that never replaces a file, made the user's alone (0600) from its creation whatever the
// umask, and writable by them although resources are read-only. A failed copy leaves nothing.
bool copyResource(const QString& resource, const QString& destination)
{
    QFile source(resource);
    if (resource.isNull() || !source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    QFile copy(destination);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // write() may only fill the buffer, so a full disk can show up as late as flush(); both must
    // succeed before the copy counts.
    if (copy.write(bytes) == bytes.size() && copy.flush())
        return true;
    // NewOnly made sure this call created the file, so removing it cannot take away one that was
    // there before.
    copy.remove();
    return false;
}

} // namespace

AppController::AppController(const ShellServices& services, int32_t buildVersion)
    : m_services(services), m_buildVersion(buildVersion),
      m_documentController(std::make_unique<WalletDocumentController>(services))
{
    initialize();
    sharedController = this;
    // Queued, so the check runs from the event loop and not inside the document controller's own
    // signal. By then a document closed and replaced in one step has its successor, and the
    // program does not quit in between.
    connect(m_documentController.get(), &WalletDocumentController::documentsChanged, this,
            &AppController::quitWhenNothingIsShown, Qt::QueuedConnection);
}

AppController::AppController(const ShellServices& services) : AppController(services, AppBundle::buildVersion()) {}

AppController::~AppController()
{
    // Goes first, while shared() still answers and the other members are alive; left to the usual
    // reverse order, it would outlive the members declared after it.
    m_documentController.reset();
    if (sharedController == this)
        sharedController = nullptr;
}

AppController* AppController::shared() { return sharedController; }

void AppController::initialize() { UserPreferences::initialize(); }

void AppController::applicationWillFinishLaunching()
{
    // Zero stands for no choice and leaves the current version as it is.
    if (const int32_t version = UserPreferences::defaultWalletVersion())
        WalletDatabaseFile::setCurrentDatabaseVersion(version);
}

void AppController::handleCommandLine(const QList<QByteArray>& arguments)
{
    for (const QByteArray& argument : arguments) {
        // What follows is Qt WebEngine's own (for example "--no-sandbox"), no file to open.
        if (argument == "--webEngineArgs")
            break;
        if (const std::optional<QString> text = FileNameBytes::decode(argument))
            handleArguments({*text});
        else
            m_undecodableFiles << argument;
    }
    // During launch the names wait, and applicationDidFinishLaunching() refuses them after the
    // other files have been opened. Arguments that arrive later are refused here.
    if (m_didFinishLaunching)
        refuseUndecodableFiles();
}

void AppController::refuseUndecodableFiles()
{
    // Taken over and cleared before any error is presented, so that a call arriving meanwhile does
    // not report the same names again.
    const QList<QByteArray> refused = m_undecodableFiles;
    m_undecodableFiles.clear();
    for (const QByteArray& name : refused)
        m_documentController->presentError(FileNameBytes::undecodableNameError(FileNameBytes::shown(name)));
    // Applies when something was refused and no document is open, so the user is not left without
    // a window. With nothing refused, the caller decides about the launch window.
    if (!refused.isEmpty() && m_documentController->documents().isEmpty())
        m_documentController->showLaunchWalletWindow();
}

void AppController::handleArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        // A scheme of one letter would be a drive, not a URL; file URLs are files.
        if (url.isValid() && url.scheme().size() > 1 && url.scheme() != "file")
            handleGetUrl(url);
        else
            applicationOpenFile(url.scheme() == "file" ? url.toLocalFile() : argument);
    }
}

bool AppController::applicationOpenFile(const QString& path)
{
    // Made absolute at once, since a waiting file is opened later and the current directory could
    // have changed by then.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!m_didFinishLaunching) {
        // True here means that the file was accepted for later, not that it opened.
        m_filesToOpen << url;
        return true;
    }
    return openDocumentFile(url);
}

void AppController::handleGetUrl(const QUrl& url) { m_services.syncLocations.handleOpenUrl(url); }

void AppController::applicationDidFinishLaunching()
{
    if (!UserPreferences::disableCrashReporting()) {
        CrashReporterConfiguration configuration;
        configuration.apiKey = AppBundle::crashReporterApiKey();
        configuration.userId = SupportID::createSupportID();
        m_services.crashReporter.start(configuration);
    }
    m_services.syncLocations.dropboxApplicationDidFinishLaunching();
    // Must come before chooseDocumentsToOpen() and showRatingPrompt(): a first run may store the
    // default wallet that the former reads, and an update moves the rating date that the latter
    // compares.
    versionCheck();
    // Made before any sync, because initializeSyncController() hands the targets over just once,
    // when it creates the controller.
    m_availableTargets = m_services.syncLocations.createAvailableTargets();
    if (UserPreferences::syncOnStart() || UserPreferences::cloudSyncOnStart())
        startSync(SyncStartMethod::Launch);

    chooseDocumentsToOpen();
    const QList<QUrl> files = m_filesToOpen;
    m_filesToOpen.clear();
    for (const QUrl& url : files)
        openDocumentFile(url);
    // After the files, so that a wallet opened from them counts as an open document and no launch
    // window is added for a refused name.
    refuseUndecodableFiles();
    if (files.isEmpty() && m_documentController->documents().isEmpty())
        m_documentController->showLaunchWalletWindow();

    showRatingPrompt();
    // Set last: while the steps above turn the event loop, queued checks return early instead of
    // quitting before a window is up. The direct call below makes up for the checks skipped.
    m_didFinishLaunching = true;
    quitWhenNothingIsShown();
}

void AppController::quitWhenNothingIsShown()
{
    if (!m_didFinishLaunching || !m_documentController->documents().isEmpty())
        return;
    // A running sync keeps the program alive even while no document is open.
    if (m_services.syncWindows.isSyncing())
        return;
    LaunchWalletController* launch = m_documentController->launchWalletController();
    if (!launch || !launch->isVisible())
        terminate();
}

void AppController::versionCheck()
{
    const int32_t build = m_buildVersion;
    // A value never stored reads as 0, which marks the first run.
    const auto latest = static_cast<int32_t>(UserPreferences::value("LatestBuild").toLongLong());
    if (latest == 0) {
        installSampleWallet();
        installSampleImages();
        renamePreferencesFiles();
        // On a first run the changes count as known from this build on.
        UserPreferences::setChangesVersionCode(build);
    } else if (build > latest) {
        UserPreferences::setUpdateIsInstalled(true);
        UserPreferences::setDontAskForRatingUntilUpdate(false);
        UserPreferences::setNextRatingDisplayDate(dateFromNow(kOneDay));
        m_services.syncEngine.onSoftwareUpdate();
        // Coming from build 35000 to 36000 sets both options below; coming from 35299 or later
        // leaves them alone.
        if (latest < kFirstBuildWithCurrentPresentation) {
            UserPreferences::setUseSkypeForPhoneLinks(true);
            UserPreferences::setUseClassicIcons(true);
        }
    }
    // Stores the highest build ever run. Going from 36000 back to 35500 changes nothing, so a
    // later return to 36000 is not taken for an update.
    if (build > latest)
        UserPreferences::setValue("LatestBuild", build);
}

void AppController::chooseDocumentsToOpen()
{
    // A file the user named is what they asked for, even when it cannot be opened.
    if (!m_filesToOpen.isEmpty() || !m_undecodableFiles.isEmpty())
        return;
    // Without a named file, one wallet at most is chosen: the first recent document, or else the
    // default wallet if it still exists on disk.
    const QList<QUrl> recent = m_documentController->recentDocumentURLs();
    if (!recent.isEmpty()) {
        m_filesToOpen << recent.first();
        return;
    }
    const QString defaultWallet = UserPreferences::stringValue("DefaultWalletFile");
    if (!defaultWallet.isEmpty() && QFileInfo::exists(defaultWallet))
        m_filesToOpen << QUrl::fromLocalFile(defaultWallet);
}

// True means the file was of a known kind and was tried, not that a wallet is now open. A file of
// unknown type gives false, with no error presented here.
bool AppController::openDocumentFile(const QUrl& url)
{
    if (KestrinPicoConverter::urlIsKestrinPicoFile(url)) {
        KestrinPicoConverter::convertKestrinPicoFile(url);
        return true;
    }
    if (WalletDocumentController::typeForContentsOfURL(url).isEmpty())
        return false;
    QEventLoop loop;
    bool done = false;
    // The event loop below can run anything, even the end of the document controller; the guarded
    // pointer then turns null and the error is dropped. The callback's other captures are locals,
    // which last because this method waits for it.
    QPointer<WalletDocumentController> controller(m_documentController.get());
    m_documentController->openDocumentWithContentsOfURL(
        url, true, [&, controller](WalletDocument* document, bool, const std::optional<ErrorObject>& error) {
            // Cancelling, for example at a password prompt, is the user's own choice and brings up
            // no error.
            if (!document && error && !CocoaErrors::isUserCancelled(*error) && controller)
                controller->presentError(*error);
            done = true;
            loop.quit();
        });
    // The callback may already have run inside the call above. Its quit() would then have come
    // before exec(), and entering the loop now would wait forever.
    if (!done)
        loop.exec();
    return true;
}

void AppController::terminate()
{
    // A run still opening its wallets again opens no more after Quit: it ends here, so that the
    // sync at quit can run.
    const bool noRunLeft = m_services.syncWindows.stopReopeningWallets();
    if (UserPreferences::syncOnClose() || UserPreferences::cloudSyncOnClose()) {
        if (noRunLeft)
            startSync(SyncStartMethod::Quit);
        else
            Alert::showAlertWithTitle(tr("The synchronization at quit did not run."),
                                      tr("Another synchronization was still running when Kestrin quit."), tr("OK"),
                                      QString());
    }
    // Comes after the sync at quit, which needs the document controller and may still work with
    // open wallets.
    m_documentController->closeAllDocuments();
    m_documentController->closeLaunchWalletWindow();
    HelpBook::closeHelp();
    emit terminated();
}

void AppController::startSync(SyncStartMethod method)
{
    // The flag spans the creation of the controller and the whole call, so showSyncManager() does
    // nothing in that time.
    setShowingSyncWindows(m_isShowingSyncConfirm, true);
    initializeSyncController();
    if (m_syncController)
        m_syncController->synchronizeUsingStartMethod(method);
    setShowingSyncWindows(m_isShowingSyncConfirm, false);
}

void AppController::setShowingSyncWindows(bool& flag, bool showing)
{
    // The flag is one of two that together decide the answer. If the Sync Manager is showing and a
    // sync sets the other flag, the answer is false before and after, and no signal goes out.
    const bool wasEnabled = isSyncManagerEnabled();
    flag = showing;
    if (isSyncManagerEnabled() != wasEnabled)
        emit syncManagerEnabledChanged();
}

void AppController::initializeSyncController()
{
    // Made once and reused by later runs. If the service gives none, the member stays null and the
    // next sync asks again.
    if (m_syncController)
        return;
    m_syncController = m_services.syncWindows.makeSyncController(*m_documentController);
    if (m_syncController)
        m_syncController->setAvailableTargets(m_availableTargets);
}

void AppController::addToPasswordDictionary(const QUrl& url, const QString& password)
{
    PassCache::appCache().addPassword(password, url);
}

void AppController::removeFromPasswordDictionary(const QUrl& url) { PassCache::appCache().removePasswordForUrl(url); }

QString AppController::passwordForWallet(const QUrl& url) const { return PassCache::appCache().passwordForWallet(url); }

QString AppController::passwordToReopenWallet(const QUrl& url)
{
    return m_syncController ? m_syncController->passwordToReopenWallet(url) : QString();
}

void AppController::synchronizeNow() { startSync(SyncStartMethod::SyncNow); }

void AppController::showSyncManager(WalletDocument* sender)
{
    if (!isSyncManagerEnabled())
        return;
    // Without a document the window gets an empty path.
    const QString path = sender ? sender->fileURL().toLocalFile() : QString("");
    setShowingSyncWindows(m_isShowingSyncManager, true);
    std::unique_ptr<SyncManagerOpener> manager =
        m_services.syncWindows.makeSyncManagerController(*m_documentController);
    if (!manager) {
        setShowingSyncWindows(m_isShowingSyncManager, false);
        return;
    }
    manager->setAvailableTargets(m_availableTargets);
    manager->showSyncManagerWindow(path);
    // Cleared before a sync may start, so that the two flags do not overlap and listeners see each
    // change. The manager itself lives to the end of this method, so it can still be asked
    // afterwards.
    setShowingSyncWindows(m_isShowingSyncManager, false);
    if (manager->startSyncAfterSyncSetup())
        synchronizeNow();
}

bool AppController::isSyncManagerEnabled() const { return !m_isShowingSyncManager && !m_isShowingSyncConfirm; }

void AppController::reportException(const std::exception& exception) { m_services.crashReporter.notify(exception); }

void AppController::showWhatsNew()
{
    m_services.informationWindows.showWhatsNewWindow();
    m_services.informationWindows.viewedWhatsNewFile();
}

void AppController::showHelp() { HelpBook::showHelp(); }

void AppController::openBackupsFolder()
{
    const QString path = FolderUtilities::AutomaticBackupFolder(true);
    if (!path.isEmpty())
        AppSeams::urlOpener().openUrl(QUrl::fromLocalFile(path));
}

void AppController::showRatingPrompt()
{
    if (UserPreferences::dontAskForRatingAgain() || UserPreferences::dontAskForRatingUntilUpdate())
        return;
    const QDateTime next = UserPreferences::nextRatingDisplayDate();
    // No usable date means the user has never been scheduled: this call sets one, a day ahead
    // after an update and five days ahead otherwise, and shows nothing. A later launch finds the
    // date and compares it.
    if (!next.isValid() || next.date().year() < 1901) {
        UserPreferences::setNextRatingDisplayDate(
            dateFromNow(UserPreferences::updateIsInstalled() ? kOneDay : kFiveDays));
        return;
    }
    // The date must lie strictly in the past; at the very second it names, the prompt still waits.
    if (!(next < QDateTime::fromSecsSinceEpoch(AppSeams::clock().now(), Qt::UTC)))
        return;
    if (!m_ratingController)
        m_ratingController = std::make_unique<RatingController>();
    m_ratingController->showRatingWindow();
}

void AppController::showPreferencePanel()
{
    if (!m_preferenceController)
        m_preferenceController = std::make_unique<PreferenceController>();
    m_preferenceController->showWindow();
    m_preferenceController->openGeneralTab();
}

void AppController::showBackupPreferences()
{
    showPreferencePanel();
    // Relies on showPreferencePanel() having made the controller, and comes after it because that
    // call ends by opening the general tab.
    m_preferenceController->openBackupsTab();
}

void AppController::showAbout() { AboutController::showAboutWindow(); }

void AppController::showHelpCenter() { HelpCenterController::showHelpCenterWindow(m_services.informationWindows); }

void AppController::importKPO() { KestrinPicoConverter::convertKestrinPicoFile(); }

void AppController::installSampleWallet()
{
    if (!Alert::showYesNoAlertWithTitle(tr("Sample Wallet"),
                                        tr("Would you like to have a sample wallet that you can refer to?")))
        return;
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.title = tr("Save Sample Wallet");
    panel.allowedFileTypes = {"wlt"};
    panel.fileName = QStringLiteral("Sample Wallet.wlt");
    panel.directory = FolderUtilities::DocumentsFolder();
    const QString path = panel.run();
    // A null path means the panel was cancelled; neither a file nor a preference is written.
    if (path.isNull())
        return;
    const QString sample = AppBundle::pathForResource("My Wallet", "wlt");
    if (sample.isNull())
        return;
    copyResource(sample, path);
    // At first run chooseDocumentsToOpen() reads this in the same launch, so the sample can be the
    // first wallet to open.
    UserPreferences::setValue("DefaultWalletFile", path);
}

void AppController::installSampleImages()
{
    const QString folder = FolderUtilities::SampleImageFolder(true);
    if (folder.isEmpty())
        return;
    // Images already in the folder stay as they are, since copyResource() does not replace a file.
    for (const QString& name : {QStringLiteral("Space"), QStringLiteral("PurpleCircles")})
        copyResource(AppBundle::pathForResource(name, "jpg"), QDir(folder).filePath(name + ".jpg"));
}

void AppController::renamePreferencesFiles()
{
    const QString folder = FolderUtilities::PreferencesFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // In each list the first name is the one in use now, and the others are former names, tried
    // from left to right.
    const QList<QStringList> moves = {
        {"com.zoverivir.Kestrin.mac.plist", "com.zoverivir.mac.Kestrin.plist", "com.zoverivir.Kestrin.plist"},
        {"com.zoverivir.Kestrin.mac.LSSharedFileList.plist", "com.zoverivir.mac.Kestrin.LSSharedFileList.plist",
         "com.zoverivir.Kestrin.LSSharedFileList.plist"},
    };
    for (const QStringList& names : moves) {
        const QString target = dir.filePath(names.first());
        // Preferences already stored under the present name win, and the former files are left
        // untouched.
        if (QFileInfo::exists(target))
            continue;
        for (qsizetype i = 1; i < names.size(); ++i) {
            const QString old = dir.filePath(names.at(i));
            if (QFileInfo::exists(old)) {
                QFile::rename(old, target);
                // One former file at most is moved: if both exist, the second name in the list
                // becomes the target and the third stays where it is.
                break;
            }
        }
    }
}
