#pragma once
#include "base/TCRefPtr.h"
#include "base/http/HTTPClient.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxEndpoints.h"
#include "synclocations/dropbox/DropboxSignIn.h"

#include <QMutex>
#include <QUrl>

#include <functional>
#include <optional>

// What the process's Dropbox clients share, in the place the SDK's clients manager holds it: the
// app key, read from the build or the settings store when first asked, and the one sign-in waiting
// for its redirect (the program's URL handler hands redirects to it). The credential store and the
// browser are not here: each client is handed its `DropboxAccountAccess`. The endpoints and the
// HTTP client are seams tests replace. Used from any thread; a sign-in belongs to the thread that
// started it.
class DropboxClientsManager {
public:
    static DropboxClientsManager& shared();

    // The app key (no network traffic); empty when the build and the settings store hold none.
    QString appKey() const;

    // Test seams: an app key of the test's, the fake Dropbox's hosts, a test's HTTP client in place
    // of the platform's (null restores the platform's), and a clean process state.
    void setupWithAppKey(const QString& appKey);
    void setEndpoints(const DropboxEndpoints& endpoints);
    void setHTTPClientFactory(std::function<cpplib::TCRefPtr<cpprestlib::HTTPClient>()> factory);
    void resetForTesting();

    DropboxEndpoints endpoints() const;
    cpplib::TCRefPtr<cpprestlib::HTTPClient> makeHTTPClient() const;

    // Starts a browser sign-in on this thread through the access's browser; the credentials it gets
    // go to the access's store. An earlier one still waiting ends as cancelled. The redirect reaches
    // `redirectHandler`, which hands it back through handleRedirectURL. False when it could not
    // start (the completion is then not called), with the reason in `whyNot`.
    bool authorize(const DropboxAccountAccess& access, std::function<bool(const QUrl&)> redirectHandler,
                   QString* whyNot);
    // Gives a redirect to the sign-in it belongs to; its end reaches the completion, once. False
    // when no sign-in waits for it.
    bool handleRedirectURL(const QUrl& url, DropboxSignIn::Completion completion);

private:
    DropboxClientsManager() = default;

    mutable QMutex m_lock;
    mutable std::optional<QString> m_appKey; // none: not read yet
    DropboxEndpoints m_endpoints;
    std::function<cpplib::TCRefPtr<cpprestlib::HTTPClient>()> m_httpClientFactory;
    cpplib::TCRefPtr<DropboxSignIn> m_signIn;
};
