/*
 * Sends Dropbox API requests for one account and keeps its access token fresh. call, download and
 * upload each describe an Exchange and pass it to run(), which refreshes a token close to its
 * expiry before send() builds the request. If Dropbox still answers that the token has expired,
 * send() refreshes and tries once more. Both the API requests and the refresh go out through
 * start(). The callbacks hold the client by shared_from_this, so it must be owned by a shared_ptr
 * and lives until its replies are in.
 */
#include "synclocations/dropbox/DropboxUserClient.h"

#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "rest/OAuthForm.h"
#include "rest/SecretText.h"
#include "synclocations/dropbox/DropboxAnswers.h"
#include "synclocations/dropbox/DropboxClientsManager.h"

#include <QDateTime>
#include <QTimer>

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

constexpr int64_t kRefreshMargin = 60; // seconds before the expiry

int64_t now() { return QDateTime::currentSecsSinceEpoch(); }

// Only this 401 can be cured by a refresh; any other one, such as a revoked token, goes to the
// caller as it is.
bool saysTokenExpired(const DropboxReply& reply)
{
    return reply.failure && reply.failure->status == 401 && !reply.failure->answer.tags.isEmpty() &&
           reply.failure->answer.tags[0] == QStringLiteral("expired_access_token");
}

// A refused refresh (a revoked grant) means the account is no longer authorized.
DropboxReply refreshRefused(const DropboxReply& reply)
{
    const std::optional<DropboxTokenAnswer> answer = readDropboxTokenAnswer(reply.body);
    // Transport errors and replies without an OAuth error pass unchanged, because they say nothing
    // about the grant.
    if (!reply.failure || reply.failure->transportError || !answer || answer->error.isEmpty())
        return reply;
    DropboxReply refused = reply;
    // The status becomes 401 whatever the token endpoint sent, so callers see a lost authorization
    // as they would from an API route. The summary reads like "invalid_grant: token is revoked".
    refused.failure->status = 401;
    refused.failure->answer.summary = answer->errorDescription.isEmpty()
                                          ? answer->error
                                          : answer->error + QStringLiteral(": ") + answer->errorDescription;
    return refused;
}

} // namespace

// Null when nothing is stored for the account.
std::shared_ptr<DropboxUserClient> DropboxUserClient::forStoredAccount(const DropboxAccountAccess& access,
                                                                       const QString& accountId)
{
    std::optional<DropboxCredentials> stored = access.credentials(accountId);
    if (!stored)
        return nullptr;
    return std::shared_ptr<DropboxUserClient>(new DropboxUserClient(std::move(*stored), access, true));
}

// A client for a bare token: there is no refresh token and no store, so it is marked as not
// refreshable and an expired token is simply reported to the caller.
std::shared_ptr<DropboxUserClient> DropboxUserClient::withAccessToken(const QString& accessToken)
{
    DropboxCredentials credentials;
    credentials.accessToken = accessToken;
    return std::shared_ptr<DropboxUserClient>(
        new DropboxUserClient(std::move(credentials), DropboxAccountAccess(), false));
}

DropboxUserClient::DropboxUserClient(DropboxCredentials credentials, DropboxAccountAccess refreshedInto,
                                     bool refreshable)
    : m_credentials(std::move(credentials)), m_access(std::move(refreshedInto)), m_refreshable(refreshable),
      m_endpoints(DropboxClientsManager::shared().endpoints()), m_http(DropboxClientsManager::shared().makeHTTPClient())
{}

// The route is added after "/2/", so "files/get_metadata" ends in "/2/files/get_metadata".
void DropboxUserClient::call(const QString& route, const QByteArray& argument, Done done)
{
    run({m_endpoints.api + QStringLiteral("/2/") + route, argument, Transfer::Send, QString()}, std::move(done));
}

void DropboxUserClient::download(const QByteArray& argument, const QString& destination, Done done)
{
    run({m_endpoints.content + QStringLiteral("/2/files/download"), argument, Transfer::Download, destination},
        std::move(done));
}

void DropboxUserClient::upload(const QByteArray& argument, const QString& source, Done done)
{
    run({m_endpoints.content + QStringLiteral("/2/files/upload"), argument, Transfer::Upload, source}, std::move(done));
}

void DropboxUserClient::run(Exchange exchange, Done done)
{
    // If the store no longer has the account, the client goes on with the credentials it holds.
    if (m_refreshable) {
        // Another client of the account may have refreshed the token meanwhile.
        if (std::optional<DropboxCredentials> stored = m_access.credentials(m_credentials.accountId))
            m_credentials = std::move(*stored);
    }
    // The margin keeps a token from expiring on the way. With an expiry of 1000, a request at 930
    // has 70 seconds left and is sent; at 940 exactly 60 remain and the token is refreshed first.
    if (!m_refreshable || m_credentials.expiresAt - now() > kRefreshMargin)
        return send(std::move(exchange), std::move(done), false);
    refresh([self = shared_from_this(), exchange, done](const DropboxReply* failure) {
        if (failure)
            done(*failure);
        else
            self->send(exchange, done, true);
    });
}

