/*
 * Leads the user through the cloud side of a password change, one page or cloud call at a time. It
 * starts either from checkForMatchingCloudWallet, after a new local password was chosen, or from
 * changeCloudPasswordOnly. Both show the waiting page, make a cloud wallet from the link
 * findCloudLink stored, and let the answers pick the next page or a local save. The passwords
 * travel in the window's passwordChange(). Because answers may come late, the callbacks carry a
 * QPointer and the cloud wallet they asked, and stillAsking drops those that no longer fit.
 */
#include "app/security/CloudPasswordFlow.h"

#include "app/WalletDocument.h"
#include "app/security/CurrentPasswordPage.h"
#include "app/security/NewPasswordPage.h"
#include "app/security/SecurityFormPage.h"
#include "appkit/services/SyncEngineService.h"
#include "ui_CloudWalletPasswordPage.h"
#include "ui_PasswordMismatchPage.h"
#include "ui_WaitingForCloudPage.h"
#include "walletmodel/WalletDatabaseFile.h"

CloudPasswordFlow::CloudPasswordFlow(SecurityManagerController& window, SyncEngineService& syncEngine)
    : m_window(window), m_syncEngine(syncEngine), m_questionPage(new SecurityFormPage<Ui::CloudWalletPasswordPage>),
      m_waitingPage(new SecurityFormPage<Ui::WaitingForCloudPage>),
      m_mismatchPage(new SecurityFormPage<Ui::PasswordMismatchPage>),
      m_currentPage(new CurrentPasswordPage(SecurityPasswordOwner::CloudWallet)),
      m_newPage(new NewPasswordPage(SecurityPasswordOwner::CloudWallet))
{
    // The two ways out that need no cloud call: save the new password for this wallet alone, or go
    // back to the main page.
    auto saveLocally = [this] { m_window.saveLocally(); };
    auto mainPage = [this] { m_window.showPage(Page::Main); };
    connect(m_questionPage->ui.cloudPasswordNoButton, &QPushButton::clicked, this, saveLocally);
    connect(m_questionPage->ui.cloudPasswordYesButton, &QPushButton::clicked, this,
            &CloudPasswordFlow::pressedCloudPasswordYesButton);
    connect(m_waitingPage->ui.waitingCancelButton, &QPushButton::clicked, this,
            &CloudPasswordFlow::pressedWaitingCancelButton);
    connect(m_mismatchPage->ui.mismatchNoButton, &QPushButton::clicked, this, mainPage);
    connect(m_mismatchPage->ui.mismatchYesButton, &QPushButton::clicked, this, saveLocally);
    connect(m_currentPage, &CurrentPasswordPage::cancelPressed, this, mainPage);
    connect(m_currentPage, &CurrentPasswordPage::nextPressed, this,
            &CloudPasswordFlow::pressedCurrentCloudPasswordNextButton);
    connect(m_newPage, &NewPasswordPage::cancelPressed, this, mainPage);
    connect(m_newPage, &NewPasswordPage::savePressed, this, &CloudPasswordFlow::pressedNewCloudPasswordSaveButton);
}

CloudPasswordFlow::~CloudPasswordFlow()
{
    // An answer that arrives after destruction finds its QPointer null and is dropped by
    // stillAsking.
    if (m_cloudWallet)
        m_cloudWallet->cancel();
}

QList<std::pair<CloudPasswordFlow::Page, QWidget*>> CloudPasswordFlow::pages() const
{
    return {{Page::CloudWalletPassword, m_questionPage},
            {Page::WaitingForCloud, m_waitingPage},
            {Page::PasswordMismatch, m_mismatchPage},
            {Page::CurrentCloudPassword, m_currentPage},
            {Page::NewCloudPassword, m_newPage}};
}

void CloudPasswordFlow::setUpPage(Page page)
{
    // Without a link the name is empty, and the prompts below would name no service, so the link
    // must be found before those pages are shown.
    const QString service = m_cloudLink ? m_cloudLink->serviceName : QString();
    // The range 0 to 0 makes the indicator run as busy; 0 to 1 holds it still.
    m_waitingPage->ui.activityIndicator->setRange(0, page == Page::WaitingForCloud ? 0 : 1);
    switch (page) {
    case Page::CloudWalletPassword:
        m_questionPage->ui.cloudPasswordPrompt->setText(
            tr("This wallet is set up to sync with your matching cloud wallet on %1. The passwords need to match "
               "for sync to be successful.")
                .arg(service));
        break;
    case Page::PasswordMismatch:
        m_mismatchPage->ui.mismatchLabel->setText(
            tr("This wallet is set up to sync with your matching cloud wallet on %1 but you're changing the local "
               "wallet password to one that doesn't match your cloud wallet password. The passwords need to match "
               "for sync to be successful.")
                .arg(service));
        break;
    case Page::CurrentCloudPassword: m_currentPage->setUp(m_currentCloudPasswordHint); break;
    case Page::NewCloudPassword: m_newPage->setUp(); break;
    default: break;
    }
}

