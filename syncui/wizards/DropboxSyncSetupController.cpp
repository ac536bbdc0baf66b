// The Dropbox wizard: the account as four strings, the Dropbox client's answers, the blocking
// unpacking and the Dropbox rules for finding and updating a stored link.
#include "syncui/wizards/DropboxSyncSetupController.h"

#include "base/QtStrings.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncSetup.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"
#include "synclocations/dropbox/DropboxResult.h"
#include "synclocations/dropbox/app/DropboxCloudWallet.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "syncui/wizards/CloudWalletExtraction.h"

#include <QFile>

namespace {

constexpr int32_t kNoSync = 3;

// Calls the pending answer once and forgets it.
template <class Block, class... Args>
void callOnce(Block& block, Args&&... args)
{
    Block pending = std::move(block);
    block = nullptr;
    if (pending)
        pending(std::forward<Args>(args)...);
}

} // namespace

DropboxSyncSetupController::DropboxSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations,
                                                       QObject* parent)
    : CloudServiceSyncSetupController(wallets, locations, parent),
      m_access(dropboxAccessOrNone(locations.dropboxAccess))
{}

DropboxSyncSetupController::~DropboxSyncSetupController()
{
    m_dropboxFileTransfer.reset();
    wipeString(m_userToken);
    wipeString(m_userSecret);
}

void DropboxSyncSetupController::showDropboxSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                                               const std::shared_ptr<DropboxTarget>& initialTarget,
                                                               SyncSetup& syncSetup,
                                                               std::shared_ptr<SyncDeviceFinder> availableTargets)
{
    m_dropboxUid = QString("");
    m_userToken = QString("");
    m_userSecret = QString("");
    m_dropboxDisplayName = QString("");
    showCloudSetupSheetOnWindow(parent, walletPath, initialTarget, Sync::kLocationDropbox, syncSetup,
                                std::move(availableTargets));
}

QString DropboxSyncSetupController::serviceName() const { return QStringLiteral("Dropbox"); }

std::vector<std::shared_ptr<Target>> DropboxSyncSetupController::storedAccounts() const
{
    return m_state.syncSetup->targetQuickList().getTargetsOfKind(Sync::kLocationDropbox);
}

std::shared_ptr<DropboxTarget> DropboxSyncSetupController::buildTarget(const QString& name) const
{
    return std::make_shared<DropboxTarget>(m_access, m_dropboxUid, m_userToken, m_userSecret, name);
}

DropboxFileTransfer2& DropboxSyncSetupController::dropboxFileTransfer()
{
    if (!m_dropboxFileTransfer)
        m_dropboxFileTransfer =
            std::make_unique<DropboxFileTransfer2>(m_access, static_cast<DropboxTransferDelegate*>(this));
    return *m_dropboxFileTransfer;
}

void DropboxSyncSetupController::dropServiceConnection()
{
    CloudServiceSyncSetupController::dropServiceConnection();
    m_dropboxFileTransfer.reset();
    m_onLoginCompleteBlock = nullptr;
    m_onAuthorizationCheckCompleteBlock = nullptr;
    m_onGetDropboxCloudWalletsCompleteBlock = nullptr;
}

void DropboxSyncSetupController::requestLogin(
    std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)> completion)
{
    m_onLoginCompleteBlock = std::move(completion);
    dropboxFileTransfer().verifyLogin();
}

void DropboxSyncSetupController::authorizeFromViewController()
{
    // The sign-in page opens in the browser.
    dropboxFileTransfer().verifyLoginWithController();
}

void DropboxSyncSetupController::LoginCompleted(const LoginCompletedEventArgs& args)
{
    if (args.result() != kDropboxSuccess) {
        callOnce(m_onLoginCompleteBlock, args.result(), args.error(), nullptr);
        return;
    }
    const DropboxAccountInfo& account = args.accountInfo();
    m_userToken = account.userToken;
    m_userSecret = account.userSecret;
    m_dropboxUid = account.dropboxUid;
    m_dropboxDisplayName = QStringLiteral("My Dropbox");
    if (!account.displayName.isEmpty())
        m_dropboxDisplayName = account.displayName;
    else if (!account.email.isEmpty())
        m_dropboxDisplayName = account.email;
    callOnce(m_onLoginCompleteBlock, args.result(), args.error(), buildTarget(m_dropboxDisplayName));
}

