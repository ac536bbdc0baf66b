/*
 * Brings the wizard from a stored account or a new sign-in to the accountReady signal. A stored
 * account is copied and checked while the waiting page shows, and a new one comes from a login
 * request; both answers return through completions wrapped by the wizard. The account and its
 * display name are set before accountReady is emitted, so receivers can read them at once. A
 * refused check can lead into a new sign-in, and other failures go back a page or show their cause
 * on the welcome page.
 */
#include "syncui/wizards/CloudAccountFlow.h"

#include "appkit/Alert.h"
#include "sync/locations/CloudTarget.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudWizardService.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/cloudpages/CloudAccountsPage.h"
#include "syncui/wizards/cloudpages/CloudWelcomePage.h"

#include <QTimer>

CloudAccountFlow::CloudAccountFlow(CloudWizardSteps& wizard, CloudWizardService& service)
    : m_wizard(wizard), m_service(service), m_requests(service.accountRequests())
{}

CloudAccountFlow::~CloudAccountFlow() = default;

void CloudAccountFlow::connectPages(CloudServiceSyncSetupWindow& window)
{
    connect(window.welcome, &CloudWelcomePage::loginClicked, this, &CloudAccountFlow::addAccount);
    connect(window.accounts, &CloudAccountsPage::addAccountClicked, this, &CloudAccountFlow::addAccount);
    connect(window.accounts, &CloudAccountsPage::accountChosen, this, &CloudAccountFlow::openTarget);
}

void CloudAccountFlow::start(const std::shared_ptr<Target>& initialAccount)
{
    std::vector<std::shared_ptr<Target>> accounts =
        m_wizard.syncSetup().targetQuickList().getTargetsOfKind(m_service.kind());
    // Read before the list is moved into the page, since the moved-from vector no longer tells
    // whether there were accounts.
    const bool noAccount = accounts.empty();
    m_wizard.pages()->accounts->setAccounts(std::move(accounts));
    if (initialAccount)
        openTarget(initialAccount);
    else
        m_wizard.showCloudServiceSetupTab(noAccount ? CloudWizardSteps::kWelcomePage
                                                    : CloudWizardSteps::kCloudAccountsPage);
}

void CloudAccountFlow::useAccount(const std::shared_ptr<Target>& account)
{
    // Keeps the caller's object itself, not a copy, and emits nothing: no check is made here.
    m_account = account;
    m_displayName = account->name();
}

void CloudAccountFlow::openTarget(const std::shared_ptr<Target>& target)
{
    if (!m_requests)
        return;
    // The first sync later sets the location's name on this object, so it works on a copy and not
    // on the stored target.
    m_account = target->copy();
    m_displayName = target->name();
    m_wizard.dropServiceConnection();
    m_requests->requestAuthorizationCheck(
        m_account, m_wizard.guarded(CloudAccountRequests::ResultCompletion(
                       [this](uint32_t result, const Error& error) { onAuthorizationCheckComplete(result, error); })));
    m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kWaitingPage);
}

void CloudAccountFlow::onAuthorizationCheckComplete(uint32_t result, const Error& error)
{
    if (result == kCloudCacheSuccess) {
        emit accountReady();
    } else if (result == kCloudCacheNotAuthorized) {
        accountNotAuthorized();
    } else {
        // Without an error to present, the wizard just leaves the waiting page.
        if (error)
            m_wizard.presentError(*error);
        m_wizard.returnToPreviousTab();
    }
}

void CloudAccountFlow::addAccount()
{
    if (!m_requests)
        return;
    // Stays disabled while the request runs, so the button cannot start a second login; both
    // outcomes in loginCompletedWithResult enable it again.
    m_wizard.pages()->welcome->setLoginEnabled(false);
    m_wizard.pages()->welcome->showLoginFailure(QString());
    m_requests->requestLogin(m_wizard.pages(),
                             m_wizard.guarded(CloudAccountRequests::LoginCompletion(
                                 [this](uint32_t result, const Error& error, const std::shared_ptr<Target>& target) {
                                     loginCompletedWithResult(result, error, target);
                                 })));
}

void CloudAccountFlow::loginCompletedWithResult(uint32_t result, const Error& error,
                                                const std::shared_ptr<Target>& target)
{
    CloudServiceSyncSetupWindow& window = *m_wizard.pages();
    // The sign-in happened in the browser: come back to the front.
    window.raise();
    window.activateWindow();
    // A success that brings no target is handled as a failure, as there would be no account to go
    // on with.
    if (result != kCloudCacheSuccess || !target) {
        // A sign-in refused or not completed is no error to present, but the page says why it
        // did not sign in, as the service told it.
        if (error && m_requests->showsLoginFailure(*error))
            m_wizard.presentError(*error);
        else
            window.welcome->showLoginFailure(loginFailureText(error));
        window.welcome->setLoginEnabled(true);
        // The waiting page is current when this login followed a refused check of a stored
        // account. A login started from the welcome or accounts page did not change the page, so
        // there is nothing to go back from.
        if (m_wizard.currentTab() == CloudWizardSteps::kWaitingPage)
            m_wizard.returnToPreviousTab();
        return;
    }
    window.welcome->setLoginEnabled(true);
    m_account = target;
    const auto cloudTarget = std::dynamic_pointer_cast<CloudTarget>(target);
    // The first text that is not empty wins: the target's name, then a cloud target's email, then
    // the service name. A target with no name but an email is thus proposed under the email.
    if (!target->name().isEmpty())
        m_displayName = target->name();
    else if (cloudTarget && !cloudTarget->email().isEmpty())
        m_displayName = cloudTarget->email();
    else
        m_displayName = target->serviceName();
    emit accountReady();
}

QString CloudAccountFlow::loginFailureText(const Error& error) const
{
    const QString service = m_service.serviceName();
    const QString cause = error ? CloudCacheError::causeOf(*error) : QString();
    if (cause.isEmpty())
        return CloudWizardSteps::wizardText("Kestrin could not sign in to %1.").arg(service);
    // Both texts go into one arg call, so a percent sign and digit within the service name is not
    // taken for a placeholder.
    return CloudWizardSteps::wizardText("Kestrin could not sign in to %1: %2").arg(service, cause);
}

void CloudAccountFlow::accountNotAuthorized()
{
    // Only a service of signed-in accounts answers that an account no longer authorizes Kestrin.
    if (!m_requests)
        return;
    const int answer =
        m_wizard.showAlert(CloudWizardSteps::wizardText("Unauthorized"), m_requests->unauthorizedMessage(),
                           CloudWizardSteps::wizardText("OK"), CloudWizardSteps::wizardText("Cancel"));
    // The window can be gone by the time the alert is answered, and then there is no page to lead
    // back to.
    if (!m_wizard.pages())
        return;
    // The new login starts from the event loop, once the completion that reported the refusal has
    // returned. The timer is bound to this object and does not fire after its destruction, and the
    // window is looked up again because it may close in between.
    if (answer == Alert::firstButtonReturn)
        QTimer::singleShot(0, this, [this] {
            if (m_wizard.pages())
                addAccount();
        });
    else
        m_wizard.returnToPreviousTab();
}
