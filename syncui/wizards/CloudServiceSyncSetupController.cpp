/*
 * Leads the cloud set-up sheet from opening to end. Showing it records the wallet, set-up and
 * initial account, builds the window once, and starts either a waiting first sync or the account
 * step. The account flow's signal leads on to the wallet choice or the fetch flow, and a wallet
 * that is here leads to the name page or straight to saving and syncing. The flows call back into
 * this object to change pages, show alerts and drop connections. A generation number shared with
 * their pending requests marks answers that come too late.
 */
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "appkit/Alert.h"
#include "appkit/FilePanel.h"
#include "appkit/KestrinError.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/wizards/CloudAccountFlow.h"
#include "syncui/wizards/CloudFirstSyncFlow.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudSetupFirstSync.h"
#include "syncui/wizards/CloudWalletFetchFlow.h"
#include "syncui/wizards/CloudWizardService.h"
#include "syncui/wizards/cloudpages/CloudAccountsPage.h"
#include "syncui/wizards/cloudpages/CloudChooseWalletPage.h"
#include "syncui/wizards/cloudpages/CloudCompletePage.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"
#include "syncui/wizards/cloudpages/CloudPasswordPage.h"
#include "syncui/wizards/cloudpages/CloudSyncingPage.h"
#include "syncui/wizards/cloudpages/CloudWaitingPage.h"
#include "syncui/wizards/cloudpages/CloudWalletsPage.h"
#include "syncui/wizards/cloudpages/CloudWelcomePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

// The flows are built in the order the header declares them, since each is handed the ones before
// it: the fetch flow needs the service and the account flow, so those members must stay declared
// ahead of it.
CloudServiceSyncSetupController::CloudServiceSyncSetupController(OpenWallets& wallets,
                                                                 const SyncLocationKinds& locations,
                                                                 std::unique_ptr<CloudWizardService> service,
                                                                 QObject* parent)
    : ManagedNibWindowController(parent), m_openWallets(wallets), m_locations(locations), m_service(std::move(service)),
      m_accountFlow(std::make_unique<CloudAccountFlow>(*this, *m_service)),
      m_walletFetch(std::make_unique<CloudWalletFetchFlow>(*this, *m_service, *m_accountFlow)),
      m_firstSyncFlow(std::make_unique<CloudFirstSyncFlow>(*this, *m_service, *m_accountFlow, *this, [this] {
          // Must not run before the sheet is shown: m_syncSetup is null until
          // showCloudSetupSheetOnWindow() sets it, and it is dereferenced here.
          return std::make_unique<CloudSetupFirstSync>(m_locations, *m_syncSetup, m_availableTargets, m_openWallets,
                                                       [this](const std::wstring& displayName, bool lastPasswordWrong) {
                                                           return promptForPassword(displayName, lastPasswordWrong);
                                                       });
      }))
{
    connect(m_accountFlow.get(), &CloudAccountFlow::accountReady, this,
            &CloudServiceSyncSetupController::continueWithAccount);
    // Goes from flow to flow without a step here: an account refused during a fetch is the account
    // flow's to handle.
    connect(m_walletFetch.get(), &CloudWalletFetchFlow::accountNotAuthorized, m_accountFlow.get(),
            &CloudAccountFlow::accountNotAuthorized);
    connect(m_walletFetch.get(), &CloudWalletFetchFlow::walletHere, this, [this](const QString& path) {
        // Set before the next step, which reads m_walletPath when it saves the link.
        m_walletPath = path;
        selectedTargetIsKnownOrNamed();
    });
}

// The flow is reset in the body, while the other members still exist: promptForPassword() reads
// m_walletFetch, so that must outlive any run. This is why m_firstSyncFlow, unlike the other two
// flows, is not const.
CloudServiceSyncSetupController::~CloudServiceSyncSetupController()
{
    // A run still going reaches this object for the password: the flow waits for it.
    m_firstSyncFlow.reset();
}

SetupWizardWindow* CloudServiceSyncSetupController::window() const { return m_window; }

CloudServiceSyncSetupWindow* CloudServiceSyncSetupController::pages() const { return m_window; }

std::function<bool()> CloudServiceSyncSetupController::stillWaiting()
{
    // The test may be called after the wizard is gone, so it holds a QPointer, checked before any
    // member is read. The generation is copied now: a test made at 2 turns false for good once
    // dropServiceConnection() makes it 3.
    return [self = QPointer<CloudServiceSyncSetupController>(this), generation = m_generation] {
        return self && self->m_generation == generation && !self->m_window.isNull();
    };
}

