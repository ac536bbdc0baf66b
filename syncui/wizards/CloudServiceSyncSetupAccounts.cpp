// What the wizard's accounts ask of the service: the stored accounts, the sign-in and the check
// that an account still authorizes Kestrin (the pages are the account flow's).
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "sync/SyncLocationKinds.h"
#include "sync/SyncSetup.h"
#include "syncui/wizards/CloudAccountFlow.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"

std::vector<std::shared_ptr<Target>> CloudServiceSyncSetupController::storedAccounts() const
{
    // Without a kind there is nothing to look up, and the list is empty.
    return m_kind ? m_state.syncSetup->targetQuickList().getTargetsOfKind(*m_kind)
                  : std::vector<std::shared_ptr<Target>>();
}

void CloudServiceSyncSetupController::dropServiceConnection()
{
    // An answer's stillWaiting() test compares the number from the time of its request with this
    // one: a request made at 4 finds 5 after the drop and is not taken.
    ++m_generation;
    m_service.drop();
}

void CloudServiceSyncSetupController::requestLogin(
    std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)> completion)
{
    m_service.login(m_window, m_state.selectedTarget, std::move(completion));
}

bool CloudServiceSyncSetupController::showsLoginFailure(const ErrorObject& error) const
{
    return CloudServiceRequests::showsLoginFailure(error);
}

void CloudServiceSyncSetupController::requestAuthorizationCheck(ResultCompletion completion)
{
    // Nothing is answered here: the completion goes to the service along with the selected target.
    m_service.checkAuthorization(m_state.selectedTarget, std::move(completion));
}

void CloudServiceSyncSetupController::openTarget(const std::shared_ptr<Target>& target)
{
    // The account steps belong to the flow; this method and the next two only pass the call on.
    m_accountFlow->openTarget(target);
}

void CloudServiceSyncSetupController::addAccount() { m_accountFlow->addAccount(); }

void CloudServiceSyncSetupController::accountNotAuthorized() { m_accountFlow->accountNotAuthorized(); }

QString CloudServiceSyncSetupController::unauthorizedMessage() const
{
    // tr() looks the text up under this class's name, the context CloudServiceRequests names
    // outright, so both must keep the same wording to share one translation.
    return tr("Kestrin is not authorized to access this account.  You'll need to login again to allow Kestrin "
              "access.");
}
