#include "syncui/wizards/CloudServiceRequests.h"

#include "sync/CloudTarget.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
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
    if (!m_cache)
        m_cache =
            CloudServiceCache::createCloudServiceCacheWithTargetClass(m_makers, m_targetClass, asCloudTarget(account));
    return m_cache.get();
}

void CloudServiceRequests::login(QObject* window, const std::shared_ptr<Target>& account, LoginCompletion completion)
{
    CloudServiceCache* service = cache(account);
    if (!service) {
        completion(kCloudCacheLoginError,
                   CloudCacheError(kCloudCacheLoginError, CloudServiceCache::serviceNameForClass(m_targetClass)),
                   nullptr);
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
        completion(kCloudCacheException,
                   CloudCacheError(kCloudCacheException, CloudServiceCache::serviceNameForClass(m_targetClass)));
        return;
    }
    service->isCloudAccountAuthorized(asCloudTarget(account), std::move(completion));
}

void CloudServiceRequests::listCloudWallets(const std::shared_ptr<Target>& account, ListCompletion completion)
{
    CloudServiceCache* service = cache(account);
    if (!service) {
        completion(kCloudCacheException,
                   CloudCacheError(kCloudCacheException, CloudServiceCache::serviceNameForClass(m_targetClass)), {});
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

bool CloudServiceRequests::showsLoginFailure(const ErrorObject& error)
{
    return !(error.domain() == CloudCacheError::errorDomain &&
             (error.code() == kCloudCacheCancelled || error.code() == kCloudCacheNotAuthorized));
}
