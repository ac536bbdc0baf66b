#include "syncui/wizards/CloudServiceRequests.h"

#include "sync/CloudTarget.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"

namespace {

std::shared_ptr<CloudTarget> asCloudTarget(const std::shared_ptr<Target>& target)
{
    return std::dynamic_pointer_cast<CloudTarget>(target);
}

} // namespace

CloudServiceCache* CloudServiceRequests::cache(const std::shared_ptr<Target>& account)
{
    if (!m_cache && m_drive)
        m_cache = m_drive->makeCache(m_makers, asCloudTarget(account));
    return m_cache.get();
}

void CloudServiceRequests::login(QObject* window, const std::shared_ptr<Target>& account, LoginCompletion completion)
{
    CloudServiceCache* service = cache(account);
    if (!service) {
        completion(kCloudCacheLoginError, CloudCacheError(kCloudCacheLoginError, serviceName()), nullptr);
        return;
    }
    service->verifyLoginWithController(
        window, [completion = std::move(completion)](uint32_t result, const Error& error,
                                                     const std::shared_ptr<CloudTarget>& target) {
            completion(result, error, target);
        });
}

void CloudServiceRequests::checkAuthorization(const std::shared_ptr<Target>& account, ResultCompletion completion)
{
    CloudServiceCache* service = cache(account);
    if (!service) {
        completion(kCloudCacheException, CloudCacheError(kCloudCacheException, serviceName()));
        return;
    }
    service->isCloudAccountAuthorized(asCloudTarget(account), std::move(completion));
}

void CloudServiceRequests::listCloudWallets(const std::shared_ptr<Target>& account, ListCompletion completion)
{
    CloudServiceCache* service = cache(account);
    if (!service) {
        completion(kCloudCacheException, CloudCacheError(kCloudCacheException, serviceName()), {});
        return;
    }
    service->getCloudWalletList(asCloudTarget(account), std::move(completion));
}

std::shared_ptr<CloudWalletProtocol> CloudServiceRequests::cloudWallet(const QString& name)
{
    if (!m_cache)
        return nullptr;
    return m_cache->createCloudWalletWithName(name);
}

void CloudServiceRequests::drop() { m_cache.reset(); }

QString CloudServiceRequests::serviceName() const { return m_drive ? m_drive->serviceName() : QString(); }

bool CloudServiceRequests::showsLoginFailure(const ErrorObject& error)
{
    return !(error.domain() == CloudCacheError::errorDomain &&
             (error.code() == kCloudCacheCancelled || error.code() == kCloudCacheNotAuthorized));
}
