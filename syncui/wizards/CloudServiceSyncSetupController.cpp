// The wizard's window and pages: opening, switching pages, ending, presenting errors.
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "appkit/Alert.h"
#include "appkit/KestrinError.h"
#include "base/QtStrings.h"
#include "sync/CloudTarget.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"
#include "syncui/run/SyncRunner.h"
#include "ui_CloudServiceSyncSetup.h"

#include <QFileInfo>
#include <QStandardItemModel>

namespace {

const QString nibName = QStringLiteral("CloudServiceSyncSetup");

// The form of the nib, kept by its window.
class CloudServiceSyncSetupWindow : public SetupWizardWindow {
public:
    CloudServiceSyncSetupWindow() { ui.setupUi(this); }
    Ui::CloudServiceSyncSetup ui;
};

void registerCloudServiceSyncSetupNib()
{
    static const bool registered = [] {
        ManagedNibWindowController::registerNib(
            nibName, [](ManagedNibWindowController&) { return QList<QObject*>{new CloudServiceSyncSetupWindow}; });
        return true;
    }();
    (void)registered;
}

void setIndicator(QProgressBar* indicator, bool running) { indicator->setVisible(running); }

} // namespace

CloudServiceSyncSetupController::CloudServiceSyncSetupController(QObject* parent) : ManagedNibWindowController(parent)
{}

CloudServiceSyncSetupController::~CloudServiceSyncSetupController()
{
    // A run still going reaches this object through the delegate: the driver waits for it.
    m_syncRunner.reset();
    wipeString(m_passwordForSync);
}

SetupWizardWindow* CloudServiceSyncSetupController::window() const { return m_window; }

Ui::CloudServiceSyncSetup& CloudServiceSyncSetupController::ui() { return *m_ui; }

void CloudServiceSyncSetupController::showCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                                                  const std::shared_ptr<CloudTarget>& initialTarget,
                                                                  const QString& targetClass, SyncSetup& syncSetup,
                                                                  std::shared_ptr<SyncDeviceFinder> availableTargets)
{
    m_parentWindow = parent;
    m_walletPath = walletPath.isNull() ? QString("") : walletPath;
    m_cloudTargetClass = targetClass;
    m_syncSetup = &syncSetup;
    m_availableTargets = std::move(availableTargets);
    m_setupType = m_walletPath.isEmpty() ? 1 : 0;
    m_completedSetupLink.reset();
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
    registerCloudServiceSyncSetupNib();
    if (!loadNibNamed(nibName))
        return;
    m_window = static_cast<CloudServiceSyncSetupWindow*>(topLevelObjects().last());
    m_ui = &static_cast<CloudServiceSyncSetupWindow*>(m_window.data())->ui;
    m_accountsModel = new QStandardItemModel(m_window);
    m_walletsModel = new QStandardItemModel(m_window);
    ui().cloudAccountsTableView->setModel(m_accountsModel);
    ui().cloudWalletsTableView->setModel(m_walletsModel);
    for (QAbstractItemView* table : {static_cast<QAbstractItemView*>(ui().cloudAccountsTableView),
                                     static_cast<QAbstractItemView*>(ui().cloudWalletsTableView)})
        table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Escape and the close button do what the page's Cancel does (a running first sync is asked to
    // stop rather than left to run behind a closed sheet).
    m_window->closeRequested = [this] {
        if (m_currentTab == kSyncingPage)
            pressedSyncingCancelButton();
        else
            cancelSetup();
    };
    connectButtons();
}

void CloudServiceSyncSetupController::connectButtons()
{
    Ui::CloudServiceSyncSetup& form = ui();
    const auto on = [this](QAbstractButton* button, void (CloudServiceSyncSetupController::*action)()) {
        connect(button, &QAbstractButton::clicked, this, action);
    };
    on(form.cloudLoginButton, &CloudServiceSyncSetupController::addAccount);
    on(form.addCloudAccountButton, &CloudServiceSyncSetupController::addAccount);
    on(form.cloudAccountsNextButton, &CloudServiceSyncSetupController::pressedCloudAccountsNextButton);
    on(form.chooseWalletNextButton, &CloudServiceSyncSetupController::pressedChooseWalletNextButton);
    on(form.cloudWalletsNextButton, &CloudServiceSyncSetupController::pressedCloudWalletsNextButton);
    on(form.passwordNextButton, &CloudServiceSyncSetupController::pressedPasswordNextButton);
    on(form.syncButton, &CloudServiceSyncSetupController::pressedSyncButton);
    on(form.syncingCancelButton, &CloudServiceSyncSetupController::pressedSyncingCancelButton);
    connect(form.passwordBackButton, &QAbstractButton::clicked, this,
            [this] { showCloudServiceSetupTab(kCloudWalletsPage); });
    connect(form.waitingCancelButton, &QAbstractButton::clicked, this, [this] {
        dropServiceConnection();
        cancelSetup();
    });
    for (QAbstractButton* cancel : {form.welcomeCancelButton, form.cloudAccountsCancelButton,
                                    form.chooseWalletCancelButton, form.locationNameCancelButton,
                                    form.cloudWalletsCancelButton, form.passwordCancelButton, form.completeCloseButton})
        on(cancel, &CloudServiceSyncSetupController::cancelSetup);

    const auto hideOnSelection = [this](QAbstractItemView* table, QWidget* warning) {
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, warning,
                [warning] { warning->hide(); });
    };
    hideOnSelection(form.cloudAccountsTableView, form.cloudAccountsWarningTextField);
    hideOnSelection(form.cloudWalletsTableView, form.cloudWalletsWarningTextField);
    connect(form.passwordWalletPasswordTextField, &QLineEdit::textEdited, form.passwordWarningTextField,
            &QWidget::hide);
    connect(form.locationNameTextField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            ui().locationNameErrorTextField->hide();
    });
}

