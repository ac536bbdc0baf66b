/*
 * Runs wallet requests against Dropbox and reports each outcome to a delegate. A request first
 * gets a client through hasClient, then goes out with a completion that whileAlive guards, and the
 * reply is turned into an event object that raise hands to the delegate. Sign-in takes another
 * road: the transfer object registers itself in pendingLogin, the clients manager runs the browser
 * flow, and the redirect comes back through handleOpenUrl and authorizationFinished to
 * loginResponseWithResult. A missing client or a failed start is reported through the event loop,
 * never from inside the call that asked.
 */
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

// Passed in place of a secret, this marker makes hasClient load the account's credentials from the
// store by uid; with any other secret the token itself is used.
const QString kStoredCredentials = QStringLiteral("SLT");

// Each of these constants pairs the name written to the debug log with the delegate method to
// call, so raise needs no branch per request.
const DropboxDelegateCall<LoginCompletedEventArgs> kLoginCompleted{"raiseLoginCompleted",
                                                                   &DropboxTransferDelegate::LoginCompleted};
const DropboxDelegateCall<AuthorizationCheckCompletedEventArgs> kAuthorizationChecked{
    "raiseAuthorizationCheckCompleted", &DropboxTransferDelegate::AuthorizationCheckCompleted};
const DropboxDelegateCall<GetDropboxCloudWalletsCompletedEventArgs> kWalletsListed{
    "raiseGetDropboxCloudWalletsCompleted", &DropboxTransferDelegate::GetDropboxCloudWalletsCompleted};
const DropboxDelegateCall<DownloadWalletCompletedEventArgs> kDownloaded{
    "raiseDownloadWalletCompleted", &DropboxTransferDelegate::DownloadWalletCompleted};
const DropboxDelegateCall<UploadWalletCompletedEventArgs> kUploaded{"raiseUploadWalletCompleted",
                                                                    &DropboxTransferDelegate::UploadWalletCompleted};
const DropboxDelegateCall<DoesWalletExistCompletedEventArgs> kExistenceKnown{
    "raiseDoesWalletExistCompleted", &DropboxTransferDelegate::DoesWalletExistCompleted};
const DropboxDelegateCall<GetWalletRevisionCompletedEventArgs> kRevisionKnown{
    "raiseGetWalletRevisionCompleted", &DropboxTransferDelegate::GetWalletRevisionCompleted};

// The transfer object whose sign-in is under way; sign-ins run on the main thread.
QPointer<DropboxFileTransfer2>& pendingLogin()
{
    // A QPointer turns null when its object is destroyed, so a sign-in that outlives its transfer
    // object finds nobody here instead of a dangling pointer.
    static QPointer<DropboxFileTransfer2> pending;
    return pending;
}

// The completion that handleOpenUrl gives to the clients manager. It is a plain function without
// an object of its own, so it finds the receiver through pendingLogin.
void authorizationFinished(const DropboxSignInResult& result)
{
    if (result.success)
        qCInfo(dropboxLog, "Success! User is logged into Dropbox.");
    else if (result.failure.cancelled)
        qCInfo(dropboxLog, "Authorization flow was manually canceled by user!");
    else
        qCInfo(dropboxLog, "Error: %s", qUtf8Printable(result.errorText));
    // Copied and cleared before the call below, so a delegate that starts a new sign-in from its
    // login handler does not have the new registration erased.
    const QPointer<DropboxFileTransfer2> transfer = pendingLogin();
    pendingLogin() = nullptr;
    if (transfer)
        transfer->loginResponseWithResult(result);
    else
        qCInfo(dropboxLog, "No transfer object waits for the sign-in any more.");
}

// Dereferences the failure, so call it only for a reply that is not ok().
DropboxOutcome lookupOutcome(const DropboxReply& reply) { return resultForLookupFailure(*reply.failure); }

