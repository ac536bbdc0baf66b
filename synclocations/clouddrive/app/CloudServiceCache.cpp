/*
 * Gives the requests of the interface their default answer, result 8 on a later turn of the event
 * loop, so that a caller need not handle an answer arriving inside its own call. Each pending
 * answer holds a shared pointer to the cache, so a cache must already be owned by a shared_ptr
 * when a request is made.
 */
#include "synclocations/clouddrive/app/CloudServiceCache.h"

#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"

#include <QTimer>

CloudServiceCache::CloudServiceCache(std::shared_ptr<CloudTarget> target) : m_cloudTarget(std::move(target)) {}

CloudServiceCache::~CloudServiceCache() = default;

std::unique_ptr<CloudServiceCloudWallet> CloudServiceCache::createCloudWalletWithName(const QString& name)
{
    // The wallet shares ownership of the cache, which therefore lives at least as long as the
    // wallet.
    return std::make_unique<CloudServiceCloudWallet>(name, shared_from_this());
}

// A zero timeout still fires only after control returns to the event loop. On a thread that runs
// no event loop the block would not run.
void CloudServiceCache::runBlockAfterDelay(std::function<void()> block) { QTimer::singleShot(0, std::move(block)); }

QString CloudServiceCache::generateTempDownloadPath() { return QString(); }

void CloudServiceCache::verifyLoginWithController(QObject*, ValueCompletion<std::shared_ptr<CloudTarget>> completion)
{
    notImplemented(std::move(completion));
}

void CloudServiceCache::isCloudAccountAuthorized(std::shared_ptr<CloudTarget>, Completion completion)
{
    // Written out because notImplemented() also passes a value, which a plain Completion does not
    // take.
    runBlockAfterDelay([self = shared_from_this(), completion = std::move(completion)] {
        if (completion)
            completion(8, std::nullopt);
    });
}

void CloudServiceCache::getCloudWalletList(std::shared_ptr<CloudTarget>, ValueCompletion<QStringList> completion)
{
    notImplemented(std::move(completion));
}

void CloudServiceCache::downloadWalletWithName(const QString&, const QString&, ValueCompletion<QString> completion)
{
    notImplemented(std::move(completion));
}

void CloudServiceCache::uploadWalletWithName(const QString&, const QString&, const QString&,
                                             ValueCompletion<QString> completion)
{
    notImplemented(std::move(completion));
}

void CloudServiceCache::doesWalletExistWithName(const QString&, ValueCompletion<bool> completion)
{
    notImplemented(std::move(completion));
}

void CloudServiceCache::getWalletRevisionWithName(const QString&, ValueCompletion<QString> completion)
{
    notImplemented(std::move(completion));
}
