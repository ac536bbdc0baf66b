#pragma once
#include "base/TCRefPtr.h"
#include "fillgate/FillgateLoginInfos.h"
#include "fillgate/FillgateResponder.h"
#include "rest/HTTPServerAsync.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class QObject;
class QThread;

// What a Fillgate server is made with; the defaults are the application's.
struct FillgateServerOptions {
    // Tried in order; 0 lets the system choose.
    std::vector<uint16_t> ports{8076, 30321, 0};
    // The time a connection has for its whole request, and for its answer.
    std::chrono::milliseconds requestTimeout{cpprestlib::HTTPServerAsync::defaultRequestTimeoutMilliseconds};
    QString resourceRoot = QStringLiteral(":/bundle");
    FillgateLoginInfos::Clock clock;
    FillgateLoginInfos::IdSource ids;
};

// The Fillgate server: a minimal web server on 127.0.0.1 that hands one-time log-in records to
// the browser extension and serves the Fillgate page. The request line alone decides the answer,
// which has one fixed header and a body; the connection is closed a second later. It runs the
// loopback server of rest/ (HTTPServerAsync) on a thread of its own, with that server's limits:
// only this user's processes are served, only requests that name 127.0.0.1 or localhost at our
// port, never a web page's request (by its "Origin"), a bounded request within a time-out, a
// bounded number of connections, and a listener that rests and goes on when accepting fails.
class FillgateServer {
public:
    using Options = FillgateServerOptions;

    static constexpr std::chrono::seconds pauseBeforeClose{1};

    explicit FillgateServer(Options options = {});
    FillgateServer(const FillgateServer&) = delete;
    FillgateServer& operator=(const FillgateServer&) = delete;
    // Stops listening, ends every connection and the server's thread.
    ~FillgateServer();

    // Binds the first port of the list that is free, listens and starts serving on the server's
    // thread. False when no port could be bound, the thread could not be made or the process has
    // no QCoreApplication (needed by every Qt event loop); no socket stays open.
    bool start();
    // The bound port; 0 until start has succeeded.
    int port() const { return m_port; }
    // Whether the server still serves its port: its thread runs and one of this process's own
    // sockets listens there.
    bool isListening() const;
    // How many accepts failed (out of descriptors, say); the listener rested and went on each time.
    int failedAccepts() const { return m_failedAccepts; }
    FillgateLoginInfos& fillgateLoginInfos() { return m_loginInfos; }
    const FillgateResponder& responder() const { return m_responder; }

private:
    static bool onRequest(cpplib::TCRefPtr<cpprestlib::HTTPServerAsync> server,
                          cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                          cpplib::TCRefPtr<cpprestlib::Connection> connection, void* context);
    // On the server's thread.
    bool listen();
    void stopServing();

    Options m_options;
    FillgateLoginInfos m_loginInfos;
    FillgateResponder m_responder;
    std::unique_ptr<QThread> m_thread;
    // Lives on the server's thread: what is called on it runs there.
    std::unique_ptr<QObject> m_threadContext;
    // Used on the server's thread only.
    cpplib::TCRefPtr<cpprestlib::HTTPServerAsync> m_http;
    // Written by start before anything reads it.
    int m_port = 0;
    std::atomic<int> m_failedAccepts{0};
};