DropboxOutcome requestOutcome(const DropboxReply& reply)
{
    // The failure is null when Dropbox answered 200 but the body named no account; the mapping is
    // then asked for a result without one.
    return resultForRequestError(reply.failure ? &*reply.failure : nullptr);
}

// The account a users/get_current_account reply names; empty when it names none.
std::optional<DropboxAccount> accountOf(const DropboxReply& reply)
{
    return reply.ok() ? readDropboxAccount(reply.body) : std::nullopt;
}

// A transfer's answer: the failure as mapped, else the revision of the metadata that came back in
// the reply's part.
template <class Args>
std::function<Args(const DropboxReply&)> transferAnswer(DropboxOutcome (*failed)(const DropboxRequestFailure&),
                                                        QByteArray DropboxReply::*metadata)
{
    // The metadata arrives in a different place for each direction: a download's body is the file,
    // so its metadata is in the Dropbox-API-Result header, while an upload's is the body. The
    // member pointer picks the part to read.
    return [failed, metadata](const DropboxReply& reply) {
        if (!reply.ok()) {
            const DropboxOutcome outcome = failed(*reply.failure);
            return Args(outcome.result, QString(), outcome.error);
        }
        const std::optional<DropboxMetadata> read = readDropboxMetadata(reply.*metadata);
        // The transfer itself succeeded, so unreadable metadata costs only the revision: the
        // result stays success and the revision is empty.
        return Args(kDropboxSuccess, read ? read->rev : QString());
    };
}

// A files/get_metadata of the wallet.
std::function<void(DropboxUserClient&, DropboxUserClient::Done)> metadataOf(const QByteArray& argument)
{
    return [argument](DropboxUserClient& client, DropboxUserClient::Done done) {
        client.call(QStringLiteral("files/get_metadata"), argument, std::move(done));
    };
}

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
    // Empty until a request or a sign-in has made the client.
    return m_dropboxClient ? m_dropboxClient->accessToken() : QString();
}

