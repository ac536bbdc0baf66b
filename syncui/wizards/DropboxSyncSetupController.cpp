// The Dropbox wizard's service: the account's four strings (uid, token, secret, display name) are
// its target's, the Dropbox client answers as its delegate, the cloud wallet is unpacked blocking,
// and a stored link is found by its location or its account id.
#include "syncui/wizards/DropboxSyncSetupController.h"

#include "base/QtStrings.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"
#include "synclocations/dropbox/DropboxResult.h"
#include "synclocations/dropbox/DropboxTransferDelegate.h"
#include "synclocations/dropbox/app/DropboxCloudWallet.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "syncui/wizards/CloudLinkChanges.h"
#include "syncui/wizards/CloudWalletExtraction.h"
#include "syncui/wizards/CloudWizardService.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// The direction of a link that is turned off.
constexpr int32_t kNoSync = 3;

// Calls the pending answer once and forgets it.
template <class Block, class... Args>
void callOnce(Block& block, Args&&... args)
{
    // The slot is emptied before the call, because the completion may start another request of the
    // same kind and fill the slot again; clearing it afterwards would lose that new completion. A
    // second answer to the same request finds the slot empty and does nothing.
    Block pending = std::move(block);
    // A moved-from std::function has no defined content, so it is set to null explicitly.
    block = nullptr;
    if (pending)
        pending(std::forward<Args>(args)...);
}

// An account's four strings but its display name, read from its target; the secrets are wiped when
// this goes. The wizard's accounts are the Dropbox targets its service made or the set-up stores.
struct Credentials {
    // The casts are to references, so an account that is not a DropboxTarget throws std::bad_cast
    // instead of giving empty strings.
    explicit Credentials(const Target& account)
        : uid(account.location()), token(dynamic_cast<const DropboxTarget&>(account).userToken()),
          secret(dynamic_cast<const DropboxTarget&>(account).userSecret())
    {}
    ~Credentials()
    {
        wipeString(token);
        wipeString(secret);
    }
    // Not copyable, so the one holder that wipes the strings is the only one; methods make it as a
    // local and lose it on return.
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;

    const QString uid;
    QString token;
    QString secret;
};

