// The auto-lock of an idle wallet: the document's timer, the idle check and the lock itself.
#include "app/WalletDocument.h"

#include "app/WalletApplication.h"
#include "app/WalletIdleNotifier.h"
#include "appkit/AppSeams.h"
#include "cardui/CardColumn.h"
#include "walletmodel/WalletSecurity.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

void WalletDocument::startAutolockTimer()
{
    // The notifier is shared by the open documents, so a tick posted by any of them makes each
    // check its own wallet's time-out.
    connect(&WalletIdleNotifier::shared(), &WalletIdleNotifier::walletIdle, this,
            &WalletDocument::checkIdleTimeForAutolock);
    m_walletAutolockTimer = new QTimer(this);
    m_walletAutolockTimer->setInterval(1000);
    connect(m_walletAutolockTimer, &QTimer::timeout, this, &WalletDocument::postWalletIdleNotification);
    m_walletAutolockTimer->start();
}

void WalletDocument::stopAutolockTimer()
{
    delete m_walletAutolockTimer;
    m_walletAutolockTimer = nullptr;
    // The null arguments cut every connection from the notifier to this document, so ticks of
    // other documents no longer reach it once it is closing.
    disconnect(&WalletIdleNotifier::shared(), nullptr, this, nullptr);
}

void WalletDocument::postWalletIdleNotification() { WalletIdleNotifier::shared().postWhenIdle(this); }

bool WalletDocument::isIdleTimeOver()
{
    if (m_closeAlreadyCalled || !m_walletFile.isOpen() || m_walletFile.isNoPasswordWallet())
        return false;
    const WalletSecurity* security = m_walletFile.security();
    if (!security || !security->timeoutEnabled())
        return false;
    const auto* application = WalletApplication::instance();
    if (!application)
        return false;
    // The time-out is in minutes. With the last input at 1000 and a time-out of 5, the deadline is
    // 1300: at 1300 the wallet stays open, at 1301 its time is over.
    const int64_t deadline = application->lastWalletEventTime() + 60 * int64_t(security->inactiveTimeOut());
    return deadline < AppSeams::clock().now();
}

void WalletDocument::checkIdleTimeForAutolock()
{
    // The pending flag keeps further ticks from queuing a second lock before the first has run.
    if (m_autolockPending || !isIdleTimeOver())
        return;
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (m_window)
        m_window->dismissSheets();
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        modal->reject();
    // The aborted dialogs' loops unwind first; only then does the document go.
    m_autolockPending = true;
    QTimer::singleShot(0, this, &WalletDocument::autolock);
}

void WalletDocument::autolock()
{
    m_autolockPending = false;
    // The document may have been closed by other means between the check and this queued call.
    if (m_closeAlreadyCalled)
        return;
    // What is being typed in the properties window is kept when it validates.
    if (m_window)
        m_window->cardColumn().saveOrDropTypedText();
    WalletSecurity* security = m_walletFile.isOpen() ? m_walletFile.security() : nullptr;
    if (security && security->closeKestrinAfterTimeout()) {
        // Quitting takes the place of closing this one wallet; without an application object,
        // control falls through to close().
        if (auto* application = WalletApplication::instance()) {
            application->closeKestrin();
            return;
        }
    }
    close();
}