void DropboxFileTransfer2::later(std::function<void()> call)
{
    // Queued with this object as context: the call runs on its thread once control is back in the
    // event loop, and Qt drops it if the object is destroyed first. That is why callers may
    // capture `this` plainly.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

template <class Args>
void DropboxFileTransfer2::raise(const DelegateCall<Args>& call, const Args& args)
{
    qCDebug(dropboxLog, "%s", call.name);
    // Without a delegate the outcome is dropped without notice.
    if (m_delegate)
        (m_delegate->*call.method)(args);
}

DropboxUserClient::Done
DropboxFileTransfer2::whileAlive(std::function<void(DropboxFileTransfer2&, const DropboxReply&)> handler)
{
    // The client may answer after this object is gone. The handler gets the object as a reference
    // only after the QPointer has been checked, so handlers should use that reference and not
    // capture a pointer of their own without this guard.
    return [self = QPointer<DropboxFileTransfer2>(this), handler = std::move(handler)](const DropboxReply& reply) {
        if (self)
            handler(*self, reply);
    };
}

bool DropboxFileTransfer2::hasClient(const QString& token, const QString& uid, const QString& secret)
{
    // The first successful call decides the client; later calls reuse it whatever uid, token and
    // secret they bring. One transfer object therefore serves one account until a sign-in replaces
    // the client. When none could be made, the next request tries again.
    if (!m_dropboxClient)
        m_dropboxClient = secret == kStoredCredentials ? DropboxUserClient::forStoredAccount(m_access, uid)
                                                       : DropboxUserClient::withAccessToken(token);
    return bool(m_dropboxClient);
}

template <class Args>
void DropboxFileTransfer2::send(const QString& uid, const QString& token, const QString& secret,
                                const DelegateCall<Args>& call, const Send& request,
                                std::function<Args(const DropboxReply&)> answer, Args noClient)
{
    // `noClient` is the finished answer for this case. It is raised later, so a caller sees the
    // same order as with a real request: the call returns first, then the delegate hears.
    if (!hasClient(token, uid, secret))
        return later([this, call, noClient] { raise(call, noClient); });
    // `answer` runs inside the guarded handler, so the object is known to exist while it turns the
    // reply into event arguments.
    request(*m_dropboxClient, whileAlive([call, answer](DropboxFileTransfer2& self, const DropboxReply& reply) {
        self.raise(call, answer(reply));
    }));
}

void DropboxFileTransfer2::verifyLogin()
{
    // Sends no request: the delegate is asked to begin the authorization, and the browser flow
    // starts in verifyLoginWithController.
    if (m_delegate)
        m_delegate->authorizeFromViewController();
}

void DropboxFileTransfer2::verifyLoginWithController()
{
    // A sign-in given up for a new one ends for its transfer object as cancelled.
    if (const QPointer<DropboxFileTransfer2> earlier = pendingLogin(); earlier && earlier != this)
        earlier->later([earlier] {
            // Checked again when the queued call runs, since the earlier object may have been
            // destroyed in between.
            if (earlier)
                earlier->loginResponseWithResult({false, QString(), {true, 0, QString()}, QString()});
        });
    // Registered before authorize, so that the redirect's completion finds this object; a failed
    // start takes the registration back below.
    pendingLogin() = this;
    QString whyNot;
    // True means only that the sign-in is under way. Its outcome comes later through the redirect,
    // so nothing is raised here.
    if (DropboxClientsManager::shared().authorize(m_access, &DropboxFileTransfer2::handleOpenUrl, &whyNot))
        return;
    pendingLogin() = nullptr;
    later([this, whyNot] {
        // The same text goes into the failure and into the result's error text, with a fixed
        // sentence when no reason was given.
        const QString text = whyNot.isEmpty() ? QStringLiteral("The sign-in could not be started.") : whyNot;
        loginResponseWithResult({false, QString(), {false, 7, text}, text});
    });
}

// Ends every sign-in, whether it succeeded, failed, was cancelled or never started, with one
// LoginCompleted call. Success needs one more request, because the sign-in result supplies the
// account id but not the display name or email.
void DropboxFileTransfer2::loginResponseWithResult(const DropboxSignInResult& result)
{
    if (!result.success) {
        const DropboxOutcome outcome = resultForOAuthError(result.failure);
        return raise(kLoginCompleted, LoginCompletedEventArgs(DropboxAccountInfo(), outcome.result, outcome.error));
    }
    // Replaces any client made earlier, so requests after the sign-in go to the new account. The
    // credentials are read back from the store, and if that yields no client the login ends as an
    // access error.
    m_dropboxClient = DropboxUserClient::forStoredAccount(m_access, result.accountId);
    if (!m_dropboxClient)
        return raise(kLoginCompleted, LoginCompletedEventArgs(DropboxAccountInfo(), kDropboxAccessError));
    const QString uid = result.accountId;
    // The call takes no parameters, which Dropbox's RPC style expresses as the JSON body null.
    m_dropboxClient->call(QStringLiteral("users/get_current_account"), "null",
                          whileAlive([uid](DropboxFileTransfer2& self, const DropboxReply& reply) {
                              const std::optional<DropboxAccount> account = accountOf(reply);
                              // Also true for a 200 answer whose body cannot be read as an
                              // account, so a login is not reported as successful without one.
                              if (!account) {
                                  const DropboxOutcome outcome = requestOutcome(reply);
                                  return self.raise(
                                      kLoginCompleted,
                                      LoginCompletedEventArgs(DropboxAccountInfo(), outcome.result, outcome.error));
                              }
                              // The token field is left empty and the marker put in the secret
                              // field, so passing these values back into a request makes hasClient
                              // use the store and no token travels with the account info.
                              DropboxAccountInfo info(uid, QString(), kStoredCredentials, account->displayName);
                              info.email = account->email;
                              self.raise(kLoginCompleted, LoginCompletedEventArgs(info, kDropboxSuccess));
                          }));
}

void DropboxFileTransfer2::isDropboxAccountUnauthorized(const QString& uid, const QString& token, const QString& secret)
{
    using Args = AuthorizationCheckCompletedEventArgs;
    send<Args>(
        uid, token, secret, kAuthorizationChecked,
        [](DropboxUserClient& client, DropboxUserClient::Done done) {
            client.call(QStringLiteral("users/get_current_account"), "null", std::move(done));
        },
        [this, uid, secret](const DropboxReply& reply) {
            // This function captures `this` without a guard of its own; send calls it only from
            // the whileAlive handler, after the object has been checked.
            const std::optional<DropboxAccount> account = accountOf(reply);
            if (!account) {
                const DropboxOutcome outcome = requestOutcome(reply);
                return Args(DropboxAccountInfo(), outcome.result, outcome.error);
            }
            // With the marker as secret the answer repeats the caller's uid and gives no token.
            // With a plain token the uid comes from Dropbox's reply and the token from the client.
            return Args(secret == kStoredCredentials
                            ? DropboxAccountInfo(uid, QString(), kStoredCredentials, account->displayName)
                            : DropboxAccountInfo(account->accountId, accessToken(), QString(), account->displayName),
                        kDropboxSuccess);
        },
        Args(DropboxAccountInfo(), kDropboxAccessError));
}

void DropboxFileTransfer2::getDropboxCloudWallets(const QString& uid, const QString& token, const QString& secret)
{
    // Does the client check itself instead of using send, which raises an answer for each reply; a
    // listing may need several replies before its one answer.
    if (!hasClient(token, uid, secret))
        return later(
            [this] { raise(kWalletsListed, GetDropboxCloudWalletsCompletedEventArgs(kDropboxAccessError, {})); });
    // The list is shared between the page handlers, each of which appends to it and passes it on.
    listPage("files/list_folder", dropboxPathArgument(QString()), std::make_shared<QStringList>());
}

// Asks for one page and calls itself until no more follow, so m_dropboxClient must already exist.
// The delegate is called once, at the end: a first page with 3 wallets and a second with 1 give a
// single call with 4 names.
void DropboxFileTransfer2::listPage(QByteArray route, QByteArray argument, std::shared_ptr<QStringList> wallets)
{
    using Args = GetDropboxCloudWalletsCompletedEventArgs;
    m_dropboxClient->call(
        QString::fromLatin1(route), argument,
        whileAlive([wallets](DropboxFileTransfer2& self, const DropboxReply& reply) {
            // A failure on a later page ends the listing and drops the names already gathered, so
            // a partial list is not mistaken for the whole.
            if (!reply.ok()) {
                const DropboxOutcome outcome = lookupOutcome(reply);
                return self.raise(kWalletsListed, Args(outcome.result, {}, outcome.error));
            }
            const std::optional<DropboxListPage> page = readDropboxListPage(reply.body);
            if (!page)
                return self.raise(kWalletsListed,
                                  Args(kDropboxAccessError, {}, errorForDropboxResult(kDropboxAccessError)));
            for (const DropboxMetadata& entry : page->entries) {
                // Folders are skipped even when their name looks like a wallet's.
                if (entry.isFile() && isCloudWalletName(entry.name))
                    wallets->append(entry.name);
            }
            // A root larger than one page goes on at the cursor.
            if (page->hasMore)
                return self.listPage("files/list_folder/continue", dropboxCursorArgument(page->cursor), wallets);
            self.raise(kWalletsListed, Args(kDropboxSuccess, *wallets));
        }));
}

void DropboxFileTransfer2::downloadWalletForUserID(const QString& uid, const QString& token, const QString& secret,
                                                   const QString& walletName, const QString& destinationPath)
{
    using Args = DownloadWalletCompletedEventArgs;
    // Built before the client check and captured by value, since the request function must not
    // depend on this call's parameters.
    const QByteArray argument = dropboxPathArgument(dropboxPathForWalletName(walletName));
    send<Args>(
        uid, token, secret, kDownloaded,
        [argument, destinationPath](DropboxUserClient& client, DropboxUserClient::Done done) {
            client.download(argument, destinationPath, std::move(done));
        },
        transferAnswer<Args>(&resultForLookupFailure, &DropboxReply::apiResult), Args(kDropboxAccessError, QString()));
}

void DropboxFileTransfer2::uploadWalletForUserID(const QString& uid, const QString& token, const QString& secret,
                                                 const QString& sourcePath, const QString& walletName,
                                                 const QString& revision)
{
    using Args = UploadWalletCompletedEventArgs;
    const QFileInfo source(sourcePath);
    // The file's own modification time goes with the upload; for a missing file the current time
    // stands in, and the upload is still attempted.
    const QDateTime modified = source.exists() ? source.lastModified() : QDateTime::currentDateTimeUtc();
    const QByteArray argument = dropboxUploadArgument(dropboxPathForWalletName(walletName), revision, modified);
    // Upload failures have a mapping of their own, unlike the lookup mapping that the other wallet
    // requests share.
    send<Args>(
        uid, token, secret, kUploaded,
        [argument, sourcePath](DropboxUserClient& client, DropboxUserClient::Done done) {
            client.upload(argument, sourcePath, std::move(done));
        },
        transferAnswer<Args>(&resultForUploadFailure, &DropboxReply::body), Args(kDropboxAccessError, QString()));
}

void DropboxFileTransfer2::doesWalletExist(const QString& uid, const QString& token, const QString& secret,
                                           const QString& walletName)
{
    using Args = DoesWalletExistCompletedEventArgs;
    send<Args>(
        uid, token, secret, kExistenceKnown, metadataOf(dropboxPathArgument(dropboxPathForWalletName(walletName))),
        [](const DropboxReply& reply) {
            if (!reply.ok()) {
                // Nothing there is an answer, not a failure; the error stays attached.
                const DropboxOutcome outcome = lookupOutcome(reply);
                // A lookup that maps to kDropboxWalletNotFound becomes success with `exists`
                // false; another failure, such as a refused login, keeps its code, so a caller
                // does not take it for absence.
                const uint32_t result = outcome.result == kDropboxWalletNotFound ? kDropboxSuccess : outcome.result;
                return Args(result, false, outcome.error);
            }
            const std::optional<DropboxMetadata> metadata = readDropboxMetadata(reply.body);
            if (!metadata)
                return Args(kDropboxAccessError, false, errorForDropboxResult(kDropboxAccessError));
            // A folder of that name counts as no wallet.
            return Args(kDropboxSuccess, metadata->isFile());
        },
        Args(kDropboxAccessError, false));
}

void DropboxFileTransfer2::getWalletRevision(const QString& uid, const QString& token, const QString& secret,
                                             const QString& walletName)
{
    using Args = GetWalletRevisionCompletedEventArgs;
    send<Args>(
        uid, token, secret, kRevisionKnown, metadataOf(dropboxPathArgument(dropboxPathForWalletName(walletName))),
        [](const DropboxReply& reply) {
            if (!reply.ok()) {
                // Unlike doesWalletExist, a missing wallet stays a failure here, because there is
                // no revision to give.
                const DropboxOutcome outcome = lookupOutcome(reply);
                return Args(outcome.result, QString(), outcome.error);
            }
            const std::optional<DropboxMetadata> metadata = readDropboxMetadata(reply.body);
            // A folder, or metadata that cannot be read, is reported as a wallet not found, so a
            // success always comes from a file's metadata.
            if (!metadata || !metadata->isFile())
                return Args(kDropboxWalletNotFound, QString(), errorForDropboxResult(kDropboxWalletNotFound));
            return Args(kDropboxSuccess, metadata->rev);
        },
        Args(kDropboxAccessError, QString()));
}
