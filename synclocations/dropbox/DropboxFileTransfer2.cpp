#include "synclocations/dropbox/DropboxFileTransfer2.h"

#include "synclocations/dropbox/DropboxAnswers.h"
#include "synclocations/dropbox/DropboxApiArgument.h"
#include "synclocations/dropbox/DropboxClientsManager.h"
#include "synclocations/dropbox/DropboxPath.h"
#include "synclocations/dropbox/DropboxResult.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

// The sign-in's outcome is logged; the name of each delegate call only when debugging is on.
Q_LOGGING_CATEGORY(dropboxLog, "kestrin.dropbox", QtInfoMsg)

namespace {

const QString kStoredCredentials = QStringLiteral("SLT");

// The transfer object whose sign-in is under way; sign-ins run on the main thread.
QPointer<DropboxFileTransfer2>& pendingLogin()
{
    static QPointer<DropboxFileTransfer2> pending;
    return pending;
}

void authorizationFinished(const DropboxSignInResult& result)
{
    if (result.success)
        qCInfo(dropboxLog, "Success! User is logged into Dropbox.");
    else if (result.failure.cancelled)
        qCInfo(dropboxLog, "Authorization flow was manually canceled by user!");
    else
        qCInfo(dropboxLog, "Error: %s", qUtf8Printable(result.errorText));
    const QPointer<DropboxFileTransfer2> transfer = pendingLogin();
    pendingLogin() = nullptr;
    if (transfer)
        transfer->loginResponseWithResult(result);
    else
        qCInfo(dropboxLog, "No transfer object waits for the sign-in any more.");
}

DropboxOutcome lookupOutcome(const DropboxReply& reply) { return resultForLookupFailure(*reply.failure); }

} // namespace

DropboxFileTransfer2::DropboxFileTransfer2(DropboxAccountAccess access, DropboxTransferDelegate* delegate)
    : m_access(std::move(access)), m_delegate(delegate)
{}

DropboxFileTransfer2::~DropboxFileTransfer2() = default; // a pending sign-in forgets this object by itself

void DropboxFileTransfer2::applicationDidFinishLaunching()
{
    // The key builds itself when first asked; launch is when it is first asked.
    DropboxClientsManager::shared().appKey();
}

bool DropboxFileTransfer2::handleOpenUrl(const QUrl& url)
{
    return DropboxClientsManager::shared().handleRedirectURL(url, &authorizationFinished);
}

void DropboxFileTransfer2::unlinkAccountWithToken(const DropboxAccountAccess& access, const QString& uid)
{
    access.forget(uid);
}

QString DropboxFileTransfer2::accessToken() const
{
    return m_dropboxClient ? m_dropboxClient->accessToken() : QString();
}

