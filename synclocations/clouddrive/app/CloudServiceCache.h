#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/locations/CloudDriveCacheMakers.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CloudTarget;
class CloudServiceCloudWallet;
class QObject;

// The one asynchronous interface through which the windows talk to a cloud-drive account,
// whatever the service. Every request completes exactly once, on the thread that made it, never
// inside the call; a completion carries a result code of the caches (0 success … 8 not
// implemented), an error or none, and a value only on success. The base answers every request
// with 8; the OneDrive and Google Drive wrappers implement them. Held by shared pointers: a
// request keeps its cache alive until it has completed.
class CloudServiceCache : public std::enable_shared_from_this<CloudServiceCache> {
public:
    using Error = std::optional<ErrorObject>;
    using Completion = std::function<void(uint32_t result, const Error& error)>;
    template <class Value>
    using ValueCompletion = std::function<void(uint32_t result, const Error& error, const Value& value)>;

    explicit CloudServiceCache(std::shared_ptr<CloudTarget> target = nullptr);
    virtual ~CloudServiceCache();
    CloudServiceCache(const CloudServiceCache&) = delete;
    CloudServiceCache& operator=(const CloudServiceCache&) = delete;

    // By the numbered kind 0 iCloud Drive, 1 Dropbox, 2 Google Drive, 3 OneDrive: the cache of the
    // drive's row in the drives' table (which defines these three, synclocations/drivetable/); null
    // for Dropbox and iCloud Drive, which have caches of their own, and for any other number.
    static std::shared_ptr<CloudServiceCache> createCloudServiceCache(const Sync::CloudDriveCacheMakers& makers,
                                                                      uint32_t kind,
                                                                      std::shared_ptr<CloudTarget> target);
    // By the target class's name as a stored set-up keeps it ("GDriveTarget", ...), matched
    // exactly: the cache of the drive of that class; null for Dropbox, iCloud Drive and any other.
    static std::shared_ptr<CloudServiceCache>
    createCloudServiceCacheWithTargetClass(const Sync::CloudDriveCacheMakers& makers, const QString& targetClass,
                                           std::shared_ptr<CloudTarget> target);
    // The service's name in the windows for a target class: a drive's own ("Google Drive"), else
    // the class name with every "Target" removed ("DropboxTarget" gives "Dropbox").
    static QString serviceNameForClass(const QString& targetClass);

    std::shared_ptr<CloudTarget> cloudTarget() const { return m_cloudTarget; }
    void setCloudTarget(std::shared_ptr<CloudTarget> target) { m_cloudTarget = std::move(target); }

    // A cloud wallet of the account, by its file name there.
    std::unique_ptr<CloudServiceCloudWallet> createCloudWalletWithName(const QString& name);
    // Runs the block on a later turn of the calling thread's event loop.
    static void runBlockAfterDelay(std::function<void()> block);
    // Where a cloud wallet may be downloaded; empty in the base.
    virtual QString generateTempDownloadPath();

    // The controller is not used: the sign-in runs in the browser. Value: the new target.
    virtual void verifyLoginWithController(QObject* controller,
                                           ValueCompletion<std::shared_ptr<CloudTarget>> completion);
    // A target given replaces the cache's own first.
    virtual void isCloudAccountAuthorized(std::shared_ptr<CloudTarget> target, Completion completion);
    virtual void getCloudWalletList(std::shared_ptr<CloudTarget> target, ValueCompletion<QStringList> completion);
    // Value: the revision of the downloaded file.
    virtual void downloadWalletWithName(const QString& name, const QString& destinationPath,
                                        ValueCompletion<QString> completion);
    // A null revision replaces the file whatever its revision. Value: the new revision.
    virtual void uploadWalletWithName(const QString& name, const QString& sourcePath, const QString& revision,
                                      ValueCompletion<QString> completion);
    virtual void doesWalletExistWithName(const QString& name, ValueCompletion<bool> completion);
    // Value: the revision of the file there.
    virtual void getWalletRevisionWithName(const QString& name, ValueCompletion<QString> completion);

protected:
    // The answer "not implemented", on a later turn.
    template <class Value>
    void notImplemented(ValueCompletion<Value> completion)
    {
        runBlockAfterDelay([self = shared_from_this(), completion = std::move(completion)] {
            if (completion)
                completion(8, std::nullopt, Value());
        });
    }

private:
    std::shared_ptr<CloudTarget> m_cloudTarget;
};
