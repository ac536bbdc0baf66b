#pragma once
#include "base/TCRefPtr.h"
#include "sync/api/CloudWalletProtocol.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Sync {
class CloudWalletContainer;
}

// One cloud wallet (a ".cwlt" container) of a OneDrive or Google Drive account, for the set-up and
// security windows: whether it exists, has a password, its hint, whether a password is right, the
// wallet extracted to a file, and a password change uploaded back. The container is downloaded
// once, through the account's cache, into a temporary file that goes with the object. Made and
// used on the main thread; every answer comes later on that thread.
class CloudServiceCloudWallet : public CloudWalletProtocol {
public:
    using Error = std::optional<ErrorObject>;
    using Answer = CloudWalletProtocol::Answer;

    CloudServiceCloudWallet(const QString& cloudWalletName, std::shared_ptr<CloudServiceCache> cache);
    ~CloudServiceCloudWallet() override;

    const QString& cloudWalletName() const { return m_cloudWalletName; }
    const QString& downloadedCloudWalletPath() const { return m_downloadedPath; }
    // The revision the last open reported: null when the container was there already.
    const QString& revision() const { return m_revision; }
    const std::shared_ptr<CloudServiceCache>& cloudServiceCache() const { return m_cache; }

    void doesCloudWalletExistWithCompletion(Answer completion) override;
    void doesCloudWalletHavePasswordWithCompletion(Answer completion) override;
    void getHintWithCompletion(HintAnswer completion) override;
    void isPasswordValid(const QString& password, Answer completion) override;
    void changeCloudWalletPassword(bool removePassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, Answer completion) override;
    void cancel() override { m_cancelled = true; }

    void extractWalletToFile(const QString& path, const QString& cloudWalletPassword, Answer completion);
    // Device entries are not kept for the cloud drives: always NO, no error.
    void setDeviceName(const QString& name, bool upload, Answer completion);
    void removeDeviceId(uint64_t id, Answer completion);

    // The blocking steps, on the calling thread.
    bool doesWalletFileExist() const;
    bool openCloudWallet(Error& error);
    bool extractWalletToFile(const QString& path, const QString& cloudWalletPassword, Error& error);
    bool changeCloudWalletPassword(bool removePassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, const QString& walletPath, Error& error);

private:
    void downloadCloudWalletWithCompletion(CloudServiceCache::ValueCompletion<QString> completion);
    // ok: downloaded, read and not cancelled.
    void openCloudWalletWithCompletion(std::function<void(bool ok, const Error&)> completion);
    bool checkIfFileExists(Error& error) const;
    static void answerLater(Answer completion, bool answer, const Error& error);

    std::shared_ptr<CloudServiceCache> m_cache;
    QString m_cloudWalletName;
    QString m_downloadedPath;
    QString m_revision;
    // The revision of the container as downloaded: an upload is conditional on it.
    QString m_downloadedRevision;
    cpplib::TCRefPtr<Sync::CloudWalletContainer> m_cloudWallet;
    bool m_cancelled = false;
    // Answers still under way check it: the object may be released first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