bool DropboxSyncSetupController::showsLoginFailure(const ErrorObject&) const { return true; }

void DropboxSyncSetupController::requestAuthorizationCheck(ResultCompletion completion)
{
    // A stored account was opened: its values become the wizard's.
    const auto target = std::dynamic_pointer_cast<DropboxTarget>(m_state.selectedTarget);
    if (target) {
        m_dropboxUid = target->location();
        m_userToken = target->userToken();
        m_userSecret = target->userSecret();
        m_dropboxDisplayName = target->name();
    }
    m_onAuthorizationCheckCompleteBlock = std::move(completion);
    dropboxFileTransfer().isDropboxAccountUnauthorized(m_dropboxUid, m_userToken, m_userSecret);
}

void DropboxSyncSetupController::AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs& args)
{
    callOnce(m_onAuthorizationCheckCompleteBlock, args.result(), args.error());
}

void DropboxSyncSetupController::requestCloudWalletList(
    std::function<void(uint32_t, const Error&, const QStringList&)> completion)
{
    m_onGetDropboxCloudWalletsCompleteBlock = std::move(completion);
    dropboxFileTransfer().getDropboxCloudWallets(m_dropboxUid, m_userToken, m_userSecret);
}

void DropboxSyncSetupController::GetDropboxCloudWalletsCompleted(const GetDropboxCloudWalletsCompletedEventArgs& args)
{
    callOnce(m_onGetDropboxCloudWalletsCompleteBlock, args.result(), args.error(), args.dropboxCloudWallets());
}

QString DropboxSyncSetupController::unauthorizedMessage() const
{
    return tr("Kestrin is not authorized to access this Dropbox account.  You'll need to login again to allow "
              "Kestrin access.");
}

std::shared_ptr<CloudWalletProtocol> DropboxSyncSetupController::makeCloudWallet(const QString& name)
{
    m_dropboxCloudWallet = DropboxCloudWallet::create(m_access, m_dropboxUid, m_userToken, m_userSecret, name);
    return m_dropboxCloudWallet;
}

void DropboxSyncSetupController::extractCloudWallet(const QString& walletPath, const QString& password,
                                                    CloudWalletProtocol::Answer completion)
{
    const std::shared_ptr<DropboxCloudWallet> cloudWallet = std::move(m_dropboxCloudWallet);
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
    const QString extracted = extractionPathFor(cloudWallet->downloadedCloudWalletPath());
    if (!cloudWallet->extractWalletToFile(extracted, password, &error)) {
        QFile::remove(extracted);
        completion(false, error);
        return;
    }
    const Error moveError = moveExtractedWallet(extracted, walletPath);
    completion(!moveError, moveError);
}

std::optional<ErrorObject> DropboxSyncSetupController::tokenSealingRefusal() const
{
    return sealingRefusal(tokenSealing(), m_userToken, DropboxTarget::keychainAccount);
}

bool DropboxSyncSetupController::isLinkOfSelectedTarget(const WalletTargetLink& link) const
{
    return link.target->isOfKind(Sync::kLocationDropbox) &&
           (link.target->location() == m_dropboxUid || link.target->accountId() == m_dropboxUid);
}

bool DropboxSyncSetupController::updateLinkOfSelectedTarget(WalletTargetLink* link)
{
    return changeTargetForWalletTargetLink(link, QString(), m_userToken, m_userSecret, 0, nullptr);
}

bool DropboxSyncSetupController::changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                                                 const QString& userToken, const QString& userSecret,
                                                                 int32_t syncDirection,
                                                                 std::optional<ErrorObject>* error)
{
    const auto target = link ? std::dynamic_pointer_cast<DropboxTarget>(link->target) : nullptr;
    if (!target)
        return false;
    bool changed = false;
    if (!setLinkDirection(link, syncDirection, &changed, error))
        return false;
    if (changed && link->direction != kNoSync)
        target->setAuthorizationRevoked(false);
    if (!locationName.isNull() && locationName != target->name()) {
        target->setName(locationName);
        changed = true;
    }
    if (!userToken.isNull() && userToken != target->userToken()) {
        target->setUserToken(userToken);
        changed = true;
    }
    if (!userSecret.isNull() && userSecret != target->userSecret()) {
        target->setUserSecret(userSecret);
        changed = true;
    }
    if (changed)
        m_state.syncSetup->targetQuickList().updateTarget(*target);
    return true;
}