// Turns the Dropbox client's delegate calls into the completions the wizard passes in. Each kind
// of request has one slot: the request stores its completion there and then calls the client, and
// the matching Completed method empties the slot through callOnce. A second request of the same
// kind replaces the completion of one still pending. The sign-in requests are a private base,
// handed out through accountRequests.
class DropboxWizardService final : public CloudWizardService,
                                   private CloudAccountRequests,
                                   private DropboxTransferDelegate {
public:
    // One type under both bases' name.
    using Error = CloudWizardService::Error;

    explicit DropboxWizardService(const SyncLocationKinds& locations)
        : m_access(dropboxAccessOrNone(locations.dropboxAccess))
    {}
    // The client holds this object as its delegate, so it goes first, while the completion slots
    // still exist. Left to member order, the slots would be destroyed before it.
    ~DropboxWizardService() override { m_dropboxFileTransfer.reset(); }

    Sync::SyncLocationKind kind() const override { return Sync::kLocationDropbox; }
    QString serviceName() const override { return QStringLiteral("Dropbox"); }
    CloudAccountRequests* accountRequests() override { return this; }

    void requestCloudWalletList(const std::shared_ptr<Target>& account, ListCompletion completion) override
    {
        // The slot is filled before the client is called, so that an answer finds it however soon
        // it comes.
        m_onGetDropboxCloudWalletsCompleteBlock = std::move(completion);
        const Credentials credentials(*account);
        dropboxFileTransfer().getDropboxCloudWallets(credentials.uid, credentials.token, credentials.secret);
    }

    // The client goes first and then the slots, which leaves no completion to call. The service
    // stays usable, since the next request makes a new client.
    void dropConnection() override
    {
        m_dropboxFileTransfer.reset();
        m_onLoginCompleteBlock = nullptr;
        m_onAuthorizationCheckCompleteBlock = nullptr;
        m_onGetDropboxCloudWalletsCompleteBlock = nullptr;
    }

    std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const std::shared_ptr<Target>& account,
                                                         const QString& name) override
    {
        const Credentials credentials(*account);
        return DropboxCloudWallet::create(m_access, credentials.uid, credentials.token, credentials.secret, name);
    }

    // Downloads, unpacks and moves the wallet in one go. The completion is called exactly once on
    // each path, before this method returns. The name parameter is not needed, as the container
    // already stands for one wallet.
    void fetchWallet(const std::shared_ptr<CloudWalletProtocol>& chosen, const QString&, const QString& walletPath,
                     const QString& password, CloudWalletProtocol::Answer completion) override
    {
        const auto cloudWallet = std::dynamic_pointer_cast<DropboxCloudWallet>(chosen);
        // A null container or one of another service ends here, as a failure without an error.
        if (!cloudWallet) {
            completion(false, std::nullopt);
            return;
        }
        // Blocking, on this thread: the container was downloaded by the password questions.
        Error error;
        if (!cloudWallet->downloadCloudWallet(&error)) {
            completion(false, error);
            return;
        }
        // The wallet is unpacked to a path derived from the download and moved to its final place
        // only when complete, so a wrong password leaves no partial file at the wallet path.
        const QString extracted = extractionPathFor(cloudWallet->downloadedCloudWalletPath());
        if (!cloudWallet->extractWalletToFile(extracted, password, &error)) {
            // Removes whatever a failed extraction left behind; if there is no file, the call
            // merely returns false.
            QFile::remove(extracted);
            completion(false, error);
            return;
        }
        const Error moveError = moveExtractedWallet(extracted, walletPath);
        // The move reports only an optional error, so having none means success.
        completion(!moveError, moveError);
    }

    std::optional<ErrorObject> tokenSealingRefusal(const Target& account) const override
    {
        const Credentials credentials(account);
        return sealingRefusal(tokenSealing(), credentials.token, DropboxTarget::keychainAccount);
    }

    // The kind is compared first, so an equal id at another service does not match. For uid "42",
    // a Dropbox link matches when either its location or its account id is "42".
    bool isLinkOfAccount(const WalletTargetLink& link, const Target& account) const override
    {
        const QString& uid = account.location();
        return link.target->isOfKind(Sync::kLocationDropbox) &&
               (link.target->location() == uid || link.target->accountId() == uid);
    }

    // Only the token and secret are taken over from the account; the location and name of the
    // link's stored target stay as they are.
    bool updateLinkOfAccount(SyncSetup& setup, WalletTargetLink* link, const std::shared_ptr<Target>& account,
                             WalletPathChangeDelegate& delegate) override
    {
        const Credentials credentials(*account);
        return changeTargetForWalletTargetLink(setup, link, credentials.token, credentials.secret, 0, delegate);
    }

