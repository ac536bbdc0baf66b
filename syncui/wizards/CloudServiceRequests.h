#pragma once
#include "sync/locations/CloudDriveCacheMakers.h"
#include "syncui/wizards/CloudWizardService.h"

#include <memory>

class CloudServiceCache;
struct CloudDrive;

// The cloud-drive wizard's service (OneDrive, Google Drive: the drive's row of the drives' table):
// the requests about an account go through one service cache made on first need, over a core
// cache the makers make; the cloud wallets are its containers.
class CloudServiceRequests final : public CloudWizardService, private CloudAccountRequests {
public:
    // One type under both bases' name.
    using Error = CloudWizardService::Error;

    CloudServiceRequests(const Sync::CloudDriveCacheMakers& makers, const CloudDrive& drive);
    ~CloudServiceRequests() override;

    Sync::SyncLocationKind kind() const override;
    QString serviceName() const override;
    CloudAccountRequests* accountRequests() override { return this; }
    void requestCloudWalletList(const std::shared_ptr<Target>& account, ListCompletion completion) override;
    // Forgets the cache, and with it the answers still to come.
    void dropConnection() override;
    std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const std::shared_ptr<Target>& account,
                                                         const QString& name) override;
    void fetchWallet(const std::shared_ptr<CloudWalletProtocol>& cloudWallet, const QString& fileName,
                     const QString& walletPath, const QString& password,
                     CloudWalletProtocol::Answer completion) override;
    std::optional<ErrorObject> tokenSealingRefusal(const Target& account) const override;
    // The stored target of the same drive and account; it takes the name the location has and the
    // account's values.
    bool isLinkOfAccount(const WalletTargetLink& link, const Target& account) const override;
    bool updateLinkOfAccount(SyncSetup& setup, WalletTargetLink* link, const std::shared_ptr<Target>& account,
                             WalletPathChangeDelegate& delegate) override;

private:
    void requestLogin(QWidget* window, LoginCompletion completion) override;
    // Cancelled and not-authorized sign-ins are not shown.
    bool showsLoginFailure(const ErrorObject& error) const override;
    void requestAuthorizationCheck(const std::shared_ptr<Target>& account, ResultCompletion completion) override;
    QString unauthorizedMessage() const override;

    // The cache for the account.
    CloudServiceCache& cache(const std::shared_ptr<Target>& account);

    const Sync::CloudDriveCacheMakers& m_makers;
    const CloudDrive& m_drive;
    std::shared_ptr<CloudServiceCache> m_cache;
};
