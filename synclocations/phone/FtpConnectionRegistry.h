#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace Sync {

class FtpWalletView;
class SyncUrl;

// Which transfer handle serves which FTP view: a handle stays logged in between the download and
// the upload of its view and is closed when its last view leaves, or at the end of the run. Each
// view registers the handle it connected with, so two views of one site (two wallets on one phone)
// each keep their own. Used on the sync thread only.
class FtpConnectionRegistry {
public:
    static FtpConnectionRegistry& instance();

    // Records the handle's connection to the site of the address, once per handle.
    void registerConnection(const SyncUrl& url, CURL* handle);
    // Makes the view a user of the handle's connection; throws SyncExceptionEx 175 when the handle
    // is not registered.
    void pairConnection(FtpWalletView* walletView, CURL* handle);
    // The view leaves its connection; the connection closes when no other view uses it.
    void unregisterConnection(FtpWalletView* walletView);
    // Closes every connection.
    void releaseAllConnections();

    size_t connectionCount() const { return m_connections.size(); }

private:
    struct Connection {
        uint32_t port;
        std::wstring user;
        std::wstring host;
        CURL* handle;
    };
    struct User {
        FtpWalletView* walletView;
        CURL* handle;
    };

    std::vector<Connection> m_connections;
    std::vector<User> m_users;
};

// Shuts the handle's control connection for sending, so the server sees the session end, and frees
// the handle.
void closeFtpHandle(CURL* handle);

} // namespace Sync
