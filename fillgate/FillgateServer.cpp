/*
 * Runs an HTTP listener on a thread of its own and answers each request from its request line.
 * start() makes the thread and an object that lives on it, then runs listen() there through a
 * blocking call; stopServing() takes the listener down the same way before it ends the thread. For
 * each request, onRequest hands the trimmed line to the responder, which may take a record out of
 * m_loginInfos. Other threads add records to that same table, whose own lock keeps them apart.
 */
#include "fillgate/FillgateServer.h"

#include "base/http/ConnectionServer.h"
#include "fillgate/FillgateRequestLine.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

ByteBuffer bytesOf(const std::string& text)
{
    return ByteBuffer(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
}

int portOf(const std::wstring& host)
{
    const size_t colon = host.rfind(L':');
    return colon == std::wstring::npos ? 0 : std::stoi(host.substr(colon + 1));
}

} // namespace

// Relies on the declaration order of the members: m_options is filled before the other two read
// it, and m_responder keeps a reference to m_loginInfos.
FillgateServer::FillgateServer(Options options)
    : m_options(std::move(options)), m_loginInfos(m_options.clock, m_options.ids),
      m_responder(m_loginInfos, m_options.resourceRoot)
{}

FillgateServer::~FillgateServer() { stopServing(); }

bool FillgateServer::start()
{
    // Without the application object Qt delivers no event to the server's thread.
    if (!m_responder.isValid() || m_thread || !QCoreApplication::instance())
        return false;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("Fillgate"));
    m_threadContext = std::make_unique<QObject>();
    m_threadContext->moveToThread(m_thread.get());
    m_thread->start();
    bool listening = false;
    // The blocking call lets the lambda write to a local by reference. It would wait forever on a
    // thread that is not running, hence the check, or if start() were called from the server's own
    // thread.
    if (m_thread->isRunning())
        QMetaObject::invokeMethod(
            m_threadContext.get(), [this, &listening] { listening = listen(); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        stopServing();
        m_port = 0;
    }
    return listening;
}

bool FillgateServer::listen()
{
    for (uint16_t port : m_options.ports) {
        TCRefPtr<HTTPServerAsync> http = new HTTPServerAsync(createConnectionServer(port));
        if (!http->start())
            continue;
        http->setRequestHandler(&FillgateServer::onRequest, this);
        http->setRequestTimeout(int(m_options.requestTimeout.count()));
        http->setLingerAfterAnswer(int(std::chrono::milliseconds(pauseBeforeClose).count()));
        http->setRefuseWebOrigins(true);
        // The port is read back from the listener because an entry of 0 in the list leaves the
        // choice to the system.
        m_port = portOf(http->getUrl()->getHost());
        m_http = http;
        return true;
    }
    return false;
}

void FillgateServer::stopServing()
{
    if (!m_thread)
        return;
    if (m_thread->isRunning()) {
        // Returns only once the listener is stopped and released on its own thread, so quit()
        // cannot end the event loop before that.
        QMetaObject::invokeMethod(
            m_threadContext.get(),
            [this] {
                if (m_http)
                    m_http->stop();
                m_http = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
    m_http = nullptr;
    m_threadContext.reset();
    // With m_thread null again, a second stopServing() does nothing and start() may run anew.
    m_thread.reset();
}

bool FillgateServer::isListening() const
{
    return m_thread && m_thread->isRunning() && m_port > 0 && isListeningOnLoopback(uint16_t(m_port));
}

bool FillgateServer::onRequest(TCRefPtr<HTTPServerAsync> http, TCRefPtr<HTTPRequest> request,
                               TCRefPtr<Connection> connection, void* context)
{
    auto* self = static_cast<FillgateServer*>(context);
    if (!connection) {
        ++self->m_failedAccepts;
        return false;
    }
    if (!request)
        return false; // nothing came: the error page, to a peer that has gone
    const FillgateAnswer answer = self->m_responder.answer(fillgateRequestText(http->requestLine(connection)));
    // A peer that has gone is no failure of ours; the record it asked for is used all the same.
    http->sendRawResponse(connection, bytesOf(answer.header()), bytesOf(answer.body), nullptr, nullptr);
    return true;
}
