#pragma once
#include "base/TCRefPtr.h"
#include "base/http/HTTPClient.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxEndpoints.h"
#include "synclocations/dropbox/DropboxExchange.h"

#include <functional>
#include <list>
#include <memory>

// The client of one account over the Dropbox HTTP API v2 with a bearer access token. An account
// whose credentials the access's store keeps has its access token refreshed when it is within 60 seconds of
// its expiry, and once when an answer says it expired (the request is then sent once more); a
// bare access token is used as it is. Each request's `done` is called once, on the thread that
// started it, never inside the starting call.
class DropboxUserClient : public std::enable_shared_from_this<DropboxUserClient> {
public:
    using Done = std::function<void(const DropboxReply&)>;

    // Null when the access's store keeps nothing for the account (or there is no store).
    static std::shared_ptr<DropboxUserClient> forStoredAccount(const DropboxAccountAccess& access,
                                                               const QString& accountId);
    static std::shared_ptr<DropboxUserClient> withAccessToken(const QString& accessToken);

    QString accessToken() const { return m_credentials.accessToken; }

    // An RPC route on the API host ("users/get_current_account") with its JSON argument.
    void call(const QString& route, const QByteArray& argument, Done done);
    // files/download into the destination; the argument goes in "Dropbox-API-Arg".
    void download(const QByteArray& argument, const QString& destination, Done done);
    // files/upload of the source file's content.
    void upload(const QByteArray& argument, const QString& source, Done done);

private:
    struct Exchange {
        QString url;
        QByteArray argument;
        cpprestlib::Transfer transfer = cpprestlib::Transfer::Send;
        QString file;
    };

    // Refreshed tokens go to the access's store; a bare token's client has none.
    DropboxUserClient(DropboxCredentials credentials, DropboxAccountAccess refreshedInto, bool refreshable);

    void run(Exchange exchange, Done done);
    void send(Exchange exchange, Done done, bool retried);
    // Refreshes the access token; `then` gets null on success, else the failure to report.
    void refresh(std::function<void(const DropboxReply*)> then);
    bool start(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request, cpprestlib::Transfer transfer, const QString& file,
               DropboxExchangeDone done);

    DropboxCredentials m_credentials;
    DropboxAccountAccess m_access;
    bool m_refreshable;
    DropboxEndpoints m_endpoints;
    cpplib::TCRefPtr<cpprestlib::HTTPClient> m_http;
    std::list<cpplib::TCRefPtr<cpprestlib::HTTPTransaction>> m_transactions;
};
