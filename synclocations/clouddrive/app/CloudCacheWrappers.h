#pragma once
#include "base/TCRefPtr.h"
#include "sync/locations/CloudDriveCacheMakers.h"
#include "synclocations/cloudcache/CloudFileService.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"

#include <QString>
#include <QStringList>

// A cloud-drive account for the windows over a core cache of its own (not the sync run's): every
// request goes to the core cache, whose answer comes back as the completion. The core cache is
// made on first need from the target's refresh token, by the makers it was given; a core request
// that cannot start completes on a later turn with 3 (a log-in with 6); core results above 7 are
// reported as 8. Each drive's wrapper makes its target from a sign-in's answer, and the drive's
// source instantiates the template (CloudCacheWrapperMembers.h).
template <class Service>
class CloudCacheWrapper : public CloudServiceCache {
public:
    using Cache = typename Service::Cache;
    using Args = Sync::CloudResultArgs;

    explicit CloudCacheWrapper(Sync::CloudDriveCacheMakers makers, std::shared_ptr<CloudTarget> target = nullptr)
        : CloudServiceCache(std::move(target)), m_makers(std::move(makers))
    {}

    const cpplib::TCRefPtr<Cache>& coreCache();

    void verifyLoginWithController(QObject* controller,
                                   ValueCompletion<std::shared_ptr<CloudTarget>> completion) override;
    void isCloudAccountAuthorized(std::shared_ptr<CloudTarget> target, Completion completion) override;
    void getCloudWalletList(std::shared_ptr<CloudTarget> target, ValueCompletion<QStringList> completion) override;
    void downloadWalletWithName(const QString& name, const QString& destinationPath,
                                ValueCompletion<QString> completion) override;
    void uploadWalletWithName(const QString& name, const QString& sourcePath, const QString& revision,
                              ValueCompletion<QString> completion) override;
    void doesWalletExistWithName(const QString& name, ValueCompletion<bool> completion) override;
    void getWalletRevisionWithName(const QString& name, ValueCompletion<QString> completion) override;
    void deleteFileWithName(const QString& name, Completion completion);
    // The names the core cache last listed, with no call to the service; empty when it knows none.
    QStringList getCachedWalletList();
    // The core cache's temporary download path, in the private sync folder.
    QString generateTempDownloadPath() override;
    ErrorObject cloudCacheErrorWithResult(uint32_t result) const;

private:
    using Starter = std::function<bool(cpplib::TCRefPtr<typename Cache::Completion>)>;
    template <class Value>
    void request(const Starter& start, std::function<Value(const Args&)> valueOf, ValueCompletion<Value> completion,
                 uint32_t notStarted = 3);

protected:
    // The target a log-in made; null for an answer that is no log-in's.
    virtual std::shared_ptr<CloudTarget> targetOf(const Args& login) const = 0;
    // Replaces the core cache (each drive's wrapper names it after its drive).
    void setCoreCache(cpplib::TCRefPtr<Cache> cache) { m_cache = std::move(cache); }
    bool hasCoreCache() const { return bool(m_cache); }

private:
    Sync::CloudDriveCacheMakers m_makers;
    cpplib::TCRefPtr<Cache> m_cache;
};
