#pragma once
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxEventArgs.h"
#include "synclocations/dropbox/DropboxResultMapping.h"
#include "synclocations/dropbox/DropboxSignIn.h"
#include "synclocations/dropbox/DropboxTransferDelegate.h"
#include "synclocations/dropbox/DropboxUserClient.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

// The program's one Dropbox client: the sign-in, the listing of the cloud wallets in the account's
// root, download, upload in add or update mode, existence and revision. Each request ends in
// exactly one call of the delegate (not retained), on the thread that started it, after the
// starting call has returned. The token secret "SLT" means the access's credential store keeps the
// account's credentials; any other secret means a client of the given access token alone.
class DropboxFileTransfer2 : public QObject {
public:
    // The accounts' credentials and the sign-in's browser are the access's.
    DropboxFileTransfer2(DropboxAccountAccess access, DropboxTransferDelegate* delegate);
    ~DropboxFileTransfer2() override;

    // At launch: the app key is read from the build or the settings store; no network traffic.
    static void applicationDidFinishLaunching();
    // The loopback listener's redirect; false when no sign-in waits for it.
    static bool handleOpenUrl(const QUrl& url);
    // Forgets the account's credentials in the access's store (locally; nothing is revoked at Dropbox).
    static void unlinkAccountWithToken(const DropboxAccountAccess& access, const QString& uid);

    DropboxTransferDelegate* delegate() const { return m_delegate; }
    // The client's access token; empty without a client.
    QString accessToken() const;

    // Asks the delegate for a window to sign in from.
    void verifyLogin();
    // Opens the consent page in the browser; this object hears the sign-in's end.
    void verifyLoginWithController();
    void loginResponseWithResult(const DropboxSignInResult& result);

    void isDropboxAccountUnauthorized(const QString& uid, const QString& token, const QString& secret);
    void getDropboxCloudWallets(const QString& uid, const QString& token, const QString& secret);
    void downloadWalletForUserID(const QString& uid, const QString& token, const QString& secret,
                                 const QString& walletName, const QString& destinationPath);
    void uploadWalletForUserID(const QString& uid, const QString& token, const QString& secret,
                               const QString& sourcePath, const QString& walletName, const QString& revision);
    void doesWalletExist(const QString& uid, const QString& token, const QString& secret, const QString& walletName);
    void getWalletRevision(const QString& uid, const QString& token, const QString& secret, const QString& walletName);

private:
    template <class Args>
    using DelegateCall = DropboxDelegateCall<Args>;
    using Send = std::function<void(DropboxUserClient&, DropboxUserClient::Done)>;

    // Makes sure a client of the account exists; false when none can be made.
    bool hasClient(const QString& token, const QString& uid, const QString& secret);
    // Sends the request with the account's client and tells the delegate what answer makes of the
    // reply; without a client, the delegate hears noClient.
    template <class Args>
    void send(const QString& uid, const QString& token, const QString& secret, const DelegateCall<Args>& call,
              const Send& request, std::function<Args(const DropboxReply&)> answer, Args noClient);
    // The reply handler that runs only while this object lives.
    DropboxUserClient::Done whileAlive(std::function<void(DropboxFileTransfer2&, const DropboxReply&)> handler);
    void listPage(QByteArray route, QByteArray argument, std::shared_ptr<QStringList> wallets);
    // Runs the delegate call from the event loop, and only while this object lives.
    void later(std::function<void()> call);
    template <class Args>
    void raise(const DelegateCall<Args>& call, const Args& args);

    DropboxAccountAccess m_access;
    DropboxTransferDelegate* m_delegate;
    std::shared_ptr<DropboxUserClient> m_dropboxClient;
};
