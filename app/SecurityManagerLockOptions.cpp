// The lock-options page: it edits a copy of the wallet's security settings and writes it back
// only on OK.
#include "app/SecurityManagerController.h"

#include "app/WalletDocument.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The field's minutes or count when it lies within 1 to 999.
bool inLimits(const QLineEdit* field, uint32_t& value)
{
    // The number is read as a wide signed value and tested before it is narrowed, so -1 is refused
    // instead of wrapping to 4294967295. Empty or non-numeric text fails as well, and value then
    // keeps what it had. The same limits serve all three fields: 999 passes, 0 and 1000 do not.
    bool ok = false;
    const qlonglong number = field->text().toLongLong(&ok);
    if (!ok || number < WalletSecurityProxy::inactiveLockDurationMin ||
        number > WalletSecurityProxy::inactiveLockDurationMax)
        return false;
    value = uint32_t(number);
    return true;
}

} // namespace

void SecurityManagerController::pressedLockOptionsButton() { showPage(Page::LockOptions); }

void SecurityManagerController::loadLockOptions()
{
    if (!m_proxy)
        return;
    m_inactivityBox->setChecked(m_proxy->timeoutEnabled);
    m_inactivityField->setText(QString::number(m_proxy->inactiveTimeOut));
    m_closeKestrinBox->setChecked(m_proxy->closeKestrinAfterTimeout);
    m_failedPasswordBox->setChecked(m_proxy->lockWallet);
    m_retryCountField->setText(QString::number(m_proxy->retryCount));
    m_lockDurationField->setText(QString::number(m_proxy->lockDuration));
    // Messages from an earlier refused OK would otherwise still stand beside freshly loaded
    // values.
    for (QLabel* error : {m_inactivityError, m_retryCountError, m_lockDurationError})
        error->hide();
}

bool SecurityManagerController::storeLockOptions()
{
    // Edits gather in a copy, so a refused field leaves m_proxy whole: a retry count of 5 is not
    // kept when the lock duration is 0. m_proxy must not be null here.
    WalletSecurityProxy edited = *m_proxy;
    edited.timeoutEnabled = m_inactivityBox->isChecked();
    edited.closeKestrinAfterTimeout = m_closeKestrinBox->isChecked();
    edited.lockWallet = m_failedPasswordBox->isChecked();
    // A number is checked only while its box is ticked; with the box clear, the earlier number
    // stays and bad text does not block OK.
    if (edited.timeoutEnabled && !inLimits(m_inactivityField, edited.inactiveTimeOut)) {
        m_inactivityError->show();
        m_inactivityField->setFocus();
        return false;
    }
    if (edited.lockWallet) {
        if (!inLimits(m_retryCountField, edited.retryCount)) {
            m_retryCountError->show();
            m_retryCountField->setFocus();
            return false;
        }
        if (!inLimits(m_lockDurationField, edited.lockDuration)) {
            m_lockDurationError->show();
            m_lockDurationField->setFocus();
            return false;
        }
    }
    *m_proxy = edited;
    return true;
}

void SecurityManagerController::pressedLockOptionOKButton()
{
    WalletSecurity* security = wallet().security();
    // The order matters, since storeLockOptions follows m_proxy without a test of its own.
    if (!m_proxy || !security || !storeLockOptions())
        return;
    m_proxy->transferProxyToWalletSecurity(*security);
    showPage(Page::Main);
}

void SecurityManagerController::pressedLockOptionCancelButton()
{
    // Starts again from the wallet's settings, which also undoes defaults that were loaded but not
    // confirmed.
    if (WalletSecurity* security = wallet().security())
        m_proxy = std::make_unique<WalletSecurityProxy>(*security);
    showPage(Page::Main);
}

void SecurityManagerController::pressedLockOptionDefaultsButton()
{
    if (m_isNoPasswordWallet || !m_proxy)
        return;
    m_proxy->setProxyToDefaults();
    loadLockOptions();
}