void DropboxFileTransfer2::later(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void DropboxFileTransfer2::verifyLogin()
{
    if (m_delegate)
        m_delegate->authorizeFromViewController();
}

void DropboxFileTransfer2::verifyLoginWithController()
{
    // A sign-in given up for a new one ends for its transfer object as cancelled.
    if (const QPointer<DropboxFileTransfer2> earlier = pendingLogin(); earlier && earlier != this)
        earlier->later([earlier] {
            if (earlier)
                earlier->loginResponseWithResult({false, QString(), {true, 0, QString()}, QString()});
        });
    pendingLogin() = this;
    QString whyNot;
    if (DropboxClientsManager::shared().authorize(m_access, &DropboxFileTransfer2::handleOpenUrl, &whyNot))
        return;
    pendingLogin() = nullptr;
    later([this, whyNot] {
        const QString text = whyNot.isEmpty() ? QStringLiteral("The sign-in could not be started.") : whyNot;
        loginResponseWithResult({false, QString(), {false, 7, text}, text});
    });
}

void DropboxFileTransfer2::loginResponseWithResult(const DropboxSignInResult& result)
{
    if (!result.success) {
        const DropboxOutcome outcome = resultForOAuthError(result.failure);
        return raiseLoginCompleted(outcome.result, DropboxAccountInfo(), outcome.error);
    }
    m_dropboxClient = DropboxUserClient::forStoredAccount(m_access, result.accountId);
    if (!m_dropboxClient)
        return raiseLoginCompleted(kDropboxAccessError, DropboxAccountInfo(), std::nullopt);
    const QPointer<DropboxFileTransfer2> self(this);
    const QString uid = result.accountId;
    m_dropboxClient->call(QStringLiteral("users/get_current_account"), "null", [self, uid](const DropboxReply& reply) {
        if (!self)
            return;
        const std::optional<DropboxAccount> account = reply.ok() ? readDropboxAccount(reply.body) : std::nullopt;
        if (!account) {
            const DropboxOutcome outcome = resultForRequestError(reply.failure ? &*reply.failure : nullptr);
            return self->raiseLoginCompleted(outcome.result, DropboxAccountInfo(), outcome.error);
        }
        DropboxAccountInfo info(uid, QString(), kStoredCredentials, account->displayName);
        info.email = account->email;
        self->raiseLoginCompleted(kDropboxSuccess, info, std::nullopt);
    });
}

void DropboxFileTransfer2::executeWithToken(const QString& token, const QString& uid, const QString& secret,
                                            const std::function<void(DropboxUserClient&)>& function,
                                            const std::function<void()>& none)
{
    if (!m_dropboxClient)
        m_dropboxClient = secret == kStoredCredentials ? DropboxUserClient::forStoredAccount(m_access, uid)
                                                       : DropboxUserClient::withAccessToken(token);
    if (!m_dropboxClient)
        return later(none);
    function(*m_dropboxClient);
}

void DropboxFileTransfer2::isDropboxAccountUnauthorized(const QString& uid, const QString& token, const QString& secret)
{
    const QPointer<DropboxFileTransfer2> self(this);
    executeWithToken(
        token, uid, secret,
        [self, uid, secret](DropboxUserClient& client) {
            client.call(
                QStringLiteral("users/get_current_account"), "null", [self, uid, secret](const DropboxReply& reply) {
                    if (!self)
                        return;
                    const std::optional<DropboxAccount> account =
                        reply.ok() ? readDropboxAccount(reply.body) : std::nullopt;
                    if (!account) {
                        const DropboxOutcome outcome = resultForRequestError(reply.failure ? &*reply.failure : nullptr);
                        return self->raiseAuthorizationCheckCompleted(outcome.result, DropboxAccountInfo(),
                                                                      outcome.error);
                    }
                    const DropboxAccountInfo info =
                        secret == kStoredCredentials
                            ? DropboxAccountInfo(uid, QString(), kStoredCredentials, account->displayName)
                            : DropboxAccountInfo(account->accountId, self->accessToken(), QString(),
                                                 account->displayName);
                    self->raiseAuthorizationCheckCompleted(kDropboxSuccess, info, std::nullopt);
                });
        },
        [self] {
            if (self)
                self->raiseAuthorizationCheckCompleted(kDropboxAccessError, DropboxAccountInfo(), std::nullopt);
        });
}

void DropboxFileTransfer2::getDropboxCloudWallets(const QString& uid, const QString& token, const QString& secret)
{
    const QPointer<DropboxFileTransfer2> self(this);
    executeWithToken(
        token, uid, secret,
        [self](DropboxUserClient&) {
            self->listPage("files/list_folder", dropboxPathArgument(QString()), std::make_shared<QStringList>());
        },
        [self] {
            if (self)
                self->raiseGetDropboxCloudWalletsCompleted(kDropboxAccessError, {}, std::nullopt);
        });
}

void DropboxFileTransfer2::listPage(QByteArray route, QByteArray argument, std::shared_ptr<QStringList> wallets)
{
    const QPointer<DropboxFileTransfer2> self(this);
    m_dropboxClient->call(QString::fromLatin1(route), argument, [self, wallets](const DropboxReply& reply) {
        if (!self)
            return;
        if (!reply.ok()) {
            const DropboxOutcome outcome = lookupOutcome(reply);
            return self->raiseGetDropboxCloudWalletsCompleted(outcome.result, {}, outcome.error);
        }
        const std::optional<DropboxListPage> page = readDropboxListPage(reply.body);
        if (!page)
            return self->raiseGetDropboxCloudWalletsCompleted(kDropboxAccessError, {},
                                                              errorForDropboxResult(kDropboxAccessError));
        for (const DropboxMetadata& entry : page->entries) {
            if (entry.isFile() && isCloudWalletName(entry.name))
                wallets->append(entry.name);
        }
        // A root larger than one page goes on at the cursor.
        if (page->hasMore)
            return self->listPage("files/list_folder/continue", dropboxCursorArgument(page->cursor), wallets);
        self->raiseGetDropboxCloudWalletsCompleted(kDropboxSuccess, *wallets, std::nullopt);
    });
}

void DropboxFileTransfer2::downloadWalletForUserID(const QString& uid, const QString& token, const QString& secret,
                                                   const QString& walletName, const QString& destinationPath)
{
    const QPointer<DropboxFileTransfer2> self(this);
    const QByteArray argument = dropboxPathArgument(dropboxPathForWalletName(walletName));
    executeWithToken(
        token, uid, secret,
        [self, argument, destinationPath](DropboxUserClient& client) {
            client.download(argument, destinationPath, [self](const DropboxReply& reply) {
                if (!self)
                    return;
                if (!reply.ok()) {
                    const DropboxOutcome outcome = lookupOutcome(reply);
                    return self->raiseDownloadWalletCompleted(outcome.result, QString(), outcome.error);
                }
                const std::optional<DropboxMetadata> metadata = readDropboxMetadata(reply.apiResult);
                self->raiseDownloadWalletCompleted(kDropboxSuccess, metadata ? metadata->rev : QString(), std::nullopt);
            });
        },
        [self] {
            if (self)
                self->raiseDownloadWalletCompleted(kDropboxAccessError, QString(), std::nullopt);
        });
}

void DropboxFileTransfer2::uploadWalletForUserID(const QString& uid, const QString& token, const QString& secret,
                                                 const QString& sourcePath, const QString& walletName,
                                                 const QString& revision)
{
    const QPointer<DropboxFileTransfer2> self(this);
    const QFileInfo source(sourcePath);
    const QDateTime modified = source.exists() ? source.lastModified() : QDateTime::currentDateTimeUtc();
    const QByteArray argument = dropboxUploadArgument(dropboxPathForWalletName(walletName), revision, modified);
    executeWithToken(
        token, uid, secret,
        [self, argument, sourcePath](DropboxUserClient& client) {
            client.upload(argument, sourcePath, [self](const DropboxReply& reply) {
                if (!self)
                    return;
                if (!reply.ok()) {
                    const DropboxOutcome outcome = resultForUploadFailure(*reply.failure);
                    return self->raiseUploadWalletCompleted(outcome.result, QString(), outcome.error);
                }
                const std::optional<DropboxMetadata> metadata = readDropboxMetadata(reply.body);
                self->raiseUploadWalletCompleted(kDropboxSuccess, metadata ? metadata->rev : QString(), std::nullopt);
            });
        },
        [self] {
            if (self)
                self->raiseUploadWalletCompleted(kDropboxAccessError, QString(), std::nullopt);
        });
}

void DropboxFileTransfer2::doesWalletExist(const QString& uid, const QString& token, const QString& secret,
                                           const QString& walletName)
{
    const QPointer<DropboxFileTransfer2> self(this);
    const QByteArray argument = dropboxPathArgument(dropboxPathForWalletName(walletName));
    executeWithToken(
        token, uid, secret,
        [self, argument](DropboxUserClient& client) {
            client.call(QStringLiteral("files/get_metadata"), argument, [self](const DropboxReply& reply) {
                if (!self)
                    return;
                if (!reply.ok()) {
                    // Nothing there is an answer, not a failure; the error stays attached.
                    const DropboxOutcome outcome = lookupOutcome(reply);
                    const uint32_t result = outcome.result == kDropboxWalletNotFound ? kDropboxSuccess : outcome.result;
                    return self->raiseDoesWalletExistCompleted(result, false, outcome.error);
                }
                const std::optional<DropboxMetadata> metadata = readDropboxMetadata(reply.body);
                if (!metadata)
                    return self->raiseDoesWalletExistCompleted(kDropboxAccessError, false,
                                                               errorForDropboxResult(kDropboxAccessError));
                self->raiseDoesWalletExistCompleted(kDropboxSuccess, metadata->isFile(), std::nullopt);
            });
        },
        [self] {
            if (self)
                self->raiseDoesWalletExistCompleted(kDropboxAccessError, false, std::nullopt);
        });
}

void DropboxFileTransfer2::getWalletRevision(const QString& uid, const QString& token, const QString& secret,
                                             const QString& walletName)
{
    const QPointer<DropboxFileTransfer2> self(this);
    const QByteArray argument = dropboxPathArgument(dropboxPathForWalletName(walletName));
    executeWithToken(
        token, uid, secret,
        [self, argument](DropboxUserClient& client) {
            client.call(QStringLiteral("files/get_metadata"), argument, [self](const DropboxReply& reply) {
                if (!self)
                    return;
                if (!reply.ok()) {
                    const DropboxOutcome outcome = lookupOutcome(reply);
                    return self->raiseGetWalletRevisionCompleted(outcome.result, QString(), outcome.error);
                }
                const std::optional<DropboxMetadata> metadata = readDropboxMetadata(reply.body);
                if (!metadata || !metadata->isFile())
                    return self->raiseGetWalletRevisionCompleted(kDropboxWalletNotFound, QString(),
                                                                 errorForDropboxResult(kDropboxWalletNotFound));
                self->raiseGetWalletRevisionCompleted(kDropboxSuccess, metadata->rev, std::nullopt);
            });
        },
        [self] {
            if (self)
                self->raiseGetWalletRevisionCompleted(kDropboxAccessError, QString(), std::nullopt);
        });
}

void DropboxFileTransfer2::raiseLoginCompleted(uint32_t result, const DropboxAccountInfo& info,
                                               std::optional<ErrorObject> error)
{
    qCDebug(dropboxLog, "raiseLoginCompleted");
    if (m_delegate)
        m_delegate->LoginCompleted(LoginCompletedEventArgs(info, result, std::move(error)));
}

void DropboxFileTransfer2::raiseAuthorizationCheckCompleted(uint32_t result, const DropboxAccountInfo& info,
                                                            std::optional<ErrorObject> error)
{
    qCDebug(dropboxLog, "raiseAuthorizationCheckCompleted");
    if (m_delegate)
        m_delegate->AuthorizationCheckCompleted(AuthorizationCheckCompletedEventArgs(info, result, std::move(error)));
}

void DropboxFileTransfer2::raiseGetDropboxCloudWalletsCompleted(uint32_t result, const QStringList& wallets,
                                                                std::optional<ErrorObject> error)
{
    qCDebug(dropboxLog, "raiseGetDropboxCloudWalletsCompleted");
    if (m_delegate)
        m_delegate->GetDropboxCloudWalletsCompleted(
            GetDropboxCloudWalletsCompletedEventArgs(result, wallets, std::move(error)));
}

void DropboxFileTransfer2::raiseDownloadWalletCompleted(uint32_t result, const QString& revision,
                                                        std::optional<ErrorObject> error)
{
    qCDebug(dropboxLog, "raiseDownloadWalletCompleted");
    if (m_delegate)
        m_delegate->DownloadWalletCompleted(DownloadWalletCompletedEventArgs(result, revision, std::move(error)));
}

void DropboxFileTransfer2::raiseUploadWalletCompleted(uint32_t result, const QString& revision,
                                                      std::optional<ErrorObject> error)
{
    qCDebug(dropboxLog, "raiseUploadWalletCompleted");
    if (m_delegate)
        m_delegate->UploadWalletCompleted(UploadWalletCompletedEventArgs(result, revision, std::move(error)));
}

void DropboxFileTransfer2::raiseDoesWalletExistCompleted(uint32_t result, bool exists, std::optional<ErrorObject> error)
{
    qCDebug(dropboxLog, "raiseDoesWalletExistCompleted");
    if (m_delegate)
        m_delegate->DoesWalletExistCompleted(DoesWalletExistCompletedEventArgs(result, exists, std::move(error)));
}

void DropboxFileTransfer2::raiseGetWalletRevisionCompleted(uint32_t result, const QString& revision,
                                                           std::optional<ErrorObject> error)
{
    qCDebug(dropboxLog, "raiseGetWalletRevisionCompleted");
    if (m_delegate)
        m_delegate->GetWalletRevisionCompleted(GetWalletRevisionCompletedEventArgs(result, revision, std::move(error)));
}
