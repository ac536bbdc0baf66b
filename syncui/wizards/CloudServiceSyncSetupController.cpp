// The wizard's window and pages: opening, switching pages, ending, presenting errors.
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "appkit/Alert.h"
#include "appkit/KestrinError.h"
#include "base/QtStrings.h"
#include "sync/CloudTarget.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "syncui/wizards/CloudAccountFlow.h"
#include "syncui/wizards/CloudFirstSyncFlow.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudWalletFetchFlow.h"
#include "syncui/wizards/cloudpages/CloudAccountsPage.h"
#include "syncui/wizards/cloudpages/CloudChooseWalletPage.h"
#include "syncui/wizards/cloudpages/CloudCompletePage.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"
#include "syncui/wizards/cloudpages/CloudPasswordPage.h"
#include "syncui/wizards/cloudpages/CloudSyncingPage.h"
#include "syncui/wizards/cloudpages/CloudWaitingPage.h"
#include "syncui/wizards/cloudpages/CloudWalletsPage.h"
#include "syncui/wizards/cloudpages/CloudWelcomePage.h"

CloudServiceSyncSetupController::CloudServiceSyncSetupController(OpenWallets& wallets,
                                                                 const SyncLocationKinds& locations, QObject* parent)
    : ManagedNibWindowController(parent), m_openWallets(wallets), m_locations(locations),
      m_service(locations.cloudDriveCaches), m_accountFlow(std::make_unique<CloudAccountFlow>(*this)),
      m_walletFetch(std::make_unique<CloudWalletFetchFlow>(*this)),
      m_firstSyncFlow(std::make_unique<CloudFirstSyncFlow>(*this))
{}

CloudServiceSyncSetupController::~CloudServiceSyncSetupController()
{
    // A run still going reaches this object for the password: the flow waits for it.
    m_firstSyncFlow.reset();
    wipeString(m_state.passwordForSync);
}

SetupWizardWindow* CloudServiceSyncSetupController::window() const { return m_window; }

CloudServiceSyncSetupWindow* CloudServiceSyncSetupController::pages() const { return m_window; }

std::function<bool()> CloudServiceSyncSetupController::stillWaiting()
{
    return [self = QPointer<CloudServiceSyncSetupController>(this), generation = m_generation] {
        return self && self->m_generation == generation && !self->m_window.isNull();
    };
}

void CloudServiceSyncSetupController::showCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                                                  const std::shared_ptr<CloudTarget>& initialTarget,
                                                                  Sync::SyncLocationKind kind, SyncSetup& syncSetup,
                                                                  std::shared_ptr<SyncDeviceFinder> availableTargets)
{
    m_parentWindow = parent;
    m_state.walletPath = walletPath.isNull() ? QString("") : walletPath;
    m_kind = kind;
    m_service.setDrive(cloudDriveOfKind(kind));
    m_state.syncSetup = &syncSetup;
    m_availableTargets = std::move(availableTargets);
    m_state.setupType = m_state.walletPath.isEmpty() ? 1 : 0;
    m_state.completedSetupLink.reset();
    if (!m_window)
        makeWindow();
    if (!m_window)
        return;
    m_window->setParent(parent, m_window->windowFlags() | Qt::Sheet | Qt::Dialog);
    m_currentTab = kNoPage;
    m_previousTab = kNoPage;
    m_initialCloudTarget = initialTarget;
    m_window->open();
    initializeCloudSetupWindow();
}

void CloudServiceSyncSetupController::makeWindow()
{
    if (!loadNib([](ManagedNibWindowController&) { return QList<QObject*>{new CloudServiceSyncSetupWindow}; }))
        return;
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
        dropServiceConnection();
        cancelSetup();
    });
    connect(window.welcome, &CloudWelcomePage::cancelClicked, this, &Self::cancelSetup);
    connect(window.accounts, &CloudAccountsPage::cancelClicked, this, &Self::cancelSetup);
    connect(window.chooseWallet, &CloudChooseWalletPage::cancelClicked, this, &Self::cancelSetup);
    connect(window.locationName, &CloudLocationNamePage::cancelClicked, this, &Self::cancelSetup);
    connect(window.cloudWallets, &CloudWalletsPage::cancelClicked, this, &Self::cancelSetup);
    connect(window.password, &CloudPasswordPage::cancelClicked, this, &Self::cancelSetup);
    connect(window.complete, &CloudCompletePage::closeClicked, this, &Self::cancelSetup);
    m_accountFlow->connectPages(window);
    m_walletFetch->connectPages(window);
    m_firstSyncFlow->connectPages(window);
}

