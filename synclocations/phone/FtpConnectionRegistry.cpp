/*
 * Ties the life of a transfer handle to the views that use it. Two lists do the work: one holds
 * handles with their site, the other holds views with their handle. A handle has to be registered
 * before a view can be paired with it, and the last paired view to leave takes the handle off the
 * list and closes it.
 */
#include "synclocations/phone/FtpConnectionRegistry.h"

#include "sync/locations/SyncUrl.h"
#include "sync/log/SyncException.h"
#include "synclocations/phone/FtpWalletView.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>

namespace Sync {

namespace {

constexpr uint32_t kSessionHandlesNotFound = 175;

} // namespace

void closeFtpHandle(CURL* handle)
{
    if (!handle)
        return;
    curl_socket_t socket = CURL_SOCKET_BAD;
    // A handle that holds no open connection reports CURL_SOCKET_BAD and goes straight to the
    // cleanup.
    if (curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
        shutdown(socket, SHUT_WR);
    curl_easy_cleanup(handle);
}

FtpConnectionRegistry& FtpConnectionRegistry::instance()
{
    static FtpConnectionRegistry registry;
    return registry;
}

void FtpConnectionRegistry::registerConnection(const SyncUrl& url, CURL* handle)
{
    const bool known = std::any_of(m_connections.begin(), m_connections.end(),
                                   [handle](const Connection& connection) { return connection.handle == handle; });
    if (!known)
        m_connections.push_back({url.port, url.user, url.host, handle});
}

void FtpConnectionRegistry::pairConnection(FtpWalletView* walletView, CURL* handle)
{
    const bool known = std::any_of(m_connections.begin(), m_connections.end(),
                                   [handle](const Connection& connection) { return connection.handle == handle; });
    if (!known)
        throw SyncExceptionEx(kSessionHandlesNotFound);
    // A view is listed at most once: pairing it again changes nothing, and the handle of its first
    // pairing stays.
    for (const User& user : m_users)
        if (user.walletView == walletView)
            return;
    m_users.push_back({walletView, handle});
}

void FtpConnectionRegistry::unregisterConnection(FtpWalletView* walletView)
{
    const auto entry = std::find_if(m_users.begin(), m_users.end(),
                                    [walletView](const User& user) { return user.walletView == walletView; });
    if (entry == m_users.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    CURL* const handle = entry->handle;
    m_users.erase(entry);
    walletView->forgetHandle();
    const bool stillUsed =
        std::any_of(m_users.begin(), m_users.end(), [handle](const User& user) { return user.handle == handle; });
    if (stillUsed)
        return;
    std::erase_if(m_connections, [handle](const Connection& connection) { return connection.handle == handle; });
    closeFtpHandle(handle);
}

void FtpConnectionRegistry::releaseAllConnections()
{
    // Takes the front entry each time because unregisterConnection() erases from this same vector,
    // which would upset a loop over it.
    while (!m_users.empty())
        unregisterConnection(m_users.front().walletView);
}

} // namespace Sync
