/*
 * Runs the security window as a modal wizard on a stack of pages. Buttons arrive as signals wired
 * once at construction, and showPage leads to setUpPage, where the two flows and then the window
 * prepare the page about to be used. Lock options are edited in m_proxy and reach the wallet only
 * on OK. The main page is the resting point: coming back to it refreshes what it shows and drops a
 * pending password change. Once the run ends the document pointer is cleared, and page set-up then
 * does nothing.
 */
#include "app/SecurityManagerController.h"

#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/security/CloudPasswordFlow.h"
#include "app/security/CurrentPasswordPage.h"
#include "app/security/LockOptionsPage.h"
#include "app/security/NewPasswordPage.h"
#include "app/security/ResetCardFlow.h"
#include "app/security/SecurityMainPage.h"
#include "app/security/TouchIDPage.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

// The pages are made without a parent, and addPage hands them to the stack. Both flows must exist
// before the body runs, because their own pages are added between the window's pages, in the order
// of the Page values.
SecurityManagerController::SecurityManagerController(WalletDocument& document, SyncEngineService& syncEngine)
    : m_walletDoc(&document), m_pages(new QStackedWidget(this)), m_mainPage(new SecurityMainPage),
      m_currentPasswordPage(new CurrentPasswordPage(SecurityPasswordOwner::Wallet)),
      m_newPasswordPage(new NewPasswordPage(SecurityPasswordOwner::Wallet)), m_touchIDPage(new TouchIDPage),
      m_lockOptionsPage(new LockOptionsPage), m_cloud(std::make_unique<CloudPasswordFlow>(*this, syncEngine)),
      m_resetCard(std::make_unique<ResetCardFlow>(*this))
{
    setObjectName("securityManagerWindow");
    setWindowTitle(tr("Security Manager"));
    m_pages->setObjectName("pages");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    addPage(Page::Main, m_mainPage);
    addPage(Page::CurrentPassword, m_currentPasswordPage);
    addPage(Page::NewPassword, m_newPasswordPage);
    for (auto [page, widget] : m_cloud->pages())
        addPage(page, widget);
    addPage(Page::TouchID, m_touchIDPage);
    addPage(Page::LockOptions, m_lockOptionsPage);
    for (auto [page, widget] : m_resetCard->pages())
        addPage(page, widget);
    connectPages();
    resize(520, 440);
    // Connected last on purpose: the first page added to an empty stack becomes current and emits
    // currentChanged, which would start page set-up in a half-built window.
    connect(m_pages, &QStackedWidget::currentChanged, this, [this](int index) { setUpPage(Page(index)); });
}

// A run can end on any page, not only on the main one, so a pending password change is dropped
// here as well.
SecurityManagerController::~SecurityManagerController() { m_change.forget(); }

// Pages must be added in the order of the enum. A new Page value without its widget in the same
// place would shift all later pages, and the assertion notices that in debug builds only.
void SecurityManagerController::addPage(Page page, QWidget* widget)
{
    // A page's place in the stack is its number.
    Q_ASSERT(m_pages->count() == int(page));
    m_pages->addWidget(widget);
}

