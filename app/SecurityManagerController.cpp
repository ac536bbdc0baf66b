#include "app/SecurityManagerController.h"

#include "app/BiometricWarningController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/PassCache.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"
#include "walletmodel/WalletTreeModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

#include <cstdio>

SecurityManagerController::SecurityManagerController(WalletDocument& document) : m_walletDoc(&document)
{
    setObjectName("securityManagerWindow");
    setWindowTitle(tr("Security Manager"));
    buildPages();
    resize(520, 440);
    connect(m_pages, &QStackedWidget::currentChanged, this, [this](int index) { setUpPage(Page(index)); });
}

SecurityManagerController::~SecurityManagerController()
{
    m_currentPassword.fill(QChar(0));
    // The outline goes before the wallet file it shows.
    delete m_categoryOutline;
    delete m_categoryTree;
    if (m_updatedPassword)
        m_updatedPassword->fill(QChar(0));
    if (m_cloudWallet)
        m_cloudWallet->cancel();
}

bool SecurityManagerController::showSecurityManagerWindow(WalletDocument& document, Mode mode)
{
    SecurityManagerController window(document);
    window.setParent(document.window(), Qt::Dialog);
    window.m_isNoPasswordWallet = document.walletFile().isNoPasswordWallet();
    window.m_walletPasswordAttempts = 0;
    if (WalletSecurity* security = document.walletFile().security())
        window.m_proxy = std::make_unique<WalletSecurityProxy>(*security);
    window.m_changePasswordMode = mode == Mode::ChangePassword;
    window.m_manageEPRMode = mode == Mode::ManageResetCard;
    if (window.m_changePasswordMode) {
        window.showPage(Page::NewPassword);
    } else if (window.m_manageEPRMode) {
        window.enterResetCardPages();
    } else {
        window.showPage(Page::Main);
        window.setUpMainPage();
    }
    const bool stopped = AppSeams::modalRunner().runModal(window);
    window.m_walletDoc = nullptr;
    return stopped;
}

WalletDatabaseFile& SecurityManagerController::wallet() const { return m_walletDoc->walletFile(); }

SecurityManagerController::Page SecurityManagerController::currentPage() const { return Page(m_pages->currentIndex()); }

void SecurityManagerController::showPage(Page page)
{
    if (m_pages->currentIndex() == int(page))
        setUpPage(page);
    else
        m_pages->setCurrentIndex(int(page));
}

void SecurityManagerController::reject() { stopModal(); }
void SecurityManagerController::stopModal() { QDialog::done(Accepted); }
void SecurityManagerController::abortModal() { QDialog::done(Rejected); }

void SecurityManagerController::paintEvent(QPaintEvent* event)
{
    // Light palettes get the blue pattern, dark ones the standard window colour; decided at
    // every paint, so a palette change is followed at once.
    if (palette().color(QPalette::Window).lightnessF() >= 0.5) {
        static const QPixmap pattern(":/app/BlueBackground.png");
        QPainter(this).fillRect(rect(), QBrush(pattern));
    }
    QDialog::paintEvent(event);
}

void SecurityManagerController::setUpPage(Page page)
{
    if (!m_walletDoc)
        return;
    if (page != Page::WaitingForCloud)
        m_activityIndicator->setRange(0, 1);
    switch (page) {
    case Page::Main: setUpMainPage(); break;
    case Page::CurrentPassword: {
        m_currentPasswordField->clear();
        m_currentPasswordError->hide();
        const QString hint = wallet().passwordHint();
        m_currentHintLabel->setText(hint);
        m_currentHintLabel->hide();
        m_currentHintBox->setVisible(!hint.isEmpty());
        m_currentPasswordField->setFocus();
        break;
    }
    case Page::NewPassword:
        setUpNewPasswordFields(*m_newFields);
        m_newFields->noPassword->setVisible(!m_changePasswordMode);
        m_newFields->password->setFocus();
        break;
    case Page::CloudWalletPassword:
        m_cloudPasswordPrompt->setText(
            tr("This wallet is set up to sync with your matching cloud wallet on %1. The passwords need to match "
               "for sync to be successful.")
                .arg(m_cloudLink ? m_cloudLink->serviceName : QString()));
        break;
    case Page::WaitingForCloud: m_activityIndicator->setRange(0, 0); break;
    case Page::PasswordMismatch:
        m_mismatchLabel->setText(
            tr("This wallet is set up to sync with your matching cloud wallet on %1 but you're changing the local "
               "wallet password to one that doesn't match your cloud wallet password. The passwords need to match "
               "for sync to be successful.")
                .arg(m_cloudLink ? m_cloudLink->serviceName : QString()));
        break;
    case Page::CurrentCloudPassword:
        m_currentCloudPasswordField->clear();
        m_currentCloudPasswordError->hide();
        m_currentCloudHintLabel->setText(m_currentCloudPasswordHint);
        m_currentCloudHintLabel->hide();
        m_currentCloudHintBox->setVisible(!m_currentCloudPasswordHint.isEmpty());
        m_currentCloudNextButton->setEnabled(true);
        m_validatingBox->hide();
        break;
    case Page::NewCloudPassword: setUpNewPasswordFields(*m_newCloudFields); break;
    case Page::TouchID:
        m_touchIDSwitch->setChecked(m_touchIDOn);
        m_touchIDStatus->setText(m_touchIDOn ? tr("Touch ID is enabled for this wallet")
                                             : tr("Touch ID is not enabled for this wallet"));
        break;
    case Page::LockOptions: loadLockOptions(); break;
    default: setUpResetCardPage(page); break;
    }
}

