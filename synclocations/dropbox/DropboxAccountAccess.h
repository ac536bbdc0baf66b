#pragma once
#include "rest/SignInListener.h"
#include "synclocations/dropbox/DropboxCredentials.h"

#include <memory>

// How the Dropbox client reaches the user's accounts: the store that keeps the credentials of
// signed-in accounts, and the browser a sign-in opens its consent page in. The program makes one
// (the Secret Service, the default browser) and hands it down; tests give their own. Without a
// store no account has credentials; without a browser no sign-in starts.
struct DropboxAccountAccess {
    std::shared_ptr<DropboxCredentialStore> store;
    cpprestlib::BrowserOpener openBrowser;

    // The stored credentials of an account (none without a store).
    std::optional<DropboxCredentials> credentials(const QString& accountId) const;
    // False when there is no store or it refused them.
    bool storeCredentials(const DropboxCredentials& credentials) const;
    // Forgets the account's stored credentials (locally; nothing is revoked at Dropbox).
    void forget(const QString& accountId) const;
};

// The access a holder was handed, or none (no credentials, no browser) when it was handed nothing.
inline DropboxAccountAccess dropboxAccessOrNone(const std::shared_ptr<const DropboxAccountAccess>& handed)
{
    return handed ? *handed : DropboxAccountAccess();
}
