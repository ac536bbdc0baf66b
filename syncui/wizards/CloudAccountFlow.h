#pragma once
#include "base/qt/ErrorObject.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class CloudAccountRequests;
class CloudServiceSyncSetupWindow;
class CloudWizardService;
class CloudWizardSteps;
class Target;

// The cloud wizard's account: the welcome page's sign-in and the stored accounts page, each
// account checked (on the waiting page) to still authorize Kestrin before the wizard goes on with
// it. It holds the account chosen (a copy of a stored one, or the one signed in to) and the name
// the location is proposed under.
class CloudAccountFlow : public QObject {
    Q_OBJECT
public:
    CloudAccountFlow(CloudWizardSteps& wizard, CloudWizardService& service);
    ~CloudAccountFlow() override;

    // The buttons of the pages this flow leads.
    void connectPages(CloudServiceSyncSetupWindow& window);
    // Opens the account passed in, else shows the stored accounts (the welcome page when there are
    // none).
    void start(const std::shared_ptr<Target>& initialAccount);
    // Selects a copy of the account and checks it.
    void openTarget(const std::shared_ptr<Target>& target);
    // Signs in to a new account.
    void addAccount();
    // The account no longer authorizes Kestrin: signing in again, or back.
    void accountNotAuthorized();
    // The account the user neither signs in to nor chooses (the folder's).
    void useAccount(const std::shared_ptr<Target>& account);

    // Null until an account was chosen.
    const std::shared_ptr<Target>& account() const { return m_account; }
    const QString& displayName() const { return m_displayName; }

signals:
    // The account was signed in to or checked: the wizard goes on with it.
    void accountReady();

private:
    using Error = std::optional<ErrorObject>;

    void onAuthorizationCheckComplete(uint32_t result, const Error& error);
    void loginCompletedWithResult(uint32_t result, const Error& error, const std::shared_ptr<Target>& target);
    // What the welcome page says of a sign-in that did not sign in.
    QString loginFailureText(const Error& error) const;

    CloudWizardSteps& m_wizard;
    CloudWizardService& m_service;
    CloudAccountRequests* const m_requests;
    std::shared_ptr<Target> m_account;
    QString m_displayName;
};
