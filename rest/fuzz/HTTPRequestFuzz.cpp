// Fuzzes the request reading of the sign-in listener: the input arrives as the bytes a browser
// would send, over a socket, and must always be answered with a well-formed HTTP/1.0 response.
#include "base/posix/PosixConnection.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/HTTPServerAsync.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;

namespace {

// Hands the server one connection made from a socket pair.
class OneConnectionServer : public ConnectionServer {
public:
    bool start() override { return true; }
    void stop() override {}
    bool setAcceptHandler(AcceptFunction f, void* context) override
    {
        m_accept = f;
        m_context = context;
        return true;
    }
    std::wstring getAddress() override { return L"127.0.0.1:8080"; }
    void deliver(TCRefPtr<Connection> connection) { m_accept(std::move(connection), m_context); }

private:
    AcceptFunction m_accept = nullptr;
    void* m_context = nullptr;
};

// Takes requests for "/" (as the sign-ins do) and answers them at once.
bool answerRoot(TCRefPtr<HTTPServerAsync> server, TCRefPtr<HTTPRequest> request, TCRefPtr<Connection> connection, void*)
{
    if (!request || request->getUrl()->getPath() != L"/")
        return false;
    request->getUrl()->getQueryMap();
    TCRefPtr<HTTPResponse> response(new HTTPResponse(request->getUrl(), 200, L"OK"));
    response->setHeader(L"Content-Length", L"2");
    return server->sendResponse(connection, response, ByteBuffer(reinterpret_cast<const uint8_t*>("ok"), 2), nullptr,
                                nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kestrintesting::ensureQtApplication();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        std::abort();

    // The browser's side: sends the input, then reads the answer until the server closes.
    std::string answer;
    std::atomic<bool> finished{false};
    std::thread browser([&] {
        for (size_t sent = 0; sent < size;) {
            ssize_t n = ::send(pair[1], data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break; // the server stopped reading and closed
            sent += size_t(n);
        }
        ::shutdown(pair[1], SHUT_WR);
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(pair[1], buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, size_t(n));
        finished = true;
    });

    TCRefPtr<OneConnectionServer> listener(new OneConnectionServer);
    TCRefPtr<HTTPServerAsync> server(new HTTPServerAsync(listener));
    server->setRequestHandler(answerRoot, nullptr);
    listener->deliver(new platformlibposix::PosixConnection(pair[0]));
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    browser.join();
    server->stop();
    ::close(pair[1]);

    if (answer.compare(0, 9, "HTTP/1.0 ") != 0 || answer.find("\r\n\r\n") == std::string::npos)
        std::abort();
    return 0;
}
