#pragma once
#include "base/TCRefPtr.h"
#include "base/http/HTTPClient.h"
#include "rest/SignInListener.h"
#include "synclocations/dropbox/DropboxCredentials.h"
#include "synclocations/dropbox/DropboxEndpoints.h"
#include "synclocations/dropbox/DropboxSignIn.h"

#include <QMutex>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

// The process's Dropbox set-up, in the place the SDK's clients manager holds it: the app key, the
// credential store of signed-in accounts, the endpoints, the browser opener and the sign-in under
// way. Used from any thread; a sign-in belongs to the thread that started it.
class DropboxClientsManager {
public:
    static DropboxClientsManager& shared();

    // At launch: the app key (no network traffic).
    void setupWithAppKey(const QString& appKey);
    QString appKey() const;

    // The services of the program (Secret Service store, default browser) or of a test.
    void setCredentialStore(std::shared_ptr<DropboxCredentialStore> store);
    void setBrowserOpener(cpprestlib::BrowserOpener opener);
    void setEndpoints(const DropboxEndpoints& endpoints);
    DropboxEndpoints endpoints() const;
    // A test's HTTP client in place of the platform's; null restores the platform's.
    void setHTTPClientFactory(std::function<cpplib::TCRefPtr<cpprestlib::HTTPClient>()> factory);
    cpplib::TCRefPtr<cpprestlib::HTTPClient> makeHTTPClient() const;

    // The stored credentials of an account (none without a store).
    std::optional<DropboxCredentials> credentials(const QString& accountId) const;
    bool storeCredentials(const DropboxCredentials& credentials);
    // Forgets the account's stored credentials (locally; nothing is revoked).
    void unlinkAndResetClient(const QString& accountId);

    // Starts a browser sign-in on this thread; an earlier one still waiting ends as cancelled.
    // The redirect reaches `redirectHandler`, which hands it back through handleRedirectURL. False
    // when it could not start (the completion is then not called).
    bool authorize(std::function<bool(const QUrl&)> redirectHandler);
    // Gives a redirect to the sign-in it belongs to; its end reaches the completion, once. False
    // when no sign-in waits for it.
    bool handleRedirectURL(const QUrl& url, DropboxSignIn::Completion completion);

    // Tests start from a clean process state.
    void resetForTesting();

private:
    DropboxClientsManager() = default;

    mutable QMutex m_lock;
    QString m_appKey;
    std::shared_ptr<DropboxCredentialStore> m_store;
    cpprestlib::BrowserOpener m_opener;
    DropboxEndpoints m_endpoints;
    std::function<cpplib::TCRefPtr<cpprestlib::HTTPClient>()> m_httpClientFactory;
    cpplib::TCRefPtr<DropboxSignIn> m_signIn;
};
