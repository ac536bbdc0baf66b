/*
 * Gets a wallet opened with its password, first from the biometric store and, if that does not
 * succeed, from a modal dialog. Both ways end in the wallet file's providePassword, and a password
 * it accepts is also put in the password cache under the document's URL. The dialog counts wrong
 * passwords and can lock the wallet; a right password accepts it, Cancel or a lockout rejects it,
 * and promptForPassword returns that outcome. The hint, its toggle and the reset link sit in
 * collapsible boxes that have the dialog as their animation delegate.
 */
#include "app/EnterPasswordController.h"

#include "app/PasswordBioAuthController.h"
#include "app/PasswordResetViewController.h"
#include "app/WalletDocument.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/PassCache.h"
#include "walletmodel/WalletSecurity.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EnterPasswordController", text); }

constexpr int kWidth = 420;
constexpr int kMargin = 20;
constexpr int kLineHeight = 26;

} // namespace

EnterPasswordDialog::EnterPasswordDialog(WalletDocument& document) : m_document(document)
{
    setObjectName("enterPasswordWindow");
    setWindowTitle(tr("Enter Password"));
    // Laid out by hand: the collapsible boxes move the views below them.
    const int contentWidth = kWidth - 2 * kMargin;
    // The top edge of the next row, advanced by hand after each one: the prompt is at 20, the
    // password field at 50, the error at 80, the hint toggle at 106, the hint at 136, the reset
    // link at 196 and the buttons at 226, which makes the dialog 276 high with everything
    // expanded.
    int y = kMargin;
    auto* prompt =
        new QLabel(tr("Enter the password for the wallet \u201c%1\u201d:").arg(document.documentName()), this);
    prompt->setObjectName("promptLabel");
    prompt->setGeometry(kMargin, y, contentWidth, kLineHeight);
    y += kLineHeight + 4;
    m_password = new QLineEdit(this);
    m_password->setObjectName("passwordField");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(kMargin, y, contentWidth, kLineHeight);
    y += kLineHeight + 4;
    m_error = new QLabel(this);
    m_error->setObjectName("errorLabel");
    m_error->setStyleSheet("color: #b00020");
    m_error->setGeometry(kMargin, y, contentWidth, kLineHeight);
    // Its row stays reserved while hidden, so showing an error moves nothing.
    m_error->hide();
    y += kLineHeight;
    m_toggleHintBox = new CollapsibleBox(this);
    m_toggleHintBox->setObjectName("toggleHintBox");
    m_toggleHintBox->setGeometry(kMargin, y, contentWidth, kLineHeight);
    // Each box is given its full laid-out size here, before the end of the constructor collapses
    // those not needed.
    m_toggleHintBox->setOtherFrameSize(m_toggleHintBox->size());
    m_toggleHintBox->setAnimationDelegate(this);
    m_toggleHintButton = new QPushButton(tr("Show Hint"), m_toggleHintBox);
    m_toggleHintButton->setObjectName("toggleHintButton");
    m_toggleHintButton->setFlat(true);
    m_toggleHintButton->setStyleSheet("text-align: left; color: palette(link)");
    m_toggleHintButton->setGeometry(0, 0, 120, kLineHeight);
    y += kLineHeight + 4;
    m_hintBox = new CollapsibleBox(this);
    m_hintBox->setObjectName("hintBox");
    m_hintBox->setGeometry(kMargin, y, contentWidth, 2 * kLineHeight);
    m_hintBox->setOtherFrameSize(m_hintBox->size());
    m_hintBox->setAnimationDelegate(this);
    auto* hint = new QLabel(document.walletFile().passwordHint(), m_hintBox);
    hint->setObjectName("hintLabel");
    hint->setWordWrap(true);
    hint->setGeometry(0, 0, contentWidth, 2 * kLineHeight);
    y += 2 * kLineHeight + 8;
    m_forgotPasswordBox = new CollapsibleBox(this);
    m_forgotPasswordBox->setObjectName("forgotPasswordBox");
    m_forgotPasswordBox->setGeometry(kMargin, y, contentWidth, kLineHeight);
    m_forgotPasswordBox->setOtherFrameSize(m_forgotPasswordBox->size());
    m_forgotPasswordBox->setAnimationDelegate(this);
    auto* forgot = new QPushButton(tr("Forgot Password?"), m_forgotPasswordBox);
    forgot->setObjectName("forgotPasswordButton");
    forgot->setFlat(true);
    forgot->setStyleSheet("text-align: left; color: palette(link)");
    forgot->setGeometry(0, 0, 160, kLineHeight);
    y += kLineHeight + 4;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("cancelButton");
    cancel->setGeometry(kWidth - kMargin - 200, y, 95, kLineHeight + 4);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    ok->setGeometry(kWidth - kMargin - 95, y, 95, kLineHeight + 4);
    y += kLineHeight + 4 + kMargin;
    setFixedWidth(kWidth);
    resize(kWidth, y);

    connect(ok, &QPushButton::clicked, this, &EnterPasswordDialog::pressedOK);
    connect(cancel, &QPushButton::clicked, this, &EnterPasswordDialog::pressedCancel);
    connect(m_toggleHintButton, &QPushButton::clicked, this, &EnterPasswordDialog::pressedToggleHintButton);
    connect(forgot, &QPushButton::clicked, this, &EnterPasswordDialog::pressedForgotPassword);
    // Typing takes back the last error. An emptied field is skipped, so clearing the text does not
    // wipe a message.
    connect(m_password, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            showError(QString());
    });

    // The hint toggle shows only when there is a hint; the hint itself starts collapsed.
    const QString hintText = document.walletFile().passwordHint();
    m_hintBox->setExpanded(false, false);
    m_toggleHintBox->setExpanded(!hintText.isEmpty(), false);
    m_forgotPasswordBox->setExpanded(document.walletFile().isEmergencyResetAvailable(), false);
}