void CloudServiceSyncSetupController::showCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                                                  const std::shared_ptr<Target>& initialTarget,
                                                                  SyncSetup& syncSetup,
                                                                  std::shared_ptr<SyncDeviceFinder> availableTargets)
{
    m_parentWindow = parent;
    // A null path becomes an empty one, and an empty path is what selects fetching a cloud wallet
    // on the line for the set-up type below.
    m_walletPath = walletPath.isNull() ? QString("") : walletPath;
    m_syncSetup = &syncSetup;
    m_availableTargets = std::move(availableTargets);
    m_setupType = m_walletPath.isEmpty() ? SetupType::FetchCloudWallet : SetupType::LinkOpenWallet;
    m_firstSyncFlow->forgetCompletedLink();
    // The window is built on the first showing and used again while it exists; its pages are then
    // connected only once.
    if (!m_window)
        makeWindow();
    if (!m_window)
        return;
    // The flags are passed along because QWidget::setParent() with a parent alone would clear the
    // window flags and make the sheet a plain child widget. The call also hides the widget, so
    // open() has to come after it.
    m_window->setParent(parent, m_window->windowFlags() | Qt::Sheet | Qt::Dialog);
    // Without this reset, showCloudServiceSetupTab() would ignore a request for the page on which
    // an earlier showing ended, and Back could lead to a page of that showing.
    m_currentTab = kNoPage;
    m_previousTab = kNoPage;
    m_initialCloudTarget = initialTarget;
    m_window->open();
    initializeCloudSetupWindow();
}

void CloudServiceSyncSetupController::makeWindow()
{
    // On a failure m_window stays null, and the caller gives up without showing anything or
    // emitting finished().
    if (!loadNib([](ManagedNibWindowController&) { return QList<QObject*>{new CloudServiceSyncSetupWindow}; }))
        return;
    // The cast relies on the builder above listing the window as its last object; add others
    // before it.
    m_window = static_cast<CloudServiceSyncSetupWindow*>(topLevelObjects().last());
    // Escape and the close button do what the page's Cancel does (a running first sync is asked to
    // stop rather than left to run behind a closed sheet).
    m_window->closeRequested = [this] {
        if (m_currentTab == kSyncingPage)
            m_firstSyncFlow->cancel();
        else
            cancelSetup();
    };
    connectPages();
}

void CloudServiceSyncSetupController::connectPages()
{
    CloudServiceSyncSetupWindow& window = *m_window;
    using Self = CloudServiceSyncSetupController;
    connect(window.chooseWallet, &CloudChooseWalletPage::nextClicked, this, &Self::pressedChooseWalletNextButton);
    connect(window.password, &CloudPasswordPage::backClicked, this,
            [this] { showCloudServiceSetupTab(kCloudWalletsPage); });
    connect(window.waiting, &CloudWaitingPage::cancelClicked, this, [this] {
        // Dropping comes first: it bumps the generation, so an answer still on its way fails its
        // stillWaiting() test instead of moving a cancelled wizard on.
        dropServiceConnection();
        cancelSetup();
    });
    connect(window.welcome, &CloudWelcomePage::cancelClicked, this, &Self::cancelSetup);
    connect(window.accounts, &CloudAccountsPage::cancelClicked, this, &Self::cancelSetup);
    connect(window.chooseWallet, &CloudChooseWalletPage::cancelClicked, this, &Self::cancelSetup);
    connect(window.locationName, &CloudLocationNamePage::cancelClicked, this, &Self::cancelSetup);
    connect(window.cloudWallets, &CloudWalletsPage::cancelClicked, this, &Self::cancelSetup);
    connect(window.password, &CloudPasswordPage::cancelClicked, this, &Self::cancelSetup);
    // Closing after success takes the same way out as Cancel, so finished() alone does not tell
    // the two apart.
    connect(window.complete, &CloudCompletePage::closeClicked, this, &Self::cancelSetup);
    m_accountFlow->connectPages(window);
    m_walletFetch->connectPages(window);
    // Handed over as a function, not a value: a fetched wallet changes m_walletPath long after the
    // pages are connected.
    m_firstSyncFlow->connectPages(window, [this] { return m_walletPath; });
}

void CloudServiceSyncSetupController::initializeCloudSetupWindow()
{
    m_window->setServiceName(m_service->serviceName());
    // Links already waiting for a first sync skip the account and wallet steps altogether.
    if (m_firstSyncFlow->hasLinksToSync()) {
        m_firstSyncFlow->synchronize();
        return;
    }
    startSetup();
}