void SecurityManagerController::setUpMainPage()
{
    m_hasPasswordBox->setVisible(!m_isNoPasswordWallet);
    m_noPasswordBox->setVisible(m_isNoPasswordWallet);
    m_cloudPasswordBox->setVisible(findCloudLink());
    const QString path = wallet().filePath();
    m_touchIDOn = m_bioAuth.isCredentialsSavedWithWalletPath(path);
    if (!m_bioAuth.isBioAuthAvailable()) {
        m_touchIDButton->hide();
    } else {
        m_touchIDButton->show();
        m_touchIDButton->setText(m_touchIDOn ? tr("Touch ID: On") : tr("Touch ID: Off"));
    }
    m_inactivityError->hide();
    m_retryCountError->hide();
    m_lockDurationError->hide();
    m_lockOptionsSubtitle->setText(m_isNoPasswordWallet
                                       ? tr("Enable lock options by setting a password for this wallet.")
                                       : tr("Use lock options to better protect your wallet."));
    m_currentPassword.fill(QChar(0));
    m_currentPassword.clear();
    m_updatedPassword.reset();
    m_updatedHint.clear();
    m_cloudLink.reset();
    m_cloudWallet.reset();
}

void SecurityManagerController::setUpNewPasswordFields(PasswordFields& fields)
{
    for (QLineEdit* field : {fields.password, fields.confirm, fields.hint}) {
        field->clear();
        field->setEnabled(true);
    }
    fields.passwordError->hide();
    fields.confirmError->hide();
    fields.noPassword->setChecked(false);
    fields.noPasswordWarning->hide();
}

void SecurityManagerController::toggledNoPassword(PasswordFields& fields, bool noPassword)
{
    for (QLineEdit* field : {fields.password, fields.confirm, fields.hint}) {
        if (noPassword)
            field->clear();
        field->setEnabled(!noPassword);
    }
    if (noPassword) {
        fields.passwordError->hide();
        fields.confirmError->hide();
    }
    fields.noPasswordWarning->setVisible(noPassword);
}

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

void SecurityManagerController::pressedChangePasswordButton()
{
    if (m_isNoPasswordWallet) {
        showPage(Page::NewPassword);
        return;
    }
    if (m_touchIDOn) {
        const QString path = wallet().filePath();
        m_offerTouchIDAgain = true;
        ErrorObject error;
        QString stored = m_bioAuth.readCredentialsWithWalletPath(path, &error);
        if (error.code() != 0) {
            std::fprintf(stderr, "Reading credentials: %s\n", qPrintable(error.localizedDescription()));
        } else if (!stored.isNull()) {
            if (wallet().providePassword(stored)) {
                m_currentPassword = stored;
                stored.fill(QChar(0));
                showPage(Page::NewPassword);
                return;
            }
            stored.fill(QChar(0));
            m_bioAuth.deleteCredentialsWithWalletPath(path, nullptr);
            m_touchIDOn = false;
            showAlert(tr("Invalid credentials saved in keychain."),
                      tr("Entry in keychain deleted. Please use your password, and re-enable Touch ID for your "
                         "wallet if desired."));
        }
    }
    showPage(Page::CurrentPassword);
}

