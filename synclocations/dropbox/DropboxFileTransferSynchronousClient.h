#pragma once
#include "synclocations/dropbox/DropboxTransferDelegate.h"

#include <QAbstractEventDispatcher>
#include <QMutex>
#include <QStringList>

#include <atomic>

// The waiter of a blocking Dropbox call: the delegate of one request, it keeps the calling
// thread's event loop turning in one-second slices until the request's end has been copied in.
// stopRunLoop may come from another thread; it wakes the loop at once.
class DropboxFileTransferSynchronousClient : public DropboxTransferDelegate {
public:
    uint32_t runSynchronously();
    void stopRunLoop();

    bool stop() const { return m_stop; }
    uint32_t result() const { return m_result; }
    const DropboxAccountInfo& accountInfo() const { return m_accountInfo; }
    bool hasAccountInfo() const { return m_hasAccountInfo; }
    const QStringList& walletList() const { return m_walletList; }
    bool walletExists() const { return m_walletExists; }
    const QString& revision() const { return m_revision; }

    void LoginCompleted(const LoginCompletedEventArgs& args) override;
    void AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs& args) override;
    void GetDropboxCloudWalletsCompleted(const GetDropboxCloudWalletsCompletedEventArgs& args) override;
    void DownloadWalletCompleted(const DownloadWalletCompletedEventArgs& args) override;
    void UploadWalletCompleted(const UploadWalletCompletedEventArgs& args) override;
    void DoesWalletExistCompleted(const DoesWalletExistCompletedEventArgs& args) override;
    void GetWalletRevisionCompleted(const GetWalletRevisionCompletedEventArgs& args) override;
    // A blocking call never signs in.
    void authorizeFromViewController() override {}

private:
    std::atomic<bool> m_stop = false;
    uint32_t m_result = 3;
    DropboxAccountInfo m_accountInfo;
    bool m_hasAccountInfo = false;
    QStringList m_walletList;
    bool m_walletExists = false;
    QString m_revision;
    QMutex m_lock;
    QAbstractEventDispatcher* m_runLoop = nullptr; // while waiting
};