void CloudServiceSyncSetupController::startSetup()
{
    // The folder's account (iCloud Drive) needs no choosing: its wallets, or the open wallet saved
    // at once.
    if (const std::shared_ptr<Target> account = m_service->folderAccount()) {
        if (m_service->missingAccountFolder()) {
            // Asked once the sheet is up and its opener listens for its end.
            QTimer::singleShot(0, this, [this] {
                // The timer runs from the event loop, and the window may be gone by then.
                if (!m_window)
                    return;
                // The second pass of startSetup() goes on to the account, since a true here means
                // the service no longer reports a missing folder.
                if (accountFolderIsThere())
                    startSetup();
                else
                    cancelSetup();
            });
            return;
        }
        // The account has to be set before either branch, as both flows were built on the account
        // flow.
        m_accountFlow->useAccount(account);
        if (m_setupType == SetupType::FetchCloudWallet)
            m_walletFetch->showCloudWallets();
        else
            m_firstSyncFlow->saveSetupAndBeginSync(m_walletPath);
        return;
    }
    m_accountFlow->start(m_initialCloudTarget);
}

bool CloudServiceSyncSetupController::accountFolderIsThere()
{
    // Asks the service again after each choice: a folder it still reports as missing brings the
    // alert back, until one is accepted or the user gives up.
    while (const std::optional<CloudWizardService::MissingFolder> missing = m_service->missingAccountFolder()) {
        // The alert runs its own event loop, during which the window can go away; hence the test
        // of m_window after it, and again after the panel.
        if (showAlert(missing->title, missing->message, tr("Choose Folder…"), tr("Cancel")) !=
                Alert::firstButtonReturn ||
            !m_window)
            return false;
        FilePanel panel;
        panel.kind = FilePanel::Kind::Open;
        panel.canChooseDirectories = true;
        panel.canChooseFiles = false;
        panel.prompt = tr("Choose");
        panel.title = missing->title;
        panel.directory = QDir::homePath();
        panel.parentWindow = m_window;
        const QString folder = panel.run();
        // A null path means that no folder was chosen, which counts as giving up.
        if (folder.isNull() || !m_window)
            return false;
        m_service->setAccountFolder(folder);
    }
    return true;
}

void CloudServiceSyncSetupController::continueWithAccount()
{
    if (m_setupType == SetupType::LinkOpenWallet)
        showCloudServiceSetupTab(kChooseWalletPage);
    else
        m_walletFetch->showCloudWallets();
}

void CloudServiceSyncSetupController::pressedChooseWalletNextButton()
{
    // Choosing a cloud wallet leaves the open one out of it, so the check for an existing link
    // applies only below.
    if (!m_window->chooseWallet->syncsOpenWallet()) {
        m_walletFetch->showCloudWallets();
        return;
    }
    // A wallet that already has a cloud link stops here: the page stays up and nothing is saved.
    if (const std::optional<WalletTargetLink> link =
            getCloudWalletTargetLinkSyncingWithWallet(*m_syncSetup, m_walletPath)) {
        const QString targetName = link->target->name();
        showAlert(tr("Already Syncing With Cloud"),
                  tr("The wallet, %1, is already set up to sync with %2.\r\n\r\nA wallet can only sync with one Cloud "
                     "Sync account.  If you'd like to sync it with a different Cloud Sync account then use the Sync "
                     "Manager to first turn off syncing with %3.")
                      .arg(QFileInfo(m_walletPath).fileName(), targetName, targetName),
                  tr("OK"));
        return;
    }
    selectedTargetIsKnownOrNamed();
}

void CloudServiceSyncSetupController::selectedTargetIsKnownOrNamed()
{
    // A target the set-up already knows has its name, so the name page is skipped. No account at
    // all also leads to that page.
    const std::shared_ptr<Target>& account = m_accountFlow->account();
    if (account && m_syncSetup->targetQuickList().doesExistTarget(*account))
        m_firstSyncFlow->saveSetupAndBeginSync(m_walletPath);
    else
        showCloudServiceSetupTab(kLocationNamePage);
}

void CloudServiceSyncSetupController::showCloudServiceSetupTab(int32_t page)
{
    // A request for the page already shown is dropped, so m_previousTab cannot come to equal the
    // current page. The range test relies on the welcome page having the lowest number and the
    // complete page the highest.
    if (page == m_currentTab || page < kWelcomePage || page > kCompletePage || !m_window)
        return;
    m_previousTab = m_currentTab;
    m_currentTab = page;
    // Prepared before it is shown, so the page does not appear with its earlier contents.
    preparePage(page);
    m_window->showPage(page);
}