void EnterPasswordDialog::pressedForgotPassword()
{
    WalletSecurity* security = m_document.walletFile().security();
    const int64_t now = AppSeams::clock().now();
    // Tested at the click, since a lock can run out while the dialog is open. A wallet without
    // security settings counts as unlocked.
    if (!security || !security->isWalletLocked(now)) {
        PasswordResetViewController::showPasswordResetView(m_document);
        return;
    }
    // The time left: the duration is in minutes and the clock in seconds. Locked at 1000 for 5
    // minutes, with the clock at 1120, it is 1000 + 300 - 1120 = 180 seconds. Widening before the
    // sum keeps it in 64 bits.
    m_document.showLockedOutAlert(security->lockTime() + 60 * int64_t(security->lockDuration()) - now);
}

void EnterPasswordDialog::showError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void EnterPasswordDialog::pressedOK()
{
    const QString password = m_password->text();
    // Returns before the counter, so an empty field does not use up an attempt.
    if (password.isEmpty()) {
        showError(tr("Password cannot be empty."));
        return;
    }
    WalletDatabaseFile& wallet = m_document.walletFile();
    if (wallet.providePassword(password)) {
        PassCache::appCache().addPassword(password, m_document.fileURL());
        m_password->clear();
        accept();
        return;
    }
    ++m_walletPasswordAttempts;
    WalletSecurity* security = wallet.security();
    // The failed attempt is already counted, so a retry count of 3 locks on the third wrong
    // password, and 0 or 1 on the first. With no security settings, or with locking switched off,
    // the person may go on trying.
    if (security && security->lockWallet() && m_walletPasswordAttempts >= uint32_t(security->retryCount())) {
        // Locked before the alert runs, so the lock does not wait for the alert to be dismissed.
        security->lockWalletNow();
        Alert alert = Alert::alertWithTitle(tr("Too Many Attempts"),
                                            tr("You have exceeded the maximum number of password attempts allowed. "
                                               "This wallet will now be locked to prevent further password attempts."),
                                            tr("OK"), QString());
        alert.parentWindow = this;
        alert.runModal();
        m_password->clear();
        reject();
        return;
    }
    showError(tr("This is not the correct password. Please try again."));
    // The next key typed replaces the wrong password, and that change also clears the error.
    m_password->selectAll();
}

void EnterPasswordDialog::pressedCancel()
{
    m_password->clear();
    reject();
}

void EnterPasswordDialog::pressedToggleHintButton()
{
    // The button names what the next click will do, so its text has to change together with the
    // box.
    if (!m_hintBox->isExpanded()) {
        m_toggleHintButton->setText(tr("Hide Hint"));
        m_hintBox->setExpanded(true, false);
        m_hintBox->setVisible(true);
    } else {
        m_toggleHintButton->setText(tr("Show Hint"));
        m_hintBox->setExpanded(false, false);
    }
}

// The helper moves the box and its siblings to fit the new frame, so the answer is false: nothing
// is left for the box to animate itself.
bool EnterPasswordDialog::collapsibleBoxShouldAnimateToFrame(CollapsibleBox& box, const QRect& targetFrame, bool)
{
    CollapsibleBox::animateViewAndSiblings(box, targetFrame);
    return false;
}

EnterPasswordController& EnterPasswordController::shared()
{
    static EnterPasswordController controller;
    return controller;
}

// True only when the stored password opened the wallet. Any other outcome, a failed read included,
// returns false and leads the caller to the dialog.
bool EnterPasswordController::tryBiometricStore(WalletDocument& document)
{
    PasswordBioAuthController store;
    const QString path = document.walletFile().filePath();
    if (!store.isBioAuthAvailable() || !store.isCredentialsSavedWithWalletPath(path))
        return false;
    ErrorObject error;
    QString password = store.readCredentialsWithWalletPath(path, &error);
    // The error's code decides, not the returned string, so a store must set a nonzero code when a
    // read fails.
    if (error.code() != 0) {
        std::fprintf(stderr, "Reading credentials: %s\n", qPrintable(error.localizedDescription()));
        return false;
    }
    const bool accepted = document.walletFile().providePassword(password);
    if (accepted)
        PassCache::appCache().addPassword(password, document.fileURL());
    // Overwrites the local characters, so it must come after both uses. QString detaches before
    // writing to shared data, so a copy held elsewhere keeps its text.
    password.fill(QChar(0));
    if (accepted)
        return true;
    // The wallet refused this password, so the entry is removed; otherwise the next prompt would
    // try it again and fail the same way.
    store.deleteCredentialsWithWalletPath(path, nullptr);
    Alert::showAlertWithTitle(tr("Invalid credentials saved in keychain."),
                              tr("Entry in keychain deleted. Please use your password, and re-enable Touch ID for "
                                 "your wallet if desired."),
                              tr("OK"), QString());
    return false;
}

bool EnterPasswordController::promptForPassword(WalletDocument& document)
{
    if (tryBiometricStore(document))
        return true;
    EnterPasswordDialog dialog(document);
    // Points at a stack object, so it is set only while the dialog runs and must be null again
    // before this function returns.
    m_window = &dialog;
    const bool accepted = AppSeams::modalRunner().runModal(dialog);
    m_window = nullptr;
    return accepted;
}
