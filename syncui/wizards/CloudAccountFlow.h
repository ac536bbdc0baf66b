#pragma once
#include "base/qt/ErrorObject.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class CloudWizardSteps;
class CloudServiceSyncSetupWindow;
class Target;

// The cloud wizard's first pages: the welcome page's sign-in and the stored accounts page, each
// account checked (on the waiting page) to still authorize Kestrin before the wizard goes on to
// the choice of wallet. The sign-in and the check are the wizard's hooks.
class CloudAccountFlow : public QObject {
    Q_OBJECT
public:
    explicit CloudAccountFlow(CloudWizardSteps& wizard);
    ~CloudAccountFlow() override;

    // The buttons of the pages this flow leads.
    void connectPages(CloudServiceSyncSetupWindow& window);
    // Selects a copy of the account and checks it.
    void openTarget(const std::shared_ptr<Target>& target);
    // Signs in to a new account.
    void addAccount();
    // The account no longer authorizes Kestrin: signing in again, or back.
    void accountNotAuthorized();

private:
    using Error = std::optional<ErrorObject>;

    void onAuthorizationCheckComplete(uint32_t result, const Error& error);
    void loginCompletedWithResult(uint32_t result, const Error& error, const std::shared_ptr<Target>& target);
    void continueWithAccount();

    CloudWizardSteps& m_wizard;
};
