#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QThread;

namespace kestrintesting {

// An HTTP/1.1 server on 127.0.0.1 with its own thread and event loop, for tests of HTTP clients.
// Each request is read whole (head and Content-Length body) and answered with the bytes the
// responder gives; then the connection is closed unless the reply says to hold it open.
class FakeHTTPServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers; // as received, in order
        std::string body;
        // The value of the first header of that name (without regard to case), or "".
        std::string header(const std::string& name) const;
        // How many headers of that name arrived.
        size_t headerCount(const std::string& name) const;
    };
    struct Reply {
        std::string bytes;
        bool holdOpen = false;              // keep the connection open after writing
        std::chrono::milliseconds delay{0}; // written this long after the request arrived
    };
    using Responder = std::function<Reply(const Request&)>;

    explicit FakeHTTPServer(Responder responder);
    ~FakeHTTPServer();

    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    std::vector<Request> requests() const;

    // A complete answer with Content-Length.
    static Reply reply(int status, const std::string& reason, const std::string& body,
                       const std::vector<std::pair<std::string, std::string>>& headers = {});

private:
    class Worker;

    std::unique_ptr<QThread> m_thread;
    Worker* m_worker = nullptr;
    int m_port = 0;
};

} // namespace kestrintesting
