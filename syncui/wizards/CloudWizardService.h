#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/api/CloudWalletProtocol.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Target;
struct WalletTargetLink;

// The account requests of a cloud wizard's service, which the Dropbox and iCloud wizards replace:
// the cloud wizard's flows ask them through its steps.
class CloudWizardService {
public:
    using Error = std::optional<ErrorObject>;
    using ResultCompletion = std::function<void(uint32_t, const Error&)>;
    using LoginCompletion = std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)>;
    using ListCompletion = std::function<void(uint32_t, const Error&, const QStringList&)>;

    // The service: results 0 success, 2 the account no longer authorizes Kestrin, any other a
    // failure with its error (when there is one).
    virtual QString serviceName() const = 0;
    virtual void requestLogin(LoginCompletion completion) = 0;
    // Whether a log-in failure is shown (cancelled and not-authorized are not).
    virtual bool showsLoginFailure(const ErrorObject& error) const = 0;
    virtual void requestAuthorizationCheck(ResultCompletion completion) = 0;
    virtual void requestCloudWalletList(ListCompletion completion) = 0;
    // The alert's text when the account no longer authorizes Kestrin.
    virtual QString unauthorizedMessage() const = 0;
    // Drops the service objects so that no answer comes any more.
    virtual void dropServiceConnection() = 0;
    // The cloud wallet of that name at the selected account.
    virtual std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const QString& name) = 0;
    virtual bool isWalletAvailableToSync(const QString& name) const = 0;
    // Unpacks the chosen cloud wallet into a new wallet file at the path.
    virtual void extractCloudWallet(const QString& walletPath, const QString& password,
                                    CloudWalletProtocol::Answer completion) = 0;
    // Why the selected account's token cannot be kept sealed (no keyring); none when it can.
    virtual std::optional<ErrorObject> tokenSealingRefusal() const = 0;
    // Whether the wallet's link (to a stored target) is the selected account's, and bringing it
    // up to date for the account with direction 0; false after a refusal.
    virtual bool isLinkOfSelectedTarget(const WalletTargetLink& link) const = 0;
    virtual bool updateLinkOfSelectedTarget(WalletTargetLink* link) = 0;

protected:
    ~CloudWizardService() = default;
};
