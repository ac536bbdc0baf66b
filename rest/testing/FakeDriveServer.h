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

// The Drive API version 2 on 127.0.0.1, for the Google Drive client and location tests: files
// kept in memory, the about record, listings by "q" in pages, folder inserts, resumable uploads
// and updates (POST or PUT answering a "Location", then the PUT of the content), "If-Match"
// (412), "If-None-Match" (304), "alt=media" and the trash. Every request is recorded, and the
// next request of a kind can be told to fail.
class FakeDriveServer {
public:
    using Request = kestrintesting::FakeHTTPServer::Request;
    using Reply = kestrintesting::FakeHTTPServer::Reply;

    struct File {
        std::string id;
        std::string title;
        std::string mimeType;
        std::string parent;
        std::string etag;
        std::string content;
        std::map<std::string, std::string> properties;
        bool trashed = false;
    };

    FakeDriveServer();

    // "http://127.0.0.1:<port>", the API base to give a client.
    std::wstring base() const;
    int port() const { return m_server.port(); }
    std::vector<Request> requests() const { return m_server.requests(); }

    // A file in the store; its id.
    std::string addFile(const std::string& title, const std::string& parent, const std::string& mimeType,
                        const std::string& content = "");
    std::optional<File> file(const std::string& id) const;
    // Sets a custom property of a file in the store.
    void setProperty(const std::string& id, const std::string& key, const std::string& value);
    std::vector<File> files() const;

    // Items per listing page (100 at first).
    void setPageSize(size_t size);
    // Text appended to every upload "Location" after its session id, such as "&sig=a%2Bb".
    void setLocationSuffix(const std::string& suffix);
    // The next request whose "METHOD target" begins with the prefix gets the reply instead.
    void failNext(const std::string& prefix, Reply reply);
    // From now on such requests get no answer at all, or their answers after the delay.
    void silence(const std::string& prefix);
    void delay(const std::string& prefix, std::chrono::milliseconds delay);

private:
    struct Session {
        std::string fileId; // empty for a new file
        File metadata;
    };

    Reply answer(const Request& request);
    Reply listing(const std::string& query);
    Reply insertFolder(const Request& request);
    Reply startUpload(const Request& request, const std::string& fileId);
    Reply receiveContent(const Request& request, const std::string& sessionId);
    Reply fileMetadata(const Request& request, const std::string& id);
    std::string newId();
    std::string newEtag();
    std::string record(const File& file) const;

    mutable std::mutex m_lock;
    std::map<std::string, File> m_files;
    std::vector<std::string> m_order; // ids in the order they were made
    std::map<std::string, Session> m_sessions;
    ScriptedFailures m_failures;
    size_t m_pageSize = 100;
    std::string m_locationSuffix;
    int m_counter = 0;
    kestrintesting::FakeHTTPServer m_server; // last: it answers on its thread until it is gone
};

} // namespace resttesting
