#include "syncui/wizards/CloudAccountFlow.h"

#include "appkit/Alert.h"
#include "sync/CloudTarget.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/cloudpages/CloudAccountsPage.h"
#include "syncui/wizards/cloudpages/CloudWelcomePage.h"

#include <QTimer>

CloudAccountFlow::CloudAccountFlow(CloudWizardSteps& wizard) : m_wizard(wizard) {}

CloudAccountFlow::~CloudAccountFlow() = default;

void CloudAccountFlow::connectPages(CloudServiceSyncSetupWindow& window)
{
    connect(window.welcome, &CloudWelcomePage::loginClicked, this, &CloudAccountFlow::addAccount);
    connect(window.accounts, &CloudAccountsPage::addAccountClicked, this, &CloudAccountFlow::addAccount);
    connect(window.accounts, &CloudAccountsPage::accountChosen, this, &CloudAccountFlow::openTarget);
}

void CloudAccountFlow::openTarget(const std::shared_ptr<Target>& target)
{
    using ResultCompletion = CloudWizardService::ResultCompletion;
    m_wizard.state().selectedTarget = target->copy();
    m_wizard.state().targetDisplayName = target->name();
    m_wizard.service().dropServiceConnection();
    m_wizard.service().requestAuthorizationCheck(m_wizard.guarded(ResultCompletion(
        [this](uint32_t result, const Error& error) { onAuthorizationCheckComplete(result, error); })));
    m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kWaitingPage);
}

void CloudAccountFlow::onAuthorizationCheckComplete(uint32_t result, const Error& error)
{
    if (result == kCloudCacheSuccess) {
        continueWithAccount();
    } else if (result == kCloudCacheNotAuthorized) {
        accountNotAuthorized();
    } else {
        if (error)
            m_wizard.presentError(*error);
        m_wizard.returnToPreviousTab();
    }
}

void CloudAccountFlow::addAccount()
{
    m_wizard.pages()->welcome->setLoginEnabled(false);
    m_wizard.service().requestLogin(
        m_wizard.guarded(std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)>(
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
    if (result != kCloudCacheSuccess || !target) {
        if (error && m_wizard.service().showsLoginFailure(*error))
            m_wizard.presentError(*error);
        window.welcome->setLoginEnabled(true);
        if (m_wizard.currentTab() == CloudWizardSteps::kWaitingPage)
            m_wizard.returnToPreviousTab();
        return;
    }
    window.welcome->setLoginEnabled(true);
    m_wizard.state().selectedTarget = target;
    const auto cloudTarget = std::dynamic_pointer_cast<CloudTarget>(target);
    if (!target->name().isEmpty())
        m_wizard.state().targetDisplayName = target->name();
    else if (cloudTarget && !cloudTarget->email().isEmpty())
        m_wizard.state().targetDisplayName = cloudTarget->email();
    else
        m_wizard.state().targetDisplayName = target->serviceName();
    continueWithAccount();
}

void CloudAccountFlow::continueWithAccount()
{
    if (m_wizard.state().setupType == 0)
        m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kChooseWalletPage);
    else
        m_wizard.initializeAndShowCloudWalletsPanel();
}

void CloudAccountFlow::accountNotAuthorized()
{
    const int answer =
        m_wizard.showAlert(CloudWizardSteps::wizardText("Unauthorized"), m_wizard.service().unauthorizedMessage(),
                           CloudWizardSteps::wizardText("OK"), CloudWizardSteps::wizardText("Cancel"));
    if (!m_wizard.pages())
        return;
    if (answer == Alert::firstButtonReturn)
        QTimer::singleShot(0, this, [this] {
            if (m_wizard.pages())
                addAccount();
        });
    else
        m_wizard.returnToPreviousTab();
}