void SecurityManagerController::connectPages()
{
    // Makes a slot that opens one fixed page; the page is captured by value, since the slot runs
    // long after this method has returned.
    auto show = [this](Page page) { return [this, page] { showPage(page); }; };
    using Self = SecurityManagerController;
    connect(m_mainPage, &SecurityMainPage::changePasswordPressed, this, &Self::pressedChangePasswordButton);
    connect(m_mainPage, &SecurityMainPage::changeCloudPasswordPressed, m_cloud.get(),
            &CloudPasswordFlow::changeCloudPasswordOnly);
    connect(m_mainPage, &SecurityMainPage::touchIDPressed, this, &Self::pressedTouchIDButton);
    connect(m_mainPage, &SecurityMainPage::resetCardPressed, m_resetCard.get(), &ResetCardFlow::enter);
    connect(m_mainPage, &SecurityMainPage::lockOptionsPressed, this, show(Page::LockOptions));
    connect(m_mainPage, &SecurityMainPage::donePressed, this, &Self::stopModal);
    connect(m_currentPasswordPage, &CurrentPasswordPage::nextPressed, this, &Self::pressedCurrentPasswordNextButton);
    connect(m_currentPasswordPage, &CurrentPasswordPage::cancelPressed, this, show(Page::Main));
    connect(m_newPasswordPage, &NewPasswordPage::savePressed, this, &Self::pressedNewPasswordSaveButton);
    connect(m_newPasswordPage, &NewPasswordPage::cancelPressed, this, &Self::pressedNewPasswordCancelButton);
    connect(m_touchIDPage, &TouchIDPage::switchClicked, this, &Self::toggledTouchIDSwitch);
    connect(m_touchIDPage, &TouchIDPage::donePressed, this, show(Page::Main));
    connect(m_lockOptionsPage, &LockOptionsPage::okPressed, this, &Self::pressedLockOptionOKButton);
    connect(m_lockOptionsPage, &LockOptionsPage::cancelPressed, this, &Self::pressedLockOptionCancelButton);
    connect(m_lockOptionsPage, &LockOptionsPage::defaultsPressed, this, &Self::pressedLockOptionDefaultsButton);
}

bool SecurityManagerController::showSecurityManagerWindow(WalletDocument& document, Mode mode)
{
    SecurityManagerController window(document, document.services().syncEngine);
    // The Dialog flag has to be given again with the parent, because setting a parent without
    // flags would turn the window into a plain child inside the document's window.
    window.setParent(document.window(), Qt::Dialog);
    window.m_isNoPasswordWallet = document.walletFile().isNoPasswordWallet();
    window.m_walletPasswordAttempts = 0;
    // A wallet without security settings leaves m_proxy null, so each user of the lock options
    // tests it first.
    if (WalletSecurity* security = document.walletFile().security())
        window.m_proxy = std::make_unique<WalletSecurityProxy>(*security);
    // The mode is set before the first page is shown, because setUpPage reads it for the
    // new-password page.
    window.m_mode = mode;
    if (mode == Mode::ChangePassword) {
        window.showPage(Page::NewPassword);
    } else if (mode == Mode::ManageResetCard) {
        window.m_resetCard->enter();
    } else {
        window.showPage(Page::Main);
        window.setUpMainPage();
    }
    const bool stopped = AppSeams::modalRunner().runModal(window);
    // From here document() returns null, which is how a late cloud answer can tell that the run is
    // over.
    window.m_walletDoc = nullptr;
    return stopped;
}

WalletDocument* SecurityManagerController::document() const { return m_walletDoc.data(); }

// Needs a document: code that may run after the end of the run has to test document() before
// calling this.
WalletDatabaseFile& SecurityManagerController::wallet() const { return m_walletDoc->walletFile(); }

SecurityManagerController::Page SecurityManagerController::currentPage() const { return Page(m_pages->currentIndex()); }

// Setting the index that is already current emits nothing, so that case prepares the page
// directly; otherwise currentChanged does it. The stack starts on Main, for example, so a first
// showPage(Page::Main) takes the direct way.
void SecurityManagerController::showPage(Page page)
{
    if (m_pages->currentIndex() == int(page))
        setUpPage(page);
    else
        m_pages->setCurrentIndex(int(page));
}

// Escape and the close button both arrive here and count as a normal stop, so the run reports
// Accepted; only abortModal reports Rejected.
void SecurityManagerController::reject() { stopModal(); }
void SecurityManagerController::stopModal() { QDialog::done(Accepted); }
void SecurityManagerController::abortModal() { QDialog::done(Rejected); }

void SecurityManagerController::paintEvent(QPaintEvent* event)
{
    // Light palettes get the blue pattern, dark ones the standard window colour; decided at
    // every paint, so a palette change is followed at once.
    if (palette().color(QPalette::Window).lightnessF() >= 0.5) {
        // Loaded at the first light paint and then kept for all later ones, so repainting does not
        // read the resource again.
        static const QPixmap pattern(":/app/BlueBackground.png");
        QPainter(this).fillRect(rect(), QBrush(pattern));
    }
    QDialog::paintEvent(event);
}