bool CloudPasswordFlow::findCloudLink()
{
    // The saved links are loaded once and kept, even across forget(). A failed load leaves the
    // pointer null, so the next call tries again.
    if (!m_syncLinks) {
        m_syncLinks = m_syncEngine.savedSyncLinks();
        if (!m_syncLinks)
            return false;
    }
    // Reset first, so that a result of false never leaves an earlier link behind.
    m_cloudLink.reset();
    for (const SyncLinkView& link : m_syncLinks->linksOfWallet(m_window.wallet().filePath())) {
        // The first link that fits wins; later ones are not looked at.
        if (link.isCloud && link.direction == 0) {
            m_cloudLink = link;
            return true;
        }
    }
    return false;
}

void CloudPasswordFlow::forget()
{
    // Nothing is cancelled here, yet a pending answer is still dropped: m_cloudWallet is now null
    // and no longer equals the wallet that was asked.
    m_cloudLink.reset();
    m_cloudWallet.reset();
}

void CloudPasswordFlow::makeCloudWallet()
{
    if (m_cloudWallet)
        m_cloudWallet->cancel();
    // Null when there is no link or the link carries no maker function. Callers must test for it
    // before asking anything.
    m_cloudWallet = m_cloudLink && m_cloudLink->makeCloudWallet ? m_cloudLink->makeCloudWallet() : nullptr;
}

bool CloudPasswordFlow::stillAsking(const QPointer<CloudPasswordFlow>& self, const CloudWalletProtocol* asked)
{
    // The order matters: self must be known to live before its members are read. The asked pointer
    // is just compared, never dereferenced, so it may outlive its object. A different wallet means
    // that the user cancelled or a new request began.
    return self && self->m_window.document() && self->m_cloudWallet.get() == asked;
}

void CloudPasswordFlow::showWaiting(const QString& text)
{
    m_waitingPage->ui.waitingLabel->setText(text);
    m_window.showPage(Page::WaitingForCloud);
}

void CloudPasswordFlow::pressedWaitingCancelButton()
{
    // A cancelled cloud wallet still answers (NO); nothing waits for it any more.
    if (m_cloudWallet)
        m_cloudWallet->cancel();
    // With the pointer cleared, the late answer fails stillAsking and cannot pull the user off the
    // main page.
    m_cloudWallet.reset();
    m_window.showPage(Page::Main);
}

// Asks up to three questions in turn: does the cloud wallet exist, does it still have the wallet's
// old password, and if not, does it already have the new one. An error at any step is shown and
// the new password is then saved locally, so cloud trouble does not block the local change.
void CloudPasswordFlow::checkForMatchingCloudWallet()
{
    showWaiting(tr("Checking for a matching cloud wallet."));
    makeCloudWallet();
    if (!m_cloudWallet) {
        m_window.saveLocally();
        return;
    }
    QPointer<CloudPasswordFlow> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->doesCloudWalletExistWithCompletion(
        [self, asked](bool exists, const std::optional<ErrorObject>& error) {
            if (!stillAsking(self, asked))
                return;
            if (error)
                self->m_window.presentError(*error);
            if (error || !exists) {
                self->m_window.saveLocally();
                return;
            }
            // A match means both wallets shared the old password, so the user is asked whether to
            // change the cloud's too. Otherwise the new password may be the one that brings them
            // together.
            auto matched = [self, asked](bool match, const std::optional<ErrorObject>& checkError) {
                if (!stillAsking(self, asked))
                    return;
                if (checkError) {
                    self->m_window.presentError(*checkError);
                    self->m_window.saveLocally();
                } else if (match) {
                    self->m_window.showPage(Page::CloudWalletPassword);
                } else {
                    self->compareNewPasswordWithCloud();
                }
            };
            // For a wallet without a password, a match means that the cloud wallet has none
            // either, hence the negation: has = false becomes match = true. There is no password
            // to test with isPasswordValid.
            if (self->m_window.isNoPasswordWallet())
                self->m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
                    [matched](bool has, const std::optional<ErrorObject>& e) { matched(!has, e); });
            else
                self->m_cloudWallet->isPasswordValid(self->m_window.passwordChange().currentPassword, matched);
        });
}

void CloudPasswordFlow::compareNewPasswordWithCloud()
{
    QPointer<CloudPasswordFlow> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    // If the new password is already the cloud's, saving locally makes the two equal and no
    // question is needed. If not, the mismatch page warns before anything is saved.
    auto decide = [self, asked](bool match, const std::optional<ErrorObject>& error) {
        if (!stillAsking(self, asked))
            return;
        if (error)
            self->m_window.presentError(*error);
        if (error || match)
            self->m_window.saveLocally();
        else
            self->m_window.showPage(Page::PasswordMismatch);
    };
    const SecurityPasswordChange& change = m_window.passwordChange();
    // An unset updatedPassword means that the password is being removed, so the cloud wallet
    // matches when it has none.
    if (change.updatedPassword)
        m_cloudWallet->isPasswordValid(*change.updatedPassword, decide);
    else
        m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
            [decide](bool has, const std::optional<ErrorObject>& e) { decide(!has, e); });
}

