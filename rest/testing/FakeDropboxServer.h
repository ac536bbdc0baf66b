#pragma once
#include "base/testing/FakeHTTPServer.h"
#include "rest/testing/FakeServerParts.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace resttesting {

// The Dropbox HTTP API v2 on 127.0.0.1 for the Dropbox client and location tests, all hosts on one
// server: the consent page ("/oauth2/authorize" redirects to the given redirect_uri with a code and
// the state, or with error=access_denied), the token endpoint (the code exchanged only with the
// verifier of its S256 challenge; refresh; a revoked grant answers 400 "invalid_grant"),
// users/get_current_account, files/list_folder(/continue) in pages of a settable size,
// files/get_metadata, files/download (metadata in "Dropbox-API-Result") and files/upload in add
// and update(rev) mode (a stale rev or a file in the way: 409 path/conflict/file). Files live in
// memory in the root; an invalid bearer token gets 401 "invalid_access_token", an expired one
// 401 "expired_access_token"; errors are Dropbox's structured bodies. Every request is recorded,
// and the next request of a kind can be told to fail.
class FakeDropboxServer {
public:
    using Request = kestrintesting::FakeHTTPServer::Request;
    using Reply = kestrintesting::FakeHTTPServer::Reply;

    struct Entry {
        std::string name;
        bool folder = false;
        std::string content;
        std::string rev;
    };

    FakeDropboxServer(std::string appKey, std::string accountId, std::string displayName, std::string email);

    // "http://127.0.0.1:<port>", the base of all three hosts.
    std::wstring base() const;
    std::vector<Request> requests() const { return m_server.requests(); }
    // How many requests went to the path ("/2/files/upload").
    size_t requestCount(const std::string& path) const;

    // A file in the root; its new rev.
    std::string putFile(const std::string& name, const std::string& content);
    void putFolder(const std::string& name);
    void removeEntry(const std::string& name);
    std::optional<Entry> entry(const std::string& name) const;
    // Requests for the entry answer path/restricted_content.
    void restrict(const std::string& name);
    // Entries per listing page (1000 at first).
    void setPageSize(size_t size);

    // The next consent is refused by the user.
    void refuseNextConsent() { m_refuseConsent = true; }
    // Lifetime of the access tokens issued from now on (14400 s at first).
    void setAccessTokenLifetime(int seconds) { m_lifetime = seconds; }
    // Every access token issued so far answers 401 "expired_access_token".
    void expireAccessTokens();
    // Every grant is revoked: the tokens answer 401, a refresh 400 "invalid_grant".
    void revokeGrants();
    // A valid access token, as a sign-in would give.
    std::string issueAccessToken();
    // Whether the last code exchange carried the verifier of its code's challenge.
    bool lastChallengeVerified() const;
    // The refresh token of the last code exchange.
    std::string lastRefreshToken() const;

    // The next request whose "METHOD target" begins with the prefix gets the reply instead.
    void failNext(const std::string& prefix, Reply reply);

    // What the browser does on the consent page at the URL: requests it here and follows the
    // redirect; the request target for the loopback listener, or "" when there is none.
    std::string consentRedirectTarget(const std::string& authorizeUrl) const;

private:
    Reply answer(const Request& request);
    Reply authorize(const std::string& query);
    Reply token(const Request& request);
    Reply account();
    Reply listFolder(const std::string& cursorOrEmpty);
    Reply metadata(const std::string& path);
    Reply download(const std::string& path);
    Reply upload(const Request& request, const std::string& argument);
    std::optional<Reply> lookupFailure(const std::string& path) const;
    std::string entryJson(const Entry& entry) const;
    std::string newAccessToken();
    std::string newRev();

    struct Grant {
        std::string challenge;
        std::string redirectUri;
    };

    std::string m_appKey;
    std::string m_accountId;
    std::string m_displayName;
    std::string m_email;
    mutable std::mutex m_lock;
    std::map<std::string, Entry> m_entries; // by lower-case path
    std::vector<std::string> m_order;
    std::set<std::string> m_restricted;
    std::map<std::string, Grant> m_codes;
    std::set<std::string> m_accessTokens;
    std::set<std::string> m_expiredTokens;
    std::set<std::string> m_refreshTokens;
    bool m_refuseConsent = false;
    bool m_lastVerified = false;
    std::string m_lastRefreshToken;
    int m_lifetime = 14400;
    size_t m_pageSize = 1000;
    int m_counter = 0;
    ScriptedFailures m_failures;
    kestrintesting::FakeHTTPServer m_server; // last: it answers on its thread until it is gone
};

} // namespace resttesting
