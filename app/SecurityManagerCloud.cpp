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

// Picks the first cloud link of this wallet whose direction is 0 and keeps it in m_cloudLink for
// makeCloudWallet. The saved links are fetched once and reused; while the engine or its links are
// unavailable the result is false, and the next call tries again.
bool SecurityManagerController::findCloudLink()
{
    if (!m_syncLinks) {
        SyncEngineService* engine = NeighbourServices::syncEngine();
        m_syncLinks = engine ? engine->savedSyncLinks() : nullptr;
        if (!m_syncLinks)
            return false;
    }
    m_cloudLink.reset();
    for (const SyncLinkView& link : m_syncLinks->linksOfWallet(wallet().filePath())) {
        if (link.isCloud && link.direction == 0) {
            m_cloudLink = link;
            return true;
        }
    }
    return false;
}

// The cloud wallet in use is cancelled before it is replaced. m_cloudWallet ends up null when no
// link was found or the link cannot make one, so callers test it before asking anything.
void SecurityManagerController::makeCloudWallet()
{
    if (m_cloudWallet)
        m_cloudWallet->cancel();
    m_cloudWallet = m_cloudLink && m_cloudLink->makeCloudWallet ? m_cloudLink->makeCloudWallet() : nullptr;
}

// An answer counts only if the window still exists, still has its document, and still uses the
// cloud wallet that was asked. The asked pointer serves for comparison alone and is not followed,
// as its object may be gone.
bool SecurityManagerController::stillAsking(const QPointer<SecurityManagerController>& self,
                                            const CloudWalletProtocol* asked)
{
    return self && self->m_walletDoc && self->m_cloudWallet.get() == asked;
}

void SecurityManagerController::showWaiting(const QString& text)
{
    m_waitingLabel->setText(text);
    showPage(Page::WaitingForCloud);
}

void SecurityManagerController::pressedWaitingCancelButton()
{
    // A cancelled cloud wallet still answers (NO); nothing waits for it any more.
    if (m_cloudWallet)
        m_cloudWallet->cancel();
    // Clearing the pointer is what makes a late answer fail stillAsking: it still holds the old
    // address, while m_cloudWallet now gives null.
    m_cloudWallet.reset();
    showPage(Page::Main);
}

// Decides whether the cloud wallet is to follow the new password. If the cloud wallet has the
// wallet's current password, the user is asked whether to change it too; if not, the new password
// is compared. With no cloud wallet, or after an error, the change is saved locally, so trouble
// with the cloud does not hold it up. m_cloudLink must have been looked up before.
void SecurityManagerController::checkForMatchingCloudWallet()
{
    showWaiting(tr("Checking for a matching cloud wallet."));
    makeCloudWallet();
    if (!m_cloudWallet) {
        saveLocally();
        return;
    }
    QPointer<SecurityManagerController> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->doesCloudWalletExistWithCompletion(
        [self, asked](bool exists, const std::optional<ErrorObject>& error) {
            if (!stillAsking(self, asked))
                return;
            if (error)
                self->presentError(*error);
            if (error || !exists) {
                self->saveLocally();
                return;
            }
            // This second answer needs its own check, because the user can cancel or the document
            // can close after the first one has passed.
            auto matched = [self, asked](bool match, const std::optional<ErrorObject>& checkError) {
                if (!stillAsking(self, asked))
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
            // For a wallet without a password, matching means that the cloud wallet has none
            // either, so the answer is turned round: has = false gives match = true.
            if (self->m_isNoPasswordWallet)
                self->m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
                    [matched](bool has, const std::optional<ErrorObject>& e) { matched(!has, e); });
            else
                self->m_cloudWallet->isPasswordValid(self->m_currentPassword, matched);
        });
}

