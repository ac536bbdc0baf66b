#pragma once
#include "base/testing/FakeHTTPServer.h"
#include "rest/testing/FakeServerParts.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace resttesting {

// Microsoft Graph version 1.0 on 127.0.0.1 for the OneDrive client and location tests: items kept
// in memory under folders ("approot", "root" or an item id), "/v1.0/me", children listings with
// "$select" and "@odata.nextLink" pages, createUploadSession answering an "uploadUrl" on this
// server, the content PUT (201 for a new item, 200 for new content), item metadata with
// "@microsoft.graph.downloadUrl", the download, DELETE, "If-Match" (412) and "If-None-Match"
// (304). The sign-in and token endpoint is a FakeOAuthServer. Every request is recorded, and the
// next request of a kind can be told to fail.
class FakeGraphServer {
public:
    using Request = kestrintesting::FakeHTTPServer::Request;
    using Reply = kestrintesting::FakeHTTPServer::Reply;

    struct Item {
        std::string id;
        std::string name;
        std::string folder;
        std::string content;
        std::string cTag;
    };

    FakeGraphServer();

    // "http://127.0.0.1:<port>", the Graph base to give a client.
    std::wstring base() const;
    std::string url(const std::string& path) const;
    std::vector<Request> requests() const { return m_server.requests(); }

    // An item in the folder; its id.
    std::string addItem(const std::string& folder, const std::string& name, const std::string& content);
    std::optional<Item> item(const std::string& id) const;
    std::vector<Item> items() const;

    // Items per listing page (200 at first).
    void setPageSize(size_t size);
    // From now on a Graph request without a non-empty bearer token gets 401, as Graph answers a
    // client whose token refresh was refused.
    void requireAccessToken() { m_requireAccessToken = true; }
    // The next request whose "METHOD target" begins with the prefix gets the reply instead.
    void failNext(const std::string& prefix, Reply reply);
    // From now on such requests get no answer at all, or their answers after the delay.
    void silence(const std::string& prefix);
    void delay(const std::string& prefix, std::chrono::milliseconds delay);

private:
    Reply answer(const Request& request);
    Reply children(const std::string& folder, const std::string& query, const std::string& path);
    Reply createSession(const Request& request, const std::string& folder, const std::string& name,
                        const std::string& itemId);
    Reply receiveContent(const Request& request, const std::string& session);
    std::string record(const Item& item, const std::string& select = std::string()) const;
    std::string newCTag();

    struct Session {
        std::string itemId; // empty for a new item
        std::string folder;
        std::string name;
    };

    mutable std::mutex m_lock;
    std::map<std::string, Item> m_items;
    std::vector<std::string> m_order;
    std::map<std::string, Session> m_sessions;
    ScriptedFailures m_failures;
    size_t m_pageSize = 200;
    bool m_requireAccessToken = false;
    int m_counter = 0;
    kestrintesting::FakeHTTPServer m_server; // last: it answers on its thread until it is gone
};

} // namespace resttesting
