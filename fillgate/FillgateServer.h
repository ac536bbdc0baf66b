#pragma once
#include "fillgate/FillgateLoginInfos.h"
#include "fillgate/FillgateResponder.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// What a Fillgate server is made with; the defaults are the application's.
struct FillgateServerOptions {
    // Tried in order; 0 lets the system choose.
    std::vector<uint16_t> ports{8076, 30321, 0};
    // The wait for each byte of the request line.
    std::chrono::milliseconds readTimeout{std::chrono::seconds(300)};
    QString resourceRoot = QStringLiteral(":/bundle");
    FillgateLoginInfos::Clock clock;
    FillgateLoginInfos::IdSource ids;
};

// The Fillgate server: a minimal web server on 127.0.0.1 that hands one-time log-in records to
// the browser extension and serves the Fillgate page. It reads only the request line, answers
// with one fixed header and a body, pauses one second and closes; one thread per connection.
class FillgateServer {
public:
    using Options = FillgateServerOptions;

    static constexpr std::chrono::seconds pauseBeforeClose{1};

    explicit FillgateServer(Options options = {});
    FillgateServer(const FillgateServer&) = delete;
    FillgateServer& operator=(const FillgateServer&) = delete;
    // Stops listening, ends every connection and waits for their threads.
    ~FillgateServer();

    // Binds the first port of the list that is free, listens and starts the listening thread.
    // False when no port could be bound or the thread could not be made; no socket stays open.
    bool start();
    // The bound port; 0 until start has succeeded.
    int port() const { return m_port; }
    FillgateLoginInfos& fillgateLoginInfos() { return m_loginInfos; }
    const FillgateResponder& responder() const { return m_responder; }

private:
    int bindFirstFreePort();
    void listenThread();
    void acceptSocketCompleted(int socket);
    void communicateThread(int socket);
    void sendAnswer(int socket, const FillgateAnswer& answer);
    void closeConnection(int socket);

    Options m_options;
    FillgateLoginInfos m_loginInfos;
    FillgateResponder m_responder;
    int m_listenSocket = -1;
    int m_port = 0;
    std::thread m_listenThread;

    // Guards the set of open connections and the stop flag; signalled as either changes.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<int> m_connections;
    bool m_stopping = false;
};