// Reached when the cloud wallet does not have the current password. It may already have the new
// one, and then only the local save is left; otherwise the mismatch page lets the user decide.
void SecurityManagerController::compareNewPasswordWithCloud()
{
    QPointer<SecurityManagerController> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    auto decide = [self, asked](bool match, const std::optional<ErrorObject>& error) {
        if (!stillAsking(self, asked))
            return;
        if (error)
            self->presentError(*error);
        if (error || match)
            self->saveLocally();
        else
            self->showPage(Page::PasswordMismatch);
    };
    // An unset m_updatedPassword means the password is being removed, so the cloud wallet matches
    // when it has none.
    if (m_updatedPassword)
        m_cloudWallet->isPasswordValid(*m_updatedPassword, decide);
    else
        m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
            [decide](bool has, const std::optional<ErrorObject>& e) { decide(!has, e); });
}

// Going on despite the mismatch changes this wallet alone; the cloud wallet keeps its own
// password.
void SecurityManagerController::pressedMismatchYesButton() { saveLocally(); }

void SecurityManagerController::pressedCloudPasswordNoButton() { saveLocally(); }

void SecurityManagerController::pressedCloudPasswordYesButton()
{
    // The new values are copied before the local save, so the cloud call does not depend on what
    // that save does to the members.
    const bool noPassword = !m_updatedPassword;
    const QString newPassword = m_updatedPassword.value_or(QString());
    const QString newHint = m_updatedHint;
    savePasswordLocally();
    showWaiting(tr("Updating password of matching cloud wallet."));
    changeCloudPassword(noPassword, newPassword, newHint);
}

// Removal is told by the noPassword flag, with newPassword then empty. m_currentPassword goes
// along as the password the cloud wallet has now, so it must be right before the call. Success and
// failure both end on the main page, a failure after its message.
void SecurityManagerController::changeCloudPassword(bool noPassword, const QString& newPassword, const QString& newHint)
{
    QPointer<SecurityManagerController> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->changeCloudWalletPassword(noPassword, newPassword, newHint, m_currentPassword,
                                             [self, asked](bool, const std::optional<ErrorObject>& error) {
                                                 if (!stillAsking(self, asked))
                                                     return;
                                                 if (error)
                                                     self->presentError(*error);
                                                 self->showPage(Page::Main);
                                             });
}

// Changes the cloud password alone and leaves the local wallet as it is. The link is looked up
// anew, and the next page depends on the cloud wallet: without a password it goes straight to the
// new one, otherwise the hint is fetched first and the current password asked for.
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
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
        [self, asked](bool has, const std::optional<ErrorObject>& error) {
            if (!stillAsking(self, asked))
                return;
            if (error) {
                self->presentError(*error);
                self->showPage(Page::Main);
            } else if (!has) {
                self->showPage(Page::NewCloudPassword);
            } else {
                // A second request starts inside the first answer, and its own answer is checked
                // again for the same reasons.
                self->m_cloudWallet->getHintWithCompletion(
                    [self, asked](const QString& hint, const std::optional<ErrorObject>& hintError) {
                        if (!stillAsking(self, asked))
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
    // The button stays off until the answer comes, so a second press cannot start another check of
    // the same password.
    m_currentCloudNextButton->setEnabled(false);
    m_validatingBox->show();
    QPointer<SecurityManagerController> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->isPasswordValid(
        password, [self, asked, password](bool valid, const std::optional<ErrorObject>& error) {
            if (!stillAsking(self, asked))
                return;
            // The page is made usable again before the result is looked at, because an error or a
            // wrong password leaves the user on it.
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
            // The password the cloud wallet has just accepted becomes m_currentPassword, which
            // changeCloudPassword later sends as the old one.
            self->m_currentPassword = password;
            self->showPage(Page::NewCloudPassword);
        });
}

void SecurityManagerController::pressedNewCloudPasswordSaveButton()
{
    if (!takeNewPassword(*m_newCloudFields))
        return;
    showWaiting(tr("Changing password of cloud wallet."));
    // An unset m_updatedPassword becomes noPassword = true with an empty string, the same form
    // pressedCloudPasswordYesButton uses.
    changeCloudPassword(!m_updatedPassword, m_updatedPassword.value_or(QString()), m_updatedHint);
}
