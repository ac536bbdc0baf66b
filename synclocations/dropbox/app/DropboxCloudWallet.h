#pragma once
#include "base/TCRefPtr.h"
#include "sync/api/CloudWalletProtocol.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace Sync {
class DropboxWalletView;
}

// One cloud wallet of a Dropbox account for the windows, outside a sync run: whether it exists and
// has a password, its hint, a password check, extraction, a password change, and this computer's
// entry in its device list. The container is downloaded once through the Dropbox wallet view (its
// transfer steps only) and uploaded the same way, so the bridge's revision check guards every
// upload. Each question has a blocking form (for a background thread; the error, when asked for,
// in the out-parameter) and an asynchronous one, whose answer comes on the main thread. Made with
// create: the asynchronous forms keep the object alive while they run.
class DropboxCloudWallet : public CloudWalletProtocol, public std::enable_shared_from_this<DropboxCloudWallet> {
public:
    using Error = std::optional<ErrorObject>;

    // The account's requests go through a client of the access.
    static std::shared_ptr<DropboxCloudWallet> create(const DropboxAccountAccess& access, const QString& dropboxUid,
                                                      const QString& userToken, const QString& userSecret,
                                                      const QString& cloudWalletName);
    ~DropboxCloudWallet() override;

    const QString& cloudWalletName() const { return m_cloudWalletName; }
    const QString& downloadedCloudWalletPath() const { return m_downloadedPath; }

    // The building blocks.
    bool downloadCloudWallet(Error* error);
    bool uploadCloudWallet(Error* error);
    bool openCloudWallet(Error* error);
    bool checkIfFileExists(Error* error);

    bool doesCloudWalletExist(Error* error);
    bool doesCloudWalletHavePassword(Error* error);
    // Empty when there is none or on error.
    QString getHint(Error* error);
    bool isPasswordValid(const QString& password, Error* error);
    bool extractWalletToFile(const QString& path, const QString& cloudWalletPassword, Error* error);
    bool changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, Error* error);
    // Creates or renames this computer's entry; uploads when asked.
    bool setDeviceName(const QString& name, bool upload, Error* error);
    // Removes this computer's entry (nothing to do for a computer that never synced).
    bool removeDeviceId(bool upload, Error* error);

    void doesCloudWalletExistWithCompletion(Answer completion) override;
    void doesCloudWalletHavePasswordWithCompletion(Answer completion) override;
    void getHintWithCompletion(HintAnswer completion) override;
    void isPasswordValid(const QString& password, Answer completion) override;
    void changeCloudWalletPassword(bool removePassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, Answer completion) override;
    void extractWalletToFile(const QString& path, const QString& cloudWalletPassword, Answer completion);
    void setDeviceName(const QString& name, bool upload, Answer completion);
    void removeDeviceId(bool upload, Answer completion);
    void cancel() override { m_cancelAsync = true; }

private:
    DropboxCloudWallet(DropboxAccountAccess access, QString dropboxUid, QString userToken, QString userSecret,
                       QString cloudWalletName);

    // Download, file check and open: what every question but existence needs first.
    bool ready(Error* error);
    // The name Dropbox is asked for: the extension replaced by "cwlt".
    std::wstring remoteName() const;
    // Asks the question on a thread of its own; the completion, when there is one, gets the answer
    // on the main thread.
    template <class Value, class Completion>
    void ask(std::function<Value(DropboxCloudWallet&, Error*)> question, Completion completion);

    DropboxAccountAccess m_access;
    QString m_dropboxUid;
    QString m_userToken;
    QString m_userSecret;
    QString m_cloudWalletName;
    QString m_downloadedPath;
    std::unique_ptr<Sync::DropboxWalletView> m_dataAccess;
    cpplib::TCRefPtr<Sync::CloudWalletContainer> m_cloudWallet;
    bool m_cloudWalletLoaded = false;
    std::atomic<bool> m_cancelAsync = false;
};
