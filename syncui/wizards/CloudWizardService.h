#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/api/CloudWalletProtocol.h"
#include "sync/locations/SyncLocation.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class SyncSetup;
class Target;
class WalletPathChangeDelegate;
struct WalletTargetLink;

// The sign-in and the stored accounts' check of a service whose user signs in to accounts (the
// cloud drives, Dropbox). Results: 0 success, 2 the account no longer authorizes Kestrin, any
// other a failure with its error (when there is one). Every answer comes later, on this thread.
class CloudAccountRequests {
public:
    using Error = std::optional<ErrorObject>;
    using ResultCompletion = std::function<void(uint32_t, const Error&)>;
    using LoginCompletion = std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)>;

    // Signs in to an account (through the browser, over the window); the answer brings its target.
    virtual void requestLogin(QWidget* window, LoginCompletion completion) = 0;
    // Whether a failed sign-in's error is shown.
    virtual bool showsLoginFailure(const ErrorObject& error) const = 0;
    virtual void requestAuthorizationCheck(const std::shared_ptr<Target>& account, ResultCompletion completion) = 0;
    // The alert's text when the account no longer authorizes Kestrin.
    virtual QString unauthorizedMessage() const = 0;

protected:
    ~CloudAccountRequests() = default;
};

// The service a cloud wizard is handed, chosen by the kind it sets up: the drives' requests
// (`CloudServiceRequests`), Dropbox's or iCloud Drive's. The wizard's flows ask it about the
// account they hold, and it keeps no account of its own.
class CloudWizardService {
public:
    using Error = CloudAccountRequests::Error;
    using ListCompletion = std::function<void(uint32_t, const Error&, const QStringList&)>;

    virtual ~CloudWizardService() = default;

    virtual Sync::SyncLocationKind kind() const = 0;
    virtual QString serviceName() const = 0;
    // Signing in and checking stored accounts; null where the user neither signs in nor chooses
    // an account, which folderAccount() then is.
    virtual CloudAccountRequests* accountRequests() = 0;
    // The one account of a service kept as a folder in step (iCloud Drive); null for the others.
    virtual std::shared_ptr<Target> folderAccount() const { return nullptr; }
    // While that folder is missing (the service is off then): the alert saying where it is expected
    // and which setting names it. The folder the user chooses instead is set with setAccountFolder.
    struct MissingFolder {
        QString title;
        QString message;
    };
    virtual std::optional<MissingFolder> missingAccountFolder() const { return std::nullopt; }
    virtual void setAccountFolder(const QString&) {}
    // The account's cloud wallets (same results as the account requests).
    virtual void requestCloudWalletList(const std::shared_ptr<Target>& account, ListCompletion completion) = 0;
    // Drops the service's connections: no answer of a request made before comes any more.
    virtual void dropConnection() = 0;

    // The container of the account's cloud wallet of that name, whose password is asked for; null
    // where the wallets are plain wallet files of a folder (iCloud Drive), which have none.
    virtual std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const std::shared_ptr<Target>& account,
                                                                 const QString& name) = 0;
    // Brings the chosen wallet into a new file at the path: the container unpacked with the
    // password, or the plain file of that name copied.
    virtual void fetchWallet(const std::shared_ptr<CloudWalletProtocol>& cloudWallet, const QString& fileName,
                             const QString& walletPath, const QString& password,
                             CloudWalletProtocol::Answer completion) = 0;

    // Why the account's secret cannot be kept sealed (no keyring); none when it can or it has none.
    virtual std::optional<ErrorObject> tokenSealingRefusal(const Target&) const { return std::nullopt; }
    // Whether the wallet's link (to a stored target) is the account's; and bringing it up to date for
    // the account with direction 0, the delegate asked before a path change; false after a refusal.
    virtual bool isLinkOfAccount(const WalletTargetLink& link, const Target& account) const = 0;
    virtual bool updateLinkOfAccount(SyncSetup& setup, WalletTargetLink* link, const std::shared_ptr<Target>& account,
                                     WalletPathChangeDelegate& delegate) = 0;
};