private:
    // The window is unused because the sign-in page opens in the browser. The completion stays in
    // its slot through the authorizeFromViewController step until LoginCompleted arrives.
    void requestLogin(QWidget*, LoginCompletion completion) override
    {
        m_onLoginCompleteBlock = std::move(completion);
        dropboxFileTransfer().verifyLogin();
    }

    bool showsLoginFailure(const ErrorObject&) const override { return true; }

    void requestAuthorizationCheck(const std::shared_ptr<Target>& account, ResultCompletion completion) override
    {
        m_onAuthorizationCheckCompleteBlock = std::move(completion);
        const Credentials credentials(*account);
        dropboxFileTransfer().isDropboxAccountUnauthorized(credentials.uid, credentials.token, credentials.secret);
    }

    QString unauthorizedMessage() const override
    {
        return QCoreApplication::translate("DropboxSyncSetupController",
                                           "Kestrin is not authorized to access this Dropbox account.  You'll need to "
                                           "login again to allow Kestrin access.");
    }

    // The client's answers.
    void LoginCompleted(const LoginCompletedEventArgs& args) override
    {
        // A failed sign-in passes on the client's result and error with a null target, so a
        // receiver has to check the result before using the target.
        if (args.result() != kDropboxSuccess) {
            callOnce(m_onLoginCompleteBlock, args.result(), args.error(), nullptr);
            return;
        }
        const DropboxAccountInfo& account = args.accountInfo();
        // The account is named by its display name, else by its e-mail address, else by this fixed
        // text, so the name is never empty.
        QString displayName = QStringLiteral("My Dropbox");
        if (!account.displayName.isEmpty())
            displayName = account.displayName;
        else if (!account.email.isEmpty())
            displayName = account.email;
        // The new target is only handed to the completion; nothing is stored in the set-up here.
        callOnce(m_onLoginCompleteBlock, args.result(), args.error(),
                 std::make_shared<DropboxTarget>(m_access, account.dropboxUid, account.userToken, account.userSecret,
                                                 displayName));
    }
    void AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs& args) override
    {
        callOnce(m_onAuthorizationCheckCompleteBlock, args.result(), args.error());
    }
    void GetDropboxCloudWalletsCompleted(const GetDropboxCloudWalletsCompletedEventArgs& args) override
    {
        callOnce(m_onGetDropboxCloudWalletsCompleteBlock, args.result(), args.error(), args.dropboxCloudWallets());
    }
    // These four stay empty because this service starts no transfer, existence or revision request
    // on its client; a chosen wallet is fetched through DropboxCloudWallet instead.
    void DownloadWalletCompleted(const DownloadWalletCompletedEventArgs&) override {}
    void UploadWalletCompleted(const UploadWalletCompletedEventArgs&) override {}
    void DoesWalletExistCompleted(const DoesWalletExistCompletedEventArgs&) override {}
    void GetWalletRevisionCompleted(const GetWalletRevisionCompletedEventArgs&) override {}
    // The sign-in page opens in the browser.
    void authorizeFromViewController() override { dropboxFileTransfer().verifyLoginWithController(); }

    DropboxFileTransfer2& dropboxFileTransfer()
    {
        // The client is made on first use and again after dropConnection. The cast to the delegate
        // is done here because that base is private, and make_unique could not convert the pointer
        // itself.
        if (!m_dropboxFileTransfer)
            m_dropboxFileTransfer =
                std::make_unique<DropboxFileTransfer2>(m_access, static_cast<DropboxTransferDelegate*>(this));
        return *m_dropboxFileTransfer;
    }

    // Sets a changed direction (any direction but 3 also clears the revoked mark) and copies a token
    // and secret that differ, then stores the target; false for a link to another kind of target or
    // a refusal of the set-up.
    static bool changeTargetForWalletTargetLink(SyncSetup& setup, WalletTargetLink* link, const QString& userToken,
                                                const QString& userSecret, int32_t syncDirection,
                                                WalletPathChangeDelegate& delegate)
    {
        // The target is shared with the link, so the setters below change the link's own target
        // and not a copy.
        const auto target = std::dynamic_pointer_cast<DropboxTarget>(link->target);
        if (!target)
            return false;
        bool changed = false;
        // A refusal returns before the token and secret are touched, so they keep their old
        // values.
        if (!setCloudLinkDirection(setup, link, syncDirection, &delegate, &changed, nullptr))
            return false;
        // Going from 3 to 0, for example, clears the mark, since the account is in use again; a
        // change to 3 keeps it.
        if (changed && link->direction != kNoSync)
            target->setAuthorizationRevoked(false);
        // Null means there is no value to copy, so the stored one stays. An empty string that is
        // not null counts as a value and is copied if it differs.
        if (!userToken.isNull() && userToken != target->userToken()) {
            target->setUserToken(userToken);
            changed = true;
        }
        if (!userSecret.isNull() && userSecret != target->userSecret()) {
            target->setUserSecret(userSecret);
            changed = true;
        }
        // One update covers all the changes. With the direction and token unchanged and a new
        // secret, the target is stored once; with nothing changed, it is not stored and the result
        // is still true.
        if (changed)
            setup.targetQuickList().updateTarget(*target);
        return true;
    }

    // Declared before the client that is made with it, so it is destroyed after the client.
    const DropboxAccountAccess m_access;
    std::unique_ptr<DropboxFileTransfer2> m_dropboxFileTransfer;
    // An empty slot means that no request of that kind is waiting for its answer.
    LoginCompletion m_onLoginCompleteBlock;
    ResultCompletion m_onAuthorizationCheckCompleteBlock;
    ListCompletion m_onGetDropboxCloudWalletsCompleteBlock;
};

} // namespace

// All that is particular to Dropbox goes into the service handed to the base class, which runs the
// wizard.
DropboxSyncSetupController::DropboxSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations,
                                                       QObject* parent)
    : CloudServiceSyncSetupController(wallets, locations, std::make_unique<DropboxWizardService>(locations), parent)
{}

// The parameter type admits only Dropbox accounts as the initial target, which the casts in
// Credentials depend on.
void DropboxSyncSetupController::showDropboxSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                                               const std::shared_ptr<DropboxTarget>& initialTarget,
                                                               SyncSetup& syncSetup,
                                                               std::shared_ptr<SyncDeviceFinder> availableTargets)
{
    showCloudSetupSheetOnWindow(parent, walletPath, initialTarget, syncSetup, std::move(availableTargets));
}