void CloudServiceSyncSetupController::preparePage(int32_t page)
{
    CloudServiceSyncSetupWindow& window = *m_window;
    // Both are set on every page change, so that leaving the waiting or syncing page also stops
    // it.
    window.waiting->setRunning(page == kWaitingPage);
    window.syncing->setRunning(page == kSyncingPage);
    const std::optional<WalletTargetLink>& completed = m_firstSyncFlow->completedSetupLink();
    switch (page) {
    case kCloudAccountsPage: window.accounts->prepare(); break;
    case kChooseWalletPage: window.chooseWallet->prepare(m_walletPath); break;
    case kLocationNamePage: window.locationName->prepare(m_accountFlow->displayName()); break;
    case kPasswordPage: window.password->prepare(); break;
    case kCompletePage:
        // With no completed link, or one without a target, the page gets null strings instead of a
        // dereferenced null.
        window.complete->showLink(completed ? completed->walletPath : QString(),
                                  completed && completed->target ? completed->target->name() : QString(),
                                  m_firstSyncFlow->firstSyncFailed());
        break;
    default: break;
    }
}

void CloudServiceSyncSetupController::returnToPreviousTab()
{
    // Only one step is remembered. Going from page A to B and back makes B the previous page, so a
    // second return leads to B again. On the first page shown there is no previous one, and the
    // wizard ends.
    if (m_previousTab == kNoPage)
        cancelSetup();
    else
        showCloudServiceSetupTab(m_previousTab);
}

void CloudServiceSyncSetupController::dropServiceConnection()
{
    // Bumped before the drop, so an answer set off by the drop itself already counts as too late.
    ++m_generation;
    m_service->dropConnection();
}

void CloudServiceSyncSetupController::cancelSetup()
{
    // With no window there is no sheet to end, and finished() is not emitted.
    if (!m_window)
        return;
    m_window->syncing->setRunning(false);
    m_window->waiting->setRunning(false);
    m_walletFetch->forget();
    m_window->endSheet(1);
    m_window->hide();
    // Emitted last, when the pages have stopped and the sheet is hidden, so a listener finds the
    // wizard at rest.
    emit finished();
}

int CloudServiceSyncSetupController::showAlert(const QString& title, const QString& message,
                                               const QString& defaultButton, const QString& secondButton)
{
    Alert alert = Alert::alertWithTitle(title, message, defaultButton, secondButton);
    alert.parentWindow = m_window;
    return alert.runModal();
}

ErrorObject CloudServiceSyncSetupController::willPresentError(const ErrorObject& error)
{
    // The transport's "not connected", "cannot find host" and "network unreachable".
    static const QString transportDomain = QStringLiteral("NSURLErrorDomain");
    // The domain is tested along with the code: -1009 in this domain is replaced, while -1009 in
    // another, or -1001 in this one, is returned unchanged.
    if (error.domain() == transportDomain && (error.code() == -1009 || error.code() == -1003 || error.code() == -1004))
        return KestrinError::errorWithCode(3);
    return error;
}

void CloudServiceSyncSetupController::presentError(const ErrorObject& error)
{
    Alert::presentError(willPresentError(error), m_window);
}

bool CloudServiceSyncSetupController::changeTargetLinkWalletPath(const std::shared_ptr<Target>& target,
                                                                 const QString& currentWalletPath,
                                                                 const QString& newWalletPath)
{
    // The three-argument arg() fills all places in one pass, so a path that itself contains "%2"
    // is not filled in again. The translation context is not the class name, so tr() would look in
    // the wrong place.
    const QString question =
        QCoreApplication::translate("CloudServiceSyncSetup", "The device %1 is already setup to synchronize with "
                                                             "%2.\n\nAre you sure you want to change it to "
                                                             "synchronize with %3?")
            .arg(target ? target->userFriendlyName() : QString(), currentWalletPath, newWalletPath);
    // Only the answer 1000, taken as Yes, allows the move; any other answer keeps the link where
    // it is.
    return showAlert(question, QString(), QCoreApplication::translate("CloudServiceSyncSetup", "Yes"),
                     QCoreApplication::translate("CloudServiceSyncSetup", "No")) == 1000;
}

std::optional<std::wstring> CloudServiceSyncSetupController::promptForPassword(const std::wstring&,
                                                                               bool lastPasswordWrong)
{
    // Not changed while the run goes on.
    const QString& password = m_walletFetch->passwordForSync();
    // The one password known is not offered again after it failed, since the run would only get
    // the same answer. A null password means none is known; an empty one that is not null is still
    // handed over.
    if (lastPasswordWrong || password.isNull())
        return std::nullopt;
    return password.toStdWString();
}
