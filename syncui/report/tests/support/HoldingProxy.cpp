/*
 * Puts a pause between a client and a fake HTTP service. The server hands a request to pass, which
 * counts it, waits for release or the time limit, then sends it on over a fresh connection and
 * returns the raw bytes of the answer. The mutex guards the count and the open flag, which the
 * test's thread and the server's thread share.
 */
#include "syncui/report/tests/support/HoldingProxy.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>

namespace {

constexpr int kUpstreamMilliseconds = 10000;

// The request again as bytes, asking the service to close the connection after its answer.
QByteArray requestBytes(const kestrintesting::FakeHTTPServer::Request& request)
{
    QByteArray bytes = QByteArray::fromStdString(request.method + ' ' + request.target + " HTTP/1.1\r\n");
    for (const auto& [name, value] : request.headers) {
        // The client's own Connection header, in any letter case, is left out so that it cannot
        // contradict the one added below.
        if (QByteArray::fromStdString(name).compare("Connection", Qt::CaseInsensitive) != 0)
            bytes += QByteArray::fromStdString(name + ": " + value + "\r\n");
    }
    return bytes + "Connection: close\r\n\r\n" + QByteArray::fromStdString(request.body);
}

} // namespace

HoldingProxy::HoldingProxy(const std::wstring& upstreamBase)
    : m_upstreamPort(QUrl(QString::fromStdWString(upstreamBase)).port()),
      m_server([this](const kestrintesting::FakeHTTPServer::Request& request) { return pass(request); })
{}

// A request still held would keep the server's thread waiting while m_server is destroyed, so it
// is let go first.
HoldingProxy::~HoldingProxy() { release(); }

std::string HoldingProxy::base() const { return "http://127.0.0.1:" + std::to_string(m_server.port()); }

int HoldingProxy::arrived() const
{
    std::lock_guard lock(m_mutex);
    return m_arrived;
}

void HoldingProxy::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_released.notify_all();
}

kestrintesting::FakeHTTPServer::Reply HoldingProxy::pass(const kestrintesting::FakeHTTPServer::Request& request)
{
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        // The result is ignored: when the time runs out the request goes on although m_open is
        // still false.
        m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }
    QTcpSocket upstream;
    upstream.connectToHost(QHostAddress::LocalHost, quint16(m_upstreamPort));
    if (!upstream.waitForConnected(kUpstreamMilliseconds))
        return kestrintesting::FakeHTTPServer::reply(502, "Bad Gateway", "");
    upstream.write(requestBytes(request));
    QByteArray answer;
    // No length is parsed: the service's close ends the answer, and the read after the loop takes
    // what came with it.
    while (upstream.state() == QAbstractSocket::ConnectedState && upstream.waitForReadyRead(kUpstreamMilliseconds))
        answer += upstream.readAll();
    answer += upstream.readAll();
    return {answer.toStdString(), false};
}