void CloudPasswordFlow::pressedCloudPasswordYesButton()
{
    const SecurityPasswordChange& change = m_window.passwordChange();
    const bool noPassword = !change.updatedPassword;
    // The new values are copied because change refers to the window's own record, which the local
    // save below works with. The local password is saved before the cloud is asked.
    const QString newPassword = change.updatedPassword.value_or(QString());
    const QString newHint = change.updatedHint;
    m_window.savePasswordLocally();
    showWaiting(tr("Updating password of matching cloud wallet."));
    changeCloudPassword(noPassword, newPassword, newHint);
}

// Shared by both paths, and needs a cloud wallet already made. With noPassword true the password
// passed is an empty string, so the flag and not the string tells a removal. The cloud's present
// password is read from the window's record at the time of the call.
void CloudPasswordFlow::changeCloudPassword(bool noPassword, const QString& newPassword, const QString& newHint)
{
    QPointer<CloudPasswordFlow> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->changeCloudWalletPassword(noPassword, newPassword, newHint,
                                             m_window.passwordChange().currentPassword,
                                             [self, asked](bool, const std::optional<ErrorObject>& error) {
                                                 // The bool result is ignored; an error is what gets
                                                 // reported. Either way the flow ends on the main
                                                 // page.
                                                 if (!stillAsking(self, asked))
                                                     return;
                                                 if (error)
                                                     self->m_window.presentError(*error);
                                                 self->m_window.showPage(Page::Main);
                                             });
}

// Finds out which page to show first. A cloud wallet without a password goes straight to choosing
// a new one; one with a password has its hint fetched and must have the current password entered.
// A missing link, a missing cloud wallet or an error leads back to the main page, and nothing is
// saved locally.
void CloudPasswordFlow::changeCloudPasswordOnly()
{
    showWaiting(tr("Checking for cloud wallet."));
    if (!findCloudLink()) {
        m_window.showPage(Page::Main);
        return;
    }
    makeCloudWallet();
    if (!m_cloudWallet) {
        m_window.showPage(Page::Main);
        return;
    }
    QPointer<CloudPasswordFlow> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
        [self, asked](bool has, const std::optional<ErrorObject>& error) {
            if (!stillAsking(self, asked))
                return;
            if (error) {
                self->m_window.presentError(*error);
                self->m_window.showPage(Page::Main);
            } else if (!has) {
                self->m_window.showPage(Page::NewCloudPassword);
            } else {
                self->m_cloudWallet->getHintWithCompletion(
                    [self, asked](const QString& hint, const std::optional<ErrorObject>& hintError) {
                        if (!stillAsking(self, asked))
                            return;
                        if (hintError) {
                            self->m_window.presentError(*hintError);
                            self->m_window.showPage(Page::Main);
                            return;
                        }
                        // Stored before the page is shown, because setUpPage hands the hint to the
                        // page at that moment.
                        self->m_currentCloudPasswordHint = hint;
                        self->m_window.showPage(Page::CurrentCloudPassword);
                    });
            }
        });
}

void CloudPasswordFlow::pressedCurrentCloudPasswordNextButton()
{
    const QString password = m_currentPage->password();
    // An empty entry is refused here without a cloud call.
    if (password.isEmpty()) {
        m_currentPage->showError(tr("Password cannot be empty."), false);
        return;
    }
    m_currentPage->setValidating(true);
    QPointer<CloudPasswordFlow> self(this);
    const CloudWalletProtocol* asked = m_cloudWallet.get();
    m_cloudWallet->isPasswordValid(
        password, [self, asked, password](bool valid, const std::optional<ErrorObject>& error) {
            if (!stillAsking(self, asked))
                return;
            // Ends the validating state before the outcomes part, so the page can be used again
            // after an error or a wrong password.
            self->m_currentPage->setValidating(false);
            if (error) {
                self->m_window.presentError(*error);
                return;
            }
            if (!valid) {
                self->m_currentPage->showError(tr("This is not the correct password. Please try again."), true);
                return;
            }
            // Kept once the cloud has confirmed it, since changeCloudPassword later sends it as
            // the current password.
            self->m_window.passwordChange().currentPassword = password;
            self->m_window.showPage(Page::NewCloudPassword);
        });
}

void CloudPasswordFlow::pressedNewCloudPasswordSaveButton()
{
    SecurityPasswordChange& change = m_window.passwordChange();
    // The page writes straight into the window's record. On false nothing is sent and the page
    // stays on show.
    if (!m_newPage->takeNewPassword(change.updatedPassword, change.updatedHint))
        return;
    showWaiting(tr("Changing password of cloud wallet."));
    changeCloudPassword(!change.updatedPassword, change.updatedPassword.value_or(QString()), change.updatedHint);
}
