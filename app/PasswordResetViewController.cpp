/*
 * Collects four emergency keys in a dialog and tries them on the document's wallet. When they
 * unlock it, the security manager opens in its change-password mode, and its answer becomes the
 * dialog's result. A failed try leaves the window open for another, until the wallet reports too
 * many failures; then the wallet is locked and the window rejected. The document is held by a
 * guarded pointer and checked at each Reset, since it may be gone by then.
 */
#include "app/PasswordResetViewController.h"

#include "app/PasswordReset.h"
#include "app/SecurityManagerController.h"
#include "app/WalletDocument.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "walletmodel/WalletSecurity.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordResetViewController::PasswordResetViewController(WalletDocument& document) : m_document(&document)
{
    setObjectName("passwordResetWindow");
    setWindowTitle(tr("Password Reset"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Enter the four keys of this wallet's Emergency Password Reset Key Card."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    // Labels and object names count from 1 while the array counts from 0: the field shown as
    // "Key1:" is m_keyFields[0] and is passed on as key0.
    for (int index = 0; index < 4; ++index) {
        m_keyFields[index] = new QLineEdit(this);
        m_keyFields[index]->setObjectName(QString("key%1Field").arg(index + 1));
        form->addRow(tr("Key%1:").arg(index + 1), m_keyFields[index]);
    }
    layout->addLayout(form);
    m_paperCopyPrompt = new QLabel(tr("The paper copy of your card is kept here:"), this);
    m_paperCopyPrompt->setObjectName("paperCopyPrompt");
    m_paperCopyField = new QLineEdit(this);
    m_paperCopyField->setObjectName("paperCopyField");
    m_paperCopyField->setReadOnly(true);
    layout->addWidget(m_paperCopyPrompt);
    layout->addWidget(m_paperCopyField);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("cancelButton");
    auto* reset = new QPushButton(tr("Reset"), this);
    reset->setObjectName("resetButton");
    reset->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(reset);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &PasswordResetViewController::pressedCancel);
    connect(reset, &QPushButton::clicked, this, &PasswordResetViewController::pressedReset);

    // A wallet with no recorded location hides both the prompt and the field.
    const QString location = document.walletFile().getEmergencyKeyPaperLocation();
    m_paperCopyPrompt->setVisible(!location.isEmpty());
    m_paperCopyField->setVisible(!location.isEmpty());
    m_paperCopyField->setText(location);
}

bool PasswordResetViewController::showPasswordResetView(WalletDocument& document)
{
    PasswordResetViewController window(document);
    return AppSeams::modalRunner().runModal(window);
}

void PasswordResetViewController::showAlert(const QString& title, const QString& message)
{
    Alert alert = Alert::alertWithTitle(title, message, tr("OK"), QString());
    alert.parentWindow = this;
    alert.runModal();
}

void PasswordResetViewController::pressedReset()
{
    if (!m_document)
        return reject();
    QString keys[4];
    for (int index = 0; index < 4; ++index) {
        keys[index] = m_keyFields[index]->text();
        // A blank entry stops here, before the wallet is asked, so it never becomes an unlock
        // attempt.
        if (keys[index].isEmpty()) {
            showAlert(tr("Keys Must Not Be Blank"), tr("Make sure you enter the key information for every key."));
            return;
        }
    }
    WalletDatabaseFile& wallet = m_document->walletFile();
    if (PasswordReset::sharedResetMgr().unlockWallet(wallet, keys[0], keys[1], keys[2], keys[3])) {
        // This dialog may be destroyed while the security manager's window is up; the guarded
        // pointer is null then and done() is skipped.
        QPointer<PasswordResetViewController> self(this);
        const bool changed = SecurityManagerController::showSecurityManagerWindow(
            *m_document, SecurityManagerController::Mode::ChangePassword);
        if (self)
            done(changed ? Accepted : Rejected);
        return;
    }
    // Asked only after a failed unlock, so correct keys go through without this check. The lock
    // comes before the alert, so that it does not wait for the user to answer the message.
    if (wallet.maxKeyFailures()) {
        if (WalletSecurity* security = wallet.security())
            security->lockWalletNow();
        showAlert(tr("Too Many Attempts"),
                  tr("You have exceeded the maximum number of password reset attempts allowed. This wallet will now "
                     "be locked to prevent further password reset attempts."));
        reject();
        return;
    }
    showAlert(tr("Invalid key information."), QString());
}

void PasswordResetViewController::pressedCancel() { reject(); }
