// The document's security commands: the security manager and the no-password reminder.
#include "app/WalletDocument.h"

#include "app/SecurityManagerController.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "walletmodel/WalletSecurity.h"

#include <QPointer>

void WalletDocument::showSecurityManager()
{
    QPointer<WalletDocument> self(this);
    const bool stopped = SecurityManagerController::showSecurityManagerWindow(*this);
    if (!self || stopped || isClosed())
        return;
    WalletSecurity* security = m_walletFile.security();
    if (security && security->isWalletLocked(AppSeams::clock().now()))
        close();
}

// Whenever the wallet has no reset card that its current key opens. A look at the reset-card pages
// once set the wallet's "don't remind" flag, which hid the notice for good with no card made; the
// flag is no longer read here (nor set), only cleared when a card is deleted.
bool WalletDocument::shouldShowEPRNotification()
{
    return m_walletFile.isOpen() && !m_walletFile.isEmergencyResetAvailable();
}

void WalletDocument::updateEPRNotification()
{
    if (m_window)
        m_window->setEPRNotificationVisible(shouldShowEPRNotification());
}

void WalletDocument::showResetCardManager()
{
    QPointer<WalletDocument> self(this);
    const bool stopped =
        SecurityManagerController::showSecurityManagerWindow(*this, SecurityManagerController::Mode::ManageResetCard);
    if (self && !stopped && !isClosed())
        updateEPRNotification();
}

void WalletDocument::walletHasBeenOpened() { showNoPasswordNag(); }

void WalletDocument::showNoPasswordNag()
{
    if (isClosed() || !m_walletFile.isOpen() || !m_walletFile.isNoPasswordWallet() || !m_walletFile.warnOnNoPassword())
        return;
    Alert alert;
    alert.messageText = tr("WARNING!");
    alert.informativeText = tr("This wallet does not have a password. You must set a password for this wallet if you "
                               "wish to store your info securely.");
    alert.buttons = QStringList{tr("Remind Me Later"), tr("Set Password"), tr("Don't Tell Me Again")};
    alert.parentWindow = m_window;
    const int answer = alert.runModal();
    if (answer == Alert::secondButtonReturn)
        showSecurityManager();
    else if (answer == Alert::secondButtonReturn + 1)
        m_walletFile.setWarnOnNoPassword(false);
}
