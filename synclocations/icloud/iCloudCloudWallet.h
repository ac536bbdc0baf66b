#pragma once
#include "sync/api/CloudWalletProtocol.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace DBWallet {
class Wallet;
}
namespace Sync {
class iCloudWalletView;
}

// The copy of a wallet in iCloud Drive as the security windows see it, without a sync run: the
// file is copied into a working copy, opened with the wallet engine, and moved back after a
// change. Questions of one object share the working copy, so a sequence of them copies once; a
// change moves the copy back, and the next question copies again. Made with create: the
// answers keep the object alive until they are delivered.
class iCloudCloudWallet : public CloudWalletProtocol, public std::enable_shared_from_this<iCloudCloudWallet> {
public:
    // The target's identity token and the wallet's file name in iCloud.
    static std::shared_ptr<iCloudCloudWallet> create(const QString& token, const QString& cloudWalletName);
    iCloudCloudWallet(const QString& token, const QString& cloudWalletName);
    iCloudCloudWallet(const iCloudCloudWallet&) = delete;
    iCloudCloudWallet& operator=(const iCloudCloudWallet&) = delete;
    // Closes the wallet and deletes the working copy.
    ~iCloudCloudWallet() override;

    // The blocking steps, for a background thread. Each fails with NO once cancelled.
    bool downloadCloudWallet(std::optional<ErrorObject>* error);
    bool openCloudWallet(std::optional<ErrorObject>* error);
    bool checkIfFileExists(std::optional<ErrorObject>* error);
    bool uploadCloudWallet(std::optional<ErrorObject>* error);
    bool doesCloudWalletExist(std::optional<ErrorObject>* error);
    bool doesCloudWalletHavePassword(std::optional<ErrorObject>* error);
    QString getHint(std::optional<ErrorObject>* error);
    bool isPasswordValid(const QString& password, std::optional<ErrorObject>* error);
    bool changeCloudWalletPassword(bool removePassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, std::optional<ErrorObject>* error);

    void doesCloudWalletExistWithCompletion(Answer completion) override;
    void doesCloudWalletHavePasswordWithCompletion(Answer completion) override;
    void getHintWithCompletion(HintAnswer completion) override;
    void isPasswordValid(const QString& password, Answer completion) override;
    void changeCloudWalletPassword(bool removePassword, const QString& newPassword, const QString& newHint,
                                   const QString& currentLocalPassword, Answer completion) override;
    void cancel() override { m_cancelled = true; }

    const QString& cloudWalletName() const { return m_cloudWalletName; }
    const std::wstring& downloadedCloudWalletPath() const { return m_downloadedCloudWalletPath; }

private:
    // Download, check and open, the start of every question about the wallet's content.
    bool openDownloaded(std::optional<ErrorObject>* error);
    // A yes-or-no question on a background thread, answered on the main thread.
    void answer(std::function<bool(iCloudCloudWallet&, std::optional<ErrorObject>*)> question, Answer completion);
    void closeWallet();

    QString m_token;
    QString m_cloudWalletName;
    std::wstring m_downloadedCloudWalletPath;
    std::unique_ptr<Sync::iCloudWalletView> m_copier;
    std::unique_ptr<DBWallet::Wallet> m_wallet;
    std::atomic<bool> m_cancelled = false;
};