void CloudServiceSyncSetupController::initializeCloudSetupWindow()
{
    const QString service = serviceName();
    Ui::CloudServiceSyncSetup& form = ui();
    m_window->setWindowTitle(tr("%1 Setup").arg(service));
    form.welcomeToServiceAccount->setText(tr("Welcome to %1 Sync!").arg(service));
    form.cloudLoginButton->setText(tr("Logon to %1").arg(service));
    form.chooseWalletChooseCloudWalletButton->setText(tr("Choose a wallet that is on %1.").arg(service));
    form.exampleServiceAccountName->setText(tr("Example: Joe's %1 or your %1 account name.").arg(service));
    form.waitingPromptTextField->setText(tr("Accessing %1...").arg(service));
    if (!m_walletTargetLinksToSync.empty()) {
        synchronize();
        return;
    }
    startSetup();
}

void CloudServiceSyncSetupController::startSetup()
{
    m_cloudTargets = storedAccounts();
    m_accountsModel->clear();
    for (const std::shared_ptr<Target>& target : m_cloudTargets) {
        auto* row = new QStandardItem(target->userFriendlyName());
        row->setEditable(false);
        m_accountsModel->appendRow(row);
    }
    if (m_initialCloudTarget)
        openTarget(m_initialCloudTarget);
    else
        showCloudServiceSetupTab(m_cloudTargets.empty() ? kWelcomePage : kCloudAccountsPage);
}

void CloudServiceSyncSetupController::showCloudServiceSetupTab(int32_t page)
{
    if (page == m_currentTab || page < kWelcomePage || page > kCompletePage || !m_window)
        return;
    m_previousTab = m_currentTab;
    m_currentTab = page;
    applyPageSideEffects(page);
    ui().setupTabView->setCurrentIndex(page);
}

void CloudServiceSyncSetupController::applyPageSideEffects(int32_t page)
{
    Ui::CloudServiceSyncSetup& form = ui();
    setIndicator(form.waitingProgressIndicator, page == kWaitingPage);
    setIndicator(form.syncProgressIndicator, page == kSyncingPage);
    switch (page) {
    case kCloudAccountsPage: form.cloudAccountsWarningTextField->hide(); break;
    case kChooseWalletPage:
        form.chooseWalletOpenWalletTextField->setText(m_walletPath.isEmpty() ? tr("<None>")
                                                                             : QFileInfo(m_walletPath).fileName());
        if (!form.chooseWalletSelectOpenWalletButton->isChecked() &&
            !form.chooseWalletChooseCloudWalletButton->isChecked())
            form.chooseWalletSelectOpenWalletButton->setChecked(true);
        break;
    case kLocationNamePage: {
        QString name = m_targetDisplayName;
        if (!name.contains(serviceName(), Qt::CaseInsensitive))
            name += QStringLiteral(" - %1").arg(serviceName());
        form.locationNameTextField->setText(name);
        form.locationNameErrorTextField->hide();
        break;
    }
    case kPasswordPage:
        form.passwordWarningTextField->hide();
        form.passwordWalletPasswordTextField->clear();
        form.passwordProgressIndicator->hide();
        break;
    case kCompletePage:
        form.completeWalletNameTextField->setText(m_completedSetupLink ? m_completedSetupLink->walletPath : QString());
        form.completeSyncLocationTextField->setText(
            m_completedSetupLink && m_completedSetupLink->target ? m_completedSetupLink->target->name() : QString());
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
    setIndicator(ui().syncProgressIndicator, false);
    setIndicator(ui().waitingProgressIndicator, false);
    m_cloudWallet.reset();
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

QString CloudServiceSyncSetupController::serviceName() const
{
    return CloudServiceCache::serviceNameForClass(m_cloudTargetClass);
}
