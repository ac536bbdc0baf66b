/*
 * Answers the wizard's requests about a cloud-drive account through one service cache, made by the
 * first request that needs it and kept until the connection is dropped. Sign-in, the authorization
 * check, the wallet list and new cloud wallets go through that cache. Fetching works on the cloud
 * wallet itself: it is unpacked to a path derived from the download and then moved to the chosen
 * one. The link methods match a stored link to an account and hand its changes to the shared link
 * helper.
 */
#include "syncui/wizards/CloudServiceRequests.h"

#include "sync/locations/CloudTarget.h"
#include "sync/setup/SyncSetupModel.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "synclocations/clouddrive/app/CloudDrive.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "syncui/wizards/CloudLinkChanges.h"
#include "syncui/wizards/CloudWalletExtraction.h"

#include <QCoreApplication>
#include <QFile>
#include <QWidget>

namespace {

// Null when the target is null or of another class; the requests below pass that null on as it is.
std::shared_ptr<CloudTarget> asCloudTarget(const std::shared_ptr<Target>& target)
{
    return std::dynamic_pointer_cast<CloudTarget>(target);
}

} // namespace

CloudServiceRequests::CloudServiceRequests(const Sync::CloudDriveCacheMakers& makers, const CloudDrive& drive)
    : m_makers(makers), m_drive(drive)
{}

CloudServiceRequests::~CloudServiceRequests() = default;

Sync::SyncLocationKind CloudServiceRequests::kind() const { return m_drive.kind; }

QString CloudServiceRequests::serviceName() const { return m_drive.serviceName(); }

CloudServiceCache& CloudServiceRequests::cache(const std::shared_ptr<Target>& account)
{
    // The account counts only when the cache is made. A later request for another account gets the
    // same cache, until dropConnection() resets it.
    if (!m_cache)
        m_cache = m_drive.makeCache(m_makers, asCloudTarget(account));
    return *m_cache;
}

void CloudServiceRequests::requestLogin(QWidget* window, LoginCompletion completion)
{
    // A sign-in has no account yet, so a cache made here is made with null; one already there is
    // used as it is.
    cache(nullptr).verifyLoginWithController(
        window, [completion = std::move(completion)](uint32_t result, const Error& error,
                                                     const std::shared_ptr<CloudTarget>& target) {
            completion(result, error, target);
        });
}

bool CloudServiceRequests::showsLoginFailure(const ErrorObject& error) const
{
    // Domain and code must both match: the same number under another domain is still shown.
    return !(error.domain() == CloudCacheError::errorDomain &&
             (error.code() == kCloudCacheCancelled || error.code() == kCloudCacheNotAuthorized));
}

void CloudServiceRequests::requestAuthorizationCheck(const std::shared_ptr<Target>& account,
                                                     ResultCompletion completion)
{
    cache(account).isCloudAccountAuthorized(asCloudTarget(account), std::move(completion));
}

QString CloudServiceRequests::unauthorizedMessage() const
{
    return QCoreApplication::translate("CloudServiceSyncSetupController",
                                       "Kestrin is not authorized to access this account.  You'll need to login again "
                                       "to allow Kestrin access.");
}

void CloudServiceRequests::requestCloudWalletList(const std::shared_ptr<Target>& account, ListCompletion completion)
{
    cache(account).getCloudWalletList(asCloudTarget(account), std::move(completion));
}

void CloudServiceRequests::dropConnection() { m_cache.reset(); }

std::shared_ptr<CloudWalletProtocol> CloudServiceRequests::makeCloudWallet(const std::shared_ptr<Target>& account,
                                                                           const QString& name)
{
    return cache(account).createCloudWalletWithName(name);
}

void CloudServiceRequests::fetchWallet(const std::shared_ptr<CloudWalletProtocol>& cloudWallet, const QString&,
                                       const QString& walletPath, const QString& password,
                                       CloudWalletProtocol::Answer completion)
{
    auto* serviceWallet = dynamic_cast<CloudServiceCloudWallet*>(cloudWallet.get());
    if (!serviceWallet) {
        // Not a cloud wallet of this service: the caller still gets its answer, a false without an
        // error.
        completion(false, std::nullopt);
        return;
    }
    const QString extracted = extractionPathFor(serviceWallet->downloadedCloudWalletPath());
    serviceWallet->extractWalletToFile(
        extracted, password, [extracted, walletPath, completion](bool ok, const std::optional<ErrorObject>& error) {
            if (!ok) {
                // Whatever a failed unpacking left behind is removed before the caller hears of
                // the failure.
                QFile::remove(extracted);
                completion(false, error);
                return;
            }
            // Only an unpacked wallet is moved to walletPath; a failed unpacking has returned
            // above. No error from the move means success.
            const std::optional<ErrorObject> moveError = moveExtractedWallet(extracted, walletPath);
            completion(!moveError, moveError);
        });
}

std::optional<ErrorObject> CloudServiceRequests::tokenSealingRefusal(const Target& account) const
{
    const auto* drive = dynamic_cast<const CloudDriveTarget*>(&account);
    // Only a CloudDriveTarget is asked for a refresh token; for any other target there is nothing
    // to refuse.
    if (!drive)
        return std::nullopt;
    QString token = drive->refreshToken();
    std::optional<ErrorObject> refusal = sealingRefusal(tokenSealing(), token, drive->keychainAccount());
    token.fill(QChar(0));
    return refusal;
}

bool CloudServiceRequests::isLinkOfAccount(const WalletTargetLink& link, const Target& account) const
{
    // The kind is compared too, so equal location texts at two different services do not match.
    return link.target->kind() == account.kind() && link.target->location() == account.location();
}

bool CloudServiceRequests::updateLinkOfAccount(SyncSetup& setup, WalletTargetLink* link,
                                               const std::shared_ptr<Target>& account,
                                               WalletPathChangeDelegate& delegate)
{
    // The account takes the link's name first, so changeCloudLinkTarget() finds both names equal
    // and does not rename the link's target.
    account->setName(link->target->name());
    // 0 is a direction here, not the -1 that keeps the old one: a link at 1 is set to 0. With a
    // null error pointer, a refusal is told by the false alone.
    return changeCloudLinkTarget(setup, link, account, 0, &delegate, nullptr);
}
