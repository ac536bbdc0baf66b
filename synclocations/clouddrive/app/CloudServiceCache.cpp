#include "synclocations/clouddrive/app/CloudServiceCache.h"

#include "synclocations/clouddrive/app/CloudCacheWrappers.h"
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"

#include <QTimer>

std::shared_ptr<CloudServiceCache>
CloudServiceCache::createCloudServiceCacheWithTargetClass(const Sync::CloudDriveCacheMakers& makers,
                                                          const QString& className, std::shared_ptr<CloudTarget> target)
{
    if (className == QLatin1String("GDriveTarget"))
        return std::make_shared<GDriveCacheWrapper>(makers, std::move(target));
    if (className == QLatin1String("OneDriveTarget"))
        return std::make_shared<OneDriveCacheWrapper>(makers, std::move(target));
    return nullptr;
}

QString CloudServiceCache::serviceNameForClass(const QString& className)
{
    if (className == QLatin1String("GDriveTarget"))
        return QStringLiteral("Google Drive");
    if (className == QLatin1String("DropboxTarget"))
        return QStringLiteral("Dropbox");
    if (className == QLatin1String("iCloudTarget"))
        return QStringLiteral("iCloud");
    if (className == QLatin1String("OneDriveTarget"))
        return QStringLiteral("OneDrive");
    return QString(className).remove(QStringLiteral("Target"));
}

CloudServiceCache::CloudServiceCache(std::shared_ptr<CloudTarget> target) : m_cloudTarget(std::move(target)) {}

CloudServiceCache::~CloudServiceCache() = default;

std::unique_ptr<CloudServiceCloudWallet> CloudServiceCache::createCloudWalletWithName(const QString& name)
{
    return std::make_unique<CloudServiceCloudWallet>(name, shared_from_this());
}

void CloudServiceCache::runBlockAfterDelay(std::function<void()> block) { QTimer::singleShot(0, std::move(block)); }

QString CloudServiceCache::generateTempDownloadPath() { return QString(); }

void CloudServiceCache::verifyLoginWithController(QObject*, ValueCompletion<std::shared_ptr<CloudTarget>> completion)
{
    notImplemented(std::move(completion));
}

void CloudServiceCache::isCloudAccountAuthorized(std::shared_ptr<CloudTarget>, Completion completion)
{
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