void SecurityManagerController::setUpPage(Page page)
{
    // Page changes can still come after the document has gone, and the set-up below would reach
    // the wallet through it.
    if (!m_walletDoc)
        return;
    m_cloud->setUpPage(page);
    m_resetCard->setUpPage(page);
    switch (page) {
    case Page::Main: setUpMainPage(); break;
    case Page::CurrentPassword:
        m_currentPasswordPage->setUp(wallet().passwordHint());
        m_currentPasswordPage->focusPassword();
        break;
    case Page::NewPassword:
        m_newPasswordPage->setUp();
        // When the window was opened just to change the password, the choice of having none is not
        // offered.
        m_newPasswordPage->setNoPasswordOffered(m_mode != Mode::ChangePassword);
        m_newPasswordPage->focusPassword();
        break;
    case Page::TouchID: m_touchIDPage->setUp(m_touchIDOn); break;
    case Page::LockOptions:
        // Loading at each entry replaces whatever was typed on an earlier visit with the values in
        // m_proxy.
        if (m_proxy)
            m_lockOptionsPage->load(*m_proxy);
        break;
    default: break;
    }
}

// Touch ID and the cloud link are looked up again at each visit, as other pages may have changed
// them; m_touchIDOn also feeds the Touch ID page. The main page gets no value at all where
// biometrics are unavailable, which differs from false, available but switched off.
void SecurityManagerController::setUpMainPage()
{
    const bool hasCloudWallet = m_cloud->findCloudLink();
    m_touchIDOn = m_bioAuth.isCredentialsSavedWithWalletPath(wallet().filePath());
    m_mainPage->setUp(m_isNoPasswordWallet, hasCloudWallet,
                      m_bioAuth.isBioAuthAvailable() ? std::optional<bool>(m_touchIDOn) : std::nullopt);
    m_lockOptionsPage->hideErrors();
    // Whatever still needs the pending password or the cloud flow's state must be done before the
    // main page is shown, because both are forgotten here.
    m_change.forget();
    m_cloud->forget();
}

// The shared document controller shows the error when there is one; otherwise the window raises an
// alert of its own. Both are tied to this window, which is the modal one.
void SecurityManagerController::presentError(const ErrorObject& error)
{
    if (auto* controller = WalletDocumentController::shared()) {
        controller->presentError(error, this);
        return;
    }
    Alert alert = Alert::alertWithTitle(error.localizedDescription(), QString(), tr("OK"), QString());
    alert.parentWindow = this;
    alert.runModal();
}

void SecurityManagerController::showAlert(const QString& title, const QString& message)
{
    Alert alert = Alert::alertWithTitle(title, message, tr("OK"), QString());
    alert.parentWindow = this;
    alert.runModal();
}

void SecurityManagerController::pressedLockOptionOKButton()
{
    WalletSecurity* security = wallet().security();
    // The page's values go into m_proxy first and from there to the wallet; if the page refuses
    // them, it stays open and the wallet is untouched.
    if (!m_proxy || !security || !m_lockOptionsPage->store(*m_proxy))
        return;
    m_proxy->transferProxyToWalletSecurity(*security);
    showPage(Page::Main);
}

void SecurityManagerController::pressedLockOptionCancelButton()
{
    // The proxy is rebuilt from the wallet, because Defaults changes it at once; without this the
    // abandoned defaults would show at the next visit.
    if (WalletSecurity* security = wallet().security())
        m_proxy = std::make_unique<WalletSecurityProxy>(*security);
    showPage(Page::Main);
}

void SecurityManagerController::pressedLockOptionDefaultsButton()
{
    // A wallet without a password has no locks to reset.
    if (m_isNoPasswordWallet || !m_proxy)
        return;
    // Only the proxy and the page change here; the wallet gets the defaults when OK is pressed.
    m_proxy->setProxyToDefaults();
    m_lockOptionsPage->load(*m_proxy);
}
