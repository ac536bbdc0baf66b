// The wizard's accounts: signing in, opening a stored account and checking that it still
// authorizes Kestrin.
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "appkit/Alert.h"
#include "sync/CloudTarget.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncSetup.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/cloudpages/CloudWelcomePage.h"

#include <QTimer>

std::vector<std::shared_ptr<Target>> CloudServiceSyncSetupController::storedAccounts() const
{
    const std::optional<Sync::SyncLocationKind> kind = m_locations.targetClasses.kindOfClass(m_cloudTargetClass);
    return kind ? m_syncSetup->targetQuickList().getTargetsOfKind(*kind) : std::vector<std::shared_ptr<Target>>();
}

void CloudServiceSyncSetupController::dropServiceConnection()
{
    ++m_generation;
    m_service.drop();
}

void CloudServiceSyncSetupController::requestLogin(
    std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)> completion)
{
    m_service.login(m_window, m_selectedTarget, std::move(completion));
}

bool CloudServiceSyncSetupController::showsLoginFailure(const ErrorObject& error) const
{
    return CloudServiceRequests::showsLoginFailure(error);
}

void CloudServiceSyncSetupController::requestAuthorizationCheck(ResultCompletion completion)
{
    m_service.checkAuthorization(m_selectedTarget, std::move(completion));
}

void CloudServiceSyncSetupController::openTarget(const std::shared_ptr<Target>& target)
{
    m_selectedTarget = target->copy();
    m_targetDisplayName = target->name();
    dropServiceConnection();
    requestAuthorizationCheck(guarded(ResultCompletion(
        [this](uint32_t result, const Error& error) { onAuthorizationCheckComplete(result, error); })));
    showCloudServiceSetupTab(kWaitingPage);
}

void CloudServiceSyncSetupController::onAuthorizationCheckComplete(uint32_t result, const Error& error)
{
    if (result == kCloudCacheSuccess) {
        continueWithAccount();
    } else if (result == kCloudCacheNotAuthorized) {
        accountNotAuthorized();
    } else {
        if (error)
            presentError(*error);
        returnToPreviousTab();
    }
}

void CloudServiceSyncSetupController::addAccount()
{
    m_window->welcome->setLoginEnabled(false);
    requestLogin(guarded(std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)>(
        [this](uint32_t result, const Error& error, const std::shared_ptr<Target>& target) {
            loginCompletedWithResult(result, error, target);
        })));
}

void CloudServiceSyncSetupController::loginCompletedWithResult(uint32_t result, const Error& error,
                                                               const std::shared_ptr<Target>& target)
{
    // The sign-in happened in the browser: come back to the front.
    m_window->raise();
    m_window->activateWindow();
    if (result != kCloudCacheSuccess || !target) {
        if (error && showsLoginFailure(*error))
            presentError(*error);
        m_window->welcome->setLoginEnabled(true);
        if (m_currentTab == kWaitingPage)
            returnToPreviousTab();
        return;
    }
    m_window->welcome->setLoginEnabled(true);
    m_selectedTarget = target;
    const auto cloudTarget = std::dynamic_pointer_cast<CloudTarget>(target);
    if (!target->name().isEmpty())
        m_targetDisplayName = target->name();
    else if (cloudTarget && !cloudTarget->email().isEmpty())
        m_targetDisplayName = cloudTarget->email();
    else
        m_targetDisplayName = target->serviceName();
    continueWithAccount();
}

void CloudServiceSyncSetupController::continueWithAccount()
{
    if (m_setupType == 0)
        showCloudServiceSetupTab(kChooseWalletPage);
    else
        initializeAndShowCloudWalletsPanel();
}

QString CloudServiceSyncSetupController::unauthorizedMessage() const
{
    return tr("Kestrin is not authorized to access this account.  You'll need to login again to allow Kestrin "
              "access.");
}

void CloudServiceSyncSetupController::accountNotAuthorized()
{
    const int answer = showAlert(tr("Unauthorized"), unauthorizedMessage(), tr("OK"), tr("Cancel"));
    if (!m_window)
        return;
    if (answer == Alert::firstButtonReturn)
        QTimer::singleShot(0, this, [this] {
            if (m_window)
                addAccount();
        });
    else
        returnToPreviousTab();
}