void SecurityManagerController::pressedCurrentPasswordNextButton()
{
    const QString password = m_currentPasswordField->text();
    if (password.isEmpty()) {
        m_currentPasswordError->setText(tr("Password cannot be empty."));
        m_currentPasswordError->show();
        return;
    }
    if (wallet().providePassword(password)) {
        m_currentPassword = password;
        m_currentPasswordField->clear();
        showPage(Page::NewPassword);
        return;
    }
    ++m_walletPasswordAttempts;
    WalletSecurity* security = wallet().security();
    if (security && security->lockWallet() && m_walletPasswordAttempts >= uint32_t(security->retryCount())) {
        security->lockWalletNow();
        m_currentPasswordField->clear();
        showAlert(tr("Too Many Attempts"), tr("You have exceeded the maximum number of password attempts allowed. "
                                              "This wallet will now be locked to prevent further password attempts."));
        abortModal();
        return;
    }
    m_currentPasswordError->setText(tr("This is not the correct password. Please try again."));
    m_currentPasswordError->show();
    m_currentPasswordField->selectAll();
}

bool SecurityManagerController::takeNewPassword(PasswordFields& fields)
{
    if (fields.noPassword->isChecked()) {
        m_updatedPassword.reset();
        m_updatedHint.clear();
        return true;
    }
    const QString password = fields.password->text();
    const QString confirm = fields.confirm->text();
    auto refuse = [](QLabel* error, const QString& text, QLineEdit* field) {
        error->setText(text);
        error->show();
        field->setFocus();
        return false;
    };
    if (password.isEmpty())
        return refuse(fields.passwordError, tr("Password cannot be empty."), fields.password);
    if (confirm.isEmpty())
        return refuse(fields.confirmError, tr("Password confirmation cannot be empty."), fields.confirm);
    if (password != confirm)
        return refuse(fields.confirmError, tr("The password and confirmation do not match. Please enter these again."),
                      fields.confirm);
    m_updatedPassword = password;
    m_updatedHint = fields.hint->text();
    for (QLineEdit* field : {fields.password, fields.confirm})
        field->clear();
    return true;
}

void SecurityManagerController::pressedNewPasswordSaveButton()
{
    if (!takeNewPassword(*m_newFields))
        return;
    if (!m_changePasswordMode && findCloudLink()) {
        checkForMatchingCloudWallet();
        return;
    }
    saveLocally();
}

void SecurityManagerController::pressedNewPasswordCancelButton()
{
    if (m_changePasswordMode)
        abortModal();
    else
        showPage(Page::Main);
}

void SecurityManagerController::saveLocally()
{
    const bool showResetCard = savePasswordLocally();
    if (m_changePasswordMode) {
        stopModal();
    } else if (showResetCard) {
        enterResetCardPages();
    } else if (m_offerTouchIDAgain && !m_isNoPasswordWallet) {
        m_offerTouchIDAgain = false;
        showPage(Page::TouchID);
    } else {
        showPage(Page::Main);
    }
}

bool SecurityManagerController::savePasswordLocally()
{
    WalletDocument& document = *m_walletDoc;
    if (m_updatedPassword) {
        document.setPassword(*m_updatedPassword);
        document.setPasswordHint(m_updatedHint);
        PassCache::appCache().addPassword(*m_updatedPassword, document.fileURL());
    } else {
        document.setNoPassword();
        wallet().setWarnOnNoPassword(true);
        PassCache::appCache().removePasswordForUrl(document.fileURL());
    }
    if (m_touchIDOn) {
        m_bioAuth.deleteCredentialsWithWalletPath(wallet().filePath(), nullptr);
        m_touchIDOn = false;
    }
    m_isNoPasswordWallet = wallet().isNoPasswordWallet();
    return offerRemadeResetCard();
}

void SecurityManagerController::pressedTouchIDButton()
{
    ErrorObject error;
    if (m_bioAuth.canBioAuthBeUsedWithError(&error))
        showPage(Page::TouchID);
    else
        presentError(error);
}

void SecurityManagerController::toggledTouchIDSwitch()
{
    const QString path = wallet().filePath();
    ErrorObject error;
    if (m_touchIDOn) {
        if (!m_bioAuth.deleteCredentialsWithWalletPath(path, &error) && error.code() != 0)
            presentError(error);
        m_touchIDOn = false;
    } else if (m_bioAuth.canBioAuthBeUsedWithError(&error)) {
        m_bioAuth.deleteCredentialsWithWalletPath(path, nullptr);
        QString password = PassCache::appCache().passwordForWallet(m_walletDoc->fileURL());
        const bool added = m_bioAuth.addCredentialsWithPassword(password, path, &error);
        password.fill(QChar(0));
        if (added) {
            m_touchIDOn = true;
            BiometricWarningController::showBiometricWarningWindow(this);
        } else {
            presentError(error);
        }
    } else {
        presentError(error);
    }
    setUpPage(Page::TouchID);
}
