// The security manager's own flow: the wallet's password, its hint and Touch ID.
#include "app/SecurityManagerController.h"

#include "app/BiometricWarningController.h"
#include "app/WalletDocument.h"
#include "app/security/CloudPasswordFlow.h"
#include "app/security/CurrentPasswordPage.h"
#include "app/security/NewPasswordPage.h"
#include "app/security/ResetCardFlow.h"
#include "appkit/PassCache.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <cstdio>

// Chooses how the user proves the current password. A wallet without one skips the step, a
// password stored for Touch ID is tried next, and any failure there ends at the page that asks for
// it.
void SecurityManagerController::pressedChangePasswordButton()
{
    if (m_isNoPasswordWallet) {
        showPage(Page::NewPassword);
        return;
    }
    if (m_touchIDOn) {
        const QString path = wallet().filePath();
        // Saving a new password deletes the stored credentials and clears m_touchIDOn, so the wish
        // to have Touch ID is remembered here for saveLocally().
        m_offerTouchIDAgain = true;
        ErrorObject error;
        QString stored = m_bioAuth.readCredentialsWithWalletPath(path, &error);
        if (error.code() != 0) {
            std::fprintf(stderr, "Reading credentials: %s\n", qPrintable(error.localizedDescription()));
        } else if (!stored.isNull()) {
            // The stored password may be out of date, so the wallet has to accept it before it
            // counts as the current one.
            if (wallet().providePassword(stored)) {
                m_change.currentPassword = stored;
                // Overwrites only this copy; m_change keeps its text for the steps that follow.
                stored.fill(QChar(0));
                showPage(Page::NewPassword);
                return;
            }
            stored.fill(QChar(0));
            // A password that no longer opens the wallet would fail every time, so the entry is
            // dropped and the user is asked instead.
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
    const QString password = m_currentPasswordPage->password();
    // An empty entry is turned away before the count, so it does not use up an attempt.
    if (password.isEmpty()) {
        m_currentPasswordPage->showError(tr("Password cannot be empty."), false);
        return;
    }
    if (wallet().providePassword(password)) {
        m_change.currentPassword = password;
        m_currentPasswordPage->clearPassword();
        showPage(Page::NewPassword);
        return;
    }
    ++m_walletPasswordAttempts;
    WalletSecurity* security = wallet().security();
    // With a retry count of 3, the first two wrong passwords show the error and the third locks
    // the wallet. Attempts are counted even while the lock is off.
    if (security && security->lockWallet() && m_walletPasswordAttempts >= uint32_t(security->retryCount())) {
        security->lockWalletNow();
        m_currentPasswordPage->clearPassword();
        showAlert(tr("Too Many Attempts"), tr("You have exceeded the maximum number of password attempts allowed. "
                                              "This wallet will now be locked to prevent further password attempts."));
        abortModal();
        return;
    }
    m_currentPasswordPage->showError(tr("This is not the correct password. Please try again."), true);
}

void SecurityManagerController::pressedNewPasswordSaveButton()
{
    if (!m_newPasswordPage->takeNewPassword(m_change.updatedPassword, m_change.updatedHint))
        return;
    // With a cloud link the save waits for the cloud flow, so the local password is not changed
    // yet.
    if (m_mode != Mode::ChangePassword && m_cloud->findCloudLink()) {
        m_cloud->checkForMatchingCloudWallet();
        return;
    }
    saveLocally();
}

void SecurityManagerController::pressedNewPasswordCancelButton()
{
    if (m_mode == Mode::ChangePassword)
        abortModal();
    else
        showPage(Page::Main);
}

// Saves first, then picks the next page. A remade card goes before the Touch ID offer, which then
// stays pending.
void SecurityManagerController::saveLocally()
{
    const bool showResetCard = savePasswordLocally();
    if (m_mode == Mode::ChangePassword) {
        stopModal();
    } else if (showResetCard) {
        m_resetCard->enter();
    } else if (m_offerTouchIDAgain && !m_isNoPasswordWallet) {
        m_offerTouchIDAgain = false;
        showPage(Page::TouchID);
    } else {
        showPage(Page::Main);
    }
}

// Applies m_change to the wallet, where no updated password means that protection is removed.
// Returns whether the card pages should follow.
bool SecurityManagerController::savePasswordLocally()
{
    WalletDocument& document = *m_walletDoc;
    if (m_change.updatedPassword) {
        document.setPassword(*m_change.updatedPassword);
        document.setPasswordHint(m_change.updatedHint);
        // The cache has to follow the change, because toggledTouchIDSwitch() takes the password
        // from it.
        PassCache::appCache().addPassword(*m_change.updatedPassword, document.fileURL());
    } else {
        document.setNoPassword();
        wallet().setWarnOnNoPassword(true);
        PassCache::appCache().removePasswordForUrl(document.fileURL());
    }
    // The stored credentials hold the old password and would no longer open the wallet.
    if (m_touchIDOn) {
        m_bioAuth.deleteCredentialsWithWalletPath(wallet().filePath(), nullptr);
        m_touchIDOn = false;
    }
    m_isNoPasswordWallet = wallet().isNoPasswordWallet();
    return m_resetCard->offerRemadeCard();
}

void SecurityManagerController::pressedTouchIDButton()
{
    ErrorObject error;
    if (m_bioAuth.canBioAuthBeUsedWithError(&error))
        showPage(Page::TouchID);
    else
        presentError(error);
}

// Acts on m_touchIDOn, not on the check box, which has already changed by the time of the click.
void SecurityManagerController::toggledTouchIDSwitch()
{
    const QString path = wallet().filePath();
    ErrorObject error;
    if (m_touchIDOn) {
        if (!m_bioAuth.deleteCredentialsWithWalletPath(path, &error) && error.code() != 0)
            presentError(error);
        m_touchIDOn = false;
    } else if (m_bioAuth.canBioAuthBeUsedWithError(&error)) {
        // Clears any leftover entry before adding the new one; a failure here is ignored.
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
    // Sets the page up again on every path, so the switch does not stay ticked after a failed
    // attempt.
    setUpPage(Page::TouchID);
}
