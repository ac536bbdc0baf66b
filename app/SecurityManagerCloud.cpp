// The security manager's flows that keep a matching cloud wallet's password equal to the
// wallet's. Every cloud call answers once, on the main thread; the window may have lost its
// document by then (the auto-lock), so each answer checks first.
#include "app/SecurityManagerController.h"

#include "app/WalletDocument.h"
#include "appkit/services/NeighbourServices.h"
#include "appkit/services/SyncEngineService.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

bool SecurityManagerController::findCloudLink()
{
    if (!m_syncSetup) {
        SyncEngineService* engine = NeighbourServices::syncEngine();
        m_syncSetup = engine ? engine->makeSyncSetup() : nullptr;
        if (!m_syncSetup)
            return false;
        m_syncSetup->load();
    }
    m_cloudWalletTargetLink.reset();
    for (const WalletTargetLink& link : m_syncSetup->getWalletTargetLinksForWallet(wallet().filePath())) {
        if (link.target && link.target->isCloud() && link.direction == 0) {
            m_cloudWalletTargetLink = link;
            return true;
        }
    }
    return false;
}

void SecurityManagerController::makeCloudWallet()
{
    if (m_cloudWallet)
        m_cloudWallet->cancel();
    m_cloudWallet =
        m_cloudWalletTargetLink ? m_cloudWalletTargetLink->target->makeCloudWallet(*m_cloudWalletTargetLink) : nullptr;
}

void SecurityManagerController::showWaiting(const QString& text)
{
    m_waitingLabel->setText(text);
    showPage(Page::WaitingForCloud);
}

void SecurityManagerController::pressedWaitingCancelButton()
{
    if (m_cloudWallet)
        m_cloudWallet->cancel();
    showPage(Page::Main);
}

void SecurityManagerController::checkForMatchingCloudWallet()
{
    showWaiting(tr("Checking for a matching cloud wallet."));
    makeCloudWallet();
    if (!m_cloudWallet) {
        saveLocally();
        return;
    }
    QPointer<SecurityManagerController> self(this);
    m_cloudWallet->doesCloudWalletExist([self](bool exists, const std::optional<ErrorObject>& error) {
        if (!self || !self->m_walletDoc)
            return;
        if (error)
            self->presentError(*error);
        if (error || !exists) {
            self->saveLocally();
            return;
        }
        auto matched = [self](bool match, const std::optional<ErrorObject>& checkError) {
            if (!self || !self->m_walletDoc)
                return;
            if (checkError) {
                self->presentError(*checkError);
                self->saveLocally();
            } else if (match) {
                self->showPage(Page::CloudWalletPassword);
            } else {
                self->compareNewPasswordWithCloud();
            }
        };
        if (self->m_isNoPasswordWallet)
            self->m_cloudWallet->doesCloudWalletHavePassword(
                [matched](bool has, const std::optional<ErrorObject>& e) { matched(!has, e); });
        else
            self->m_cloudWallet->isPasswordValid(self->m_currentPassword, matched);
    });
}

void SecurityManagerController::compareNewPasswordWithCloud()
{
    QPointer<SecurityManagerController> self(this);
    auto decide = [self](bool match, const std::optional<ErrorObject>& error) {
        if (!self || !self->m_walletDoc)
            return;
        if (error)
            self->presentError(*error);
        if (error || match)
            self->saveLocally();
        else
            self->showPage(Page::PasswordMismatch);
    };
    if (m_updatedPassword)
        m_cloudWallet->isPasswordValid(*m_updatedPassword, decide);
    else
        m_cloudWallet->doesCloudWalletHavePassword(
            [decide](bool has, const std::optional<ErrorObject>& e) { decide(!has, e); });
}

void SecurityManagerController::pressedMismatchYesButton() { saveLocally(); }

void SecurityManagerController::pressedCloudPasswordNoButton() { saveLocally(); }

void SecurityManagerController::pressedCloudPasswordYesButton()
{
    const bool noPassword = !m_updatedPassword;
    const QString newPassword = m_updatedPassword.value_or(QString());
    const QString newHint = m_updatedHint;
    savePasswordLocally();
    showWaiting(tr("Updating password of matching cloud wallet."));
    changeCloudPassword(noPassword, newPassword, newHint);
}

void SecurityManagerController::changeCloudPassword(bool noPassword, const QString& newPassword, const QString& newHint)
{
    QPointer<SecurityManagerController> self(this);
    m_cloudWallet->changeCloudWalletPassword(noPassword, newPassword, newHint, m_currentPassword,
                                             [self](const std::optional<ErrorObject>& error) {
                                                 if (!self || !self->m_walletDoc)
                                                     return;
                                                 if (error)
                                                     self->presentError(*error);
                                                 self->showPage(Page::Main);
                                             });
}

void SecurityManagerController::pressedChangeCloudPasswordButton()
{
    showWaiting(tr("Checking for cloud wallet."));
    if (!findCloudLink()) {
        showPage(Page::Main);
        return;
    }
    makeCloudWallet();
    if (!m_cloudWallet) {
        showPage(Page::Main);
        return;
    }
    QPointer<SecurityManagerController> self(this);
    m_cloudWallet->doesCloudWalletHavePassword([self](bool has, const std::optional<ErrorObject>& error) {
        if (!self || !self->m_walletDoc)
            return;
        if (error) {
            self->presentError(*error);
            self->showPage(Page::Main);
        } else if (!has) {
            self->showPage(Page::NewCloudPassword);
        } else {
            self->m_cloudWallet->getHint([self](const QString& hint, const std::optional<ErrorObject>& hintError) {
                if (!self || !self->m_walletDoc)
                    return;
                if (hintError) {
                    self->presentError(*hintError);
                    self->showPage(Page::Main);
                    return;
                }
                self->m_currentCloudPasswordHint = hint;
                self->showPage(Page::CurrentCloudPassword);
            });
        }
    });
}

void SecurityManagerController::pressedCurrentCloudPasswordNextButton()
{
    const QString password = m_currentCloudPasswordField->text();
    if (password.isEmpty()) {
        m_currentCloudPasswordError->setText(tr("Password cannot be empty."));
        m_currentCloudPasswordError->show();
        return;
    }
    m_currentCloudNextButton->setEnabled(false);
    m_validatingBox->show();
    QPointer<SecurityManagerController> self(this);
    m_cloudWallet->isPasswordValid(password, [self, password](bool valid, const std::optional<ErrorObject>& error) {
        if (!self || !self->m_walletDoc)
            return;
        self->m_currentCloudNextButton->setEnabled(true);
        self->m_validatingBox->hide();
        if (error) {
            self->presentError(*error);
            return;
        }
        if (!valid) {
            self->m_currentCloudPasswordError->setText(tr("This is not the correct password. Please try again."));
            self->m_currentCloudPasswordError->show();
            self->m_currentCloudPasswordField->selectAll();
            return;
        }
        self->m_currentPassword = password;
        self->showPage(Page::NewCloudPassword);
    });
}

void SecurityManagerController::pressedNewCloudPasswordSaveButton()
{
    if (!takeNewPassword(*m_newCloudFields))
        return;
    showWaiting(tr("Changing password of cloud wallet."));
    changeCloudPassword(!m_updatedPassword, m_updatedPassword.value_or(QString()), m_updatedHint);
}
