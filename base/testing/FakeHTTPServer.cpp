/*
 * Serves canned HTTP replies on the local host from a thread of its own, so a test can block on
 * its client while the server answers. A worker object on that thread collects the bytes of a
 * connection until head and body are complete, records the request, asks the responder for a reply
 * and sends it. The test's thread reads the recorded requests under a lock. Construction and
 * destruction wait for the worker, so the port is known at once and no callback outlives the
 * server.
 */
#include "base/testing/FakeHTTPServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <strings.h>

namespace kestrintesting {

// Ignores case, as HTTP header names do, and returns the first match. An absent header and one
// with an empty value both give an empty string.
std::string FakeHTTPServer::Request::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (::strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

// Tells a header sent twice from one sent once, which header() cannot show.
size_t FakeHTTPServer::Request::headerCount(const std::string& name) const
{
    size_t count = 0;
    for (const auto& header : headers)
        if (::strcasecmp(header.first.c_str(), name.c_str()) == 0)
            ++count;
    return count;
}

// Lives on the server's thread.
class FakeHTTPServer::Worker : public QObject {
public:
    explicit Worker(Responder responder) : m_responder(std::move(responder)) {}

    // Has to run on the worker's thread, so that the server and its sockets belong there. Port 0
    // lets the system choose a free one; the result is 0 when listening fails.
    int listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                // Shared with the lambda, which keeps the partial request alive between reads for
                // as long as the connection's signal is connected.
                auto incoming = std::make_shared<Incoming>();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, incoming] { read(socket, *incoming); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server->serverPort();
    }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // One connection's request as it arrives.
    struct Incoming {
        // Holds whatever has come until the blank line is found, possibly with the start of the
        // body.
        QByteArray head;
        bool headRead = false;
        Request request;
        size_t contentLength = 0;
    };

    // Runs for each piece that arrives, wherever it was cut. With a Content-Length of 10 and 4
    // body bytes behind the head, the first call returns and a later one finishes when 6 more have
    // come.
    void read(QTcpSocket* socket, Incoming& incoming)
    {
        if (!incoming.headRead) {
            incoming.head += socket->readAll();
            qsizetype headEnd = incoming.head.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            readHead(incoming, incoming.head.left(headEnd));
            incoming.request.body = incoming.head.mid(headEnd + 4).toStdString();
            incoming.headRead = true;
        } else {
            incoming.request.body += socket->readAll().toStdString();
        }
        // Without a Content-Length the expected size is 0, so the request is complete as soon as
        // its head is.
        if (incoming.request.body.size() < incoming.contentLength)
            return; // the body is still arriving
        Request request = std::move(incoming.request);
        request.body.resize(incoming.contentLength);
        // Starts afresh for a further request on a connection that is held open.
        incoming = Incoming();
        {
            // Recorded before the reply is made, so a client that has its answer finds the request
            // in requests(). The lock ends with this block, so the responder may call requests()
            // itself.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        Reply reply = m_responder(request);
        // The socket is the timer's context: if it is deleted during the delay, the reply is not
        // sent.
        if (reply.delay.count() > 0)
            QTimer::singleShot(reply.delay, socket, [socket, reply] { send(socket, reply); });
        else
            send(socket, reply);
    }

    static void send(QTcpSocket* socket, const Reply& reply)
    {
        socket->write(reply.bytes.data(), static_cast<qint64>(reply.bytes.size()));
        // Closes after the written bytes have gone out, so the reply is not cut short.
        if (!reply.holdOpen)
            socket->disconnectFromHost();
    }

    static void readHead(Incoming& incoming, const QByteArray& head)
    {
        QList<QByteArray> lines = head.split('\n');
        // "GET /a HTTP/1.1" gives the method "GET" and the target "/a"; a missing word gives an
        // empty string.
        QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        incoming.request.method = words.value(0).toStdString();
        incoming.request.target = words.value(1).toStdString();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i].trimmed();
            // The first colon divides the line, so "X: a:b" keeps "a:b" as its value. Lines
            // without one are skipped.
            qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            std::string name = line.left(colon).trimmed().toStdString();
            std::string value = line.mid(colon + 1).trimmed().toStdString();
            if (::strcasecmp(name.c_str(), "Content-Length") == 0)
                incoming.contentLength = std::stoull(value);
            incoming.request.headers.emplace_back(name, value);
        }
    }

    Responder m_responder;
    QTcpServer* m_server = nullptr;
    // Guards m_requests, which the worker's thread fills while the test's thread copies it.
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

FakeHTTPServer::FakeHTTPServer(Responder responder) : m_thread(std::make_unique<QThread>())
{
    // Made without a parent, because an object with one cannot be moved to another thread.
    m_worker = new Worker(std::move(responder));
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    // Blocks until listen has returned, so url() has its port when the constructor ends.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

FakeHTTPServer::~FakeHTTPServer()
{
    // Deleted on its thread before the thread ends: a connection's object whose deletion was still
    // queued there at the end would keep the thread's data alive for ever.
    QMetaObject::invokeMethod(
        m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    // Ends the thread's event loop and waits for it, since a QThread must not be destroyed while
    // running.
    m_thread->quit();
    m_thread->wait();
}

std::string FakeHTTPServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<FakeHTTPServer::Request> FakeHTTPServer::requests() const { return m_worker->requests(); }

FakeHTTPServer::Reply FakeHTTPServer::reply(int status, const std::string& reason, const std::string& body,
                                            const std::vector<std::pair<std::string, std::string>>& headers)
{
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& [name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    // Adds the length and the closing header itself, so callers should not pass them in headers.
    bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return {bytes, false};
}

} // namespace kestrintesting
