#pragma once
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxTransferDelegate.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include <QString>

#include <functional>
#include <memory>

struct SyncLocationKinds;

class DropboxCloudWallet;
class DropboxFileTransfer2;
class DropboxTarget;

// The cloud wizard's pages for a Dropbox account. The account is held as four strings (uid, token,
// secret, display name) and a target is built from them whenever one is needed; the service is the
// program's Dropbox client over the access to the user's accounts the locations carry, which
// answers this wizard as its delegate. Each pending answer (sign-in,
// authorization check, wallet list) is called once and dropped; dropping the client (the waiting
// page's Cancel, opening another account) means no answer comes later.
class DropboxSyncSetupController : public CloudServiceSyncSetupController, private DropboxTransferDelegate {
    Q_OBJECT
public:
    DropboxSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent = nullptr);
    ~DropboxSyncSetupController() override;

    // Shows the sheet on the parent for the wallet ("" for none: a cloud wallet is fetched) and an
    // account to open at once (may be null). The set-up stays the caller's and must outlive the sheet.
    void showDropboxSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                       const std::shared_ptr<DropboxTarget>& initialTarget, SyncSetup& syncSetup,
                                       std::shared_ptr<SyncDeviceFinder> availableTargets);

    // Sets a changed direction (-1 keeps it; any direction but 3 also clears the revoked mark) and
    // copies a non-null location name, token and secret that differ, then stores the target; false
    // for no link, a link to another kind of target, or a refusal of the set-up (its error given).
    bool changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName, const QString& userToken,
                                         const QString& userSecret, int32_t syncDirection,
                                         std::optional<ErrorObject>* error);

    const QString& dropboxUid() const { return m_dropboxUid; }
    const QString& dropboxDisplayName() const { return m_dropboxDisplayName; }

protected:
    QString serviceName() const override;
    std::vector<std::shared_ptr<Target>> storedAccounts() const override;
    void requestLogin(std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)> completion) override;
    bool showsLoginFailure(const ErrorObject& error) const override;
    void requestAuthorizationCheck(ResultCompletion completion) override;
    void requestCloudWalletList(std::function<void(uint32_t, const Error&, const QStringList&)> completion) override;
    std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const QString& name) override;
    void extractCloudWallet(const QString& walletPath, const QString& password,
                            CloudWalletProtocol::Answer completion) override;
    void dropServiceConnection() override;
    QString unauthorizedMessage() const override;
    bool isLinkOfSelectedTarget(const WalletTargetLink& link) const override;
    bool updateLinkOfSelectedTarget(WalletTargetLink* link) override;
    std::optional<ErrorObject> tokenSealingRefusal() const override;

private:
    // The client's answers.
    void LoginCompleted(const LoginCompletedEventArgs& args) override;
    void AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs& args) override;
    void GetDropboxCloudWalletsCompleted(const GetDropboxCloudWalletsCompletedEventArgs& args) override;
    void DownloadWalletCompleted(const DownloadWalletCompletedEventArgs&) override {}
    void UploadWalletCompleted(const UploadWalletCompletedEventArgs&) override {}
    void DoesWalletExistCompleted(const DoesWalletExistCompletedEventArgs&) override {}
    void GetWalletRevisionCompleted(const GetWalletRevisionCompletedEventArgs&) override {}
    void authorizeFromViewController() override;

    DropboxFileTransfer2& dropboxFileTransfer();
    // A target of the four strings under the name.
    std::shared_ptr<DropboxTarget> buildTarget(const QString& name) const;

    const DropboxAccountAccess m_access;
    QString m_dropboxUid;
    QString m_userToken;
    QString m_userSecret;
    QString m_dropboxDisplayName;
    std::unique_ptr<DropboxFileTransfer2> m_dropboxFileTransfer;
    std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)> m_onLoginCompleteBlock;
    ResultCompletion m_onAuthorizationCheckCompleteBlock;
    std::function<void(uint32_t, const Error&, const QStringList&)> m_onGetDropboxCloudWalletsCompleteBlock;
    std::shared_ptr<DropboxCloudWallet> m_dropboxCloudWallet;
};