// `retried` limits each request to one refresh, whether that came before the first sending or
// after it; without it, a token that keeps being refused would loop.
void DropboxUserClient::send(Exchange exchange, Done done, bool retried)
{
    // A URL that does not parse leaves the request null, which ends in the same failure as a
    // request that cannot start.
    const TCRefPtr<HTTPUrl> url = HTTPUrl::parse(wideCString(exchange.url).c_str());
    TCRefPtr<HTTPRequest> request = url ? new HTTPRequest(HTTPMethod::POST, url) : nullptr;
    if (request) {
        // Every copy of the token made here is wiped; the request wipes its own.
        const cpprestlib::SecretText token(wideCString(m_credentials.accessToken));
        const cpprestlib::SecretText authorization(L"Bearer " + token.text());
        request->setHeader(L"Authorization", authorization.c_str());
        // Each byte becomes one character, so the JSON must come with its non-ASCII characters
        // already escaped to be right as a header.
        const std::wstring argument = wideCString(QString::fromLatin1(exchange.argument));
        // API routes take the JSON argument as the body. Content routes take it in a header, since
        // an upload needs the body for the file's bytes.
        if (exchange.transfer == Transfer::Send) {
            request->setHeader(L"Content-Type", L"application/json");
            request->setBody(ByteBuffer(reinterpret_cast<const uint8_t*>(exchange.argument.constData()),
                                        uint32_t(exchange.argument.size())));
        } else {
            request->setHeader(L"Dropbox-API-Arg", argument.c_str());
            if (exchange.transfer == Transfer::Upload)
                request->setHeader(L"Content-Type", L"application/octet-stream");
        }
    }
    auto onReply = [self = shared_from_this(), exchange, done, retried](HTTPClient::Args args) {
        const DropboxReply reply = readDropboxReply(args);
        if (retried || !self->m_refreshable || !saysTokenExpired(reply))
            return done(reply);
        // The exchange is captured whole so that it can be built again with the new token.
        self->refresh([self, exchange, done](const DropboxReply* failure) {
            if (failure)
                done(*failure);
            else
                self->send(exchange, done, true);
        });
    };
    // The failure is delivered from the event loop, so `done` never runs before the starting call
    // has returned.
    if (!request || !start(request, exchange.transfer, exchange.file, onReply))
        QTimer::singleShot(0, [done] { done(transportFailure(QStringLiteral("The request could not be started"))); });
}

// `then` gets null on success, otherwise a failure that lives only for the length of the call; a
// receiver that wants to keep it must copy it.
void DropboxUserClient::refresh(std::function<void(const DropboxReply*)> then)
{
    FormBody body;
    body.add(L"grant_type", L"refresh_token");
    body.add(L"refresh_token", wideCString(m_credentials.refreshToken));
    body.add(L"client_id", wideCString(DropboxClientsManager::shared().appKey()));
    const TCRefPtr<HTTPRequest> request =
        makeFormRequest(endpointUrl(wideCString(m_endpoints.api), L"/oauth2/token"), body);
    auto onReply = [self = shared_from_this(), then](HTTPClient::Args args) {
        const DropboxReply reply = readDropboxReply(args);
        // Only a good reply is read as a token here; the body of a refused one is read by
        // refreshRefused.
        const std::optional<DropboxTokenAnswer> answer = reply.ok() ? readDropboxTokenAnswer(reply.body) : std::nullopt;
        if (!answer || !answer->error.isEmpty()) {
            const DropboxReply failure =
                reply.ok() ? transportFailure(QStringLiteral("Invalid response")) : refreshRefused(reply);
            return then(&failure);
        }
        // Wiped before the assignment, which would only release the old buffer with the token
        // still in it.
        wipeString(self->m_credentials.accessToken);
        self->m_credentials.accessToken = answer->accessToken;
        self->m_credentials.expiresAt = now() + answer->expiresIn;
        // An answer may leave out the refresh token; the present one then stays in use and must
        // not be overwritten with an empty text.
        if (!answer->refreshToken.isEmpty()) {
            wipeString(self->m_credentials.refreshToken);
            self->m_credentials.refreshToken = answer->refreshToken;
        }
        // Storing comes before `then`, so other clients of the account find the new token when
        // their run() reads the store.
        self->m_access.storeCredentials(self->m_credentials);
        then(nullptr);
    };
    if (!request || !start(request, Transfer::Send, QString(), onReply))
        QTimer::singleShot(0, [then] {
            const DropboxReply failure = transportFailure(QStringLiteral("The request could not be started"));
            then(&failure);
        });
}

bool DropboxUserClient::start(TCRefPtr<HTTPRequest> request, Transfer transfer, const QString& file,
                              DropboxExchangeDone done)
{
    TCRefPtr<cpplib::File> fileObject;
    // Downloads and uploads need a file object; if none can be made, nothing is sent and the
    // caller reports that the request could not start.
    if (transfer != Transfer::Send) {
        cpplib::PlatformFactory* platform = GetPlatform();
        TCRefPtr<cpplib::FileSystem> files = platform ? platform->getFileSystem() : nullptr;
        fileObject = files ? files->makeFile(wideCString(file).c_str()) : nullptr;
        if (!fileObject)
            return false;
    }
    TCRefPtr<HTTPTransaction> transaction;
    const bool started = m_http && startDropboxExchange(*m_http, std::move(request), transfer, std::move(fileObject),
                                                        std::move(done), transaction);
    // Kept while they run; a long-lived client lets go of the finished ones.
    m_transactions.remove_if([](const TCRefPtr<HTTPTransaction>& kept) { return kept->isCompleted(); });
    // Added after the sweep, so the new transaction is held at least until the next start.
    if (transaction)
        m_transactions.push_back(transaction);
    return started;
}