void CloudServiceSyncSetupController::initializeCloudSetupWindow()
{
    m_window->setServiceName(serviceName());
    if (m_firstSyncFlow->hasLinksToSync()) {
        m_firstSyncFlow->synchronize();
        return;
    }
    startSetup();
}

void CloudServiceSyncSetupController::startSetup()
{
    std::vector<std::shared_ptr<Target>> accounts = storedAccounts();
    const bool noAccount = accounts.empty();
    m_window->accounts->setAccounts(std::move(accounts));
    if (m_initialCloudTarget)
        openTarget(m_initialCloudTarget);
    else
        showCloudServiceSetupTab(noAccount ? kWelcomePage : kCloudAccountsPage);
}

void CloudServiceSyncSetupController::showCloudServiceSetupTab(int32_t page)
{
    if (page == m_currentTab || page < kWelcomePage || page > kCompletePage || !m_window)
        return;
    m_previousTab = m_currentTab;
    m_currentTab = page;
    preparePage(page);
    m_window->showPage(page);
}

void CloudServiceSyncSetupController::preparePage(int32_t page)
{
    CloudServiceSyncSetupWindow& window = *m_window;
    window.waiting->setRunning(page == kWaitingPage);
    window.syncing->setRunning(page == kSyncingPage);
    switch (page) {
    case kCloudAccountsPage: window.accounts->prepare(); break;
    case kChooseWalletPage: window.chooseWallet->prepare(m_state.walletPath); break;
    case kLocationNamePage: window.locationName->prepare(m_state.targetDisplayName); break;
    case kPasswordPage: window.password->prepare(); break;
    case kCompletePage:
        window.complete->showLink(m_state.completedSetupLink ? m_state.completedSetupLink->walletPath : QString(),
                                  m_state.completedSetupLink && m_state.completedSetupLink->target
                                      ? m_state.completedSetupLink->target->name()
                                      : QString());
        break;
    default: break;
    }
}

void CloudServiceSyncSetupController::returnToPreviousTab()
{
    if (m_previousTab == kNoPage)
        cancelSetup();
    else
        showCloudServiceSetupTab(m_previousTab);
}

void CloudServiceSyncSetupController::cancelSetup()
{
    if (!m_window)
        return;
    m_window->syncing->setRunning(false);
    m_window->waiting->setRunning(false);
    m_walletFetch->forget();
    m_window->endSheet(1);
    m_window->hide();
    emit finished();
}

int CloudServiceSyncSetupController::showAlert(const QString& title, const QString& message,
                                               const QString& defaultButton, const QString& secondButton)
{
    Alert alert = Alert::alertWithTitle(title, message, defaultButton, secondButton);
    alert.parentWindow = m_window;
    return alert.runModal();
}

void CloudServiceSyncSetupController::cancelSetupWithError(const Error& error)
{
    if (error)
        presentError(*error);
    cancelSetup();
}

ErrorObject CloudServiceSyncSetupController::willPresentError(const ErrorObject& error)
{
    // The transport's "not connected", "cannot find host" and "network unreachable".
    static const QString transportDomain = QStringLiteral("NSURLErrorDomain");
    if (error.domain() == transportDomain && (error.code() == -1009 || error.code() == -1003 || error.code() == -1004))
        return KestrinError::errorWithCode(3);
    return error;
}

void CloudServiceSyncSetupController::presentError(const ErrorObject& error)
{
    Alert::presentError(willPresentError(error), m_window);
}

QString CloudServiceSyncSetupController::serviceName() const { return m_service.serviceName(); }
