#include "fillgate/Fillgate.h"

#include "base/SecureWipe.h"
#include "base/gui/OpenUrlInBrowser.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace {

// UTF-8 of a value that may be a secret; wiped when freed.
class WipedUtf8 {
public:
    explicit WipedUtf8(const QString& text) : m_bytes(text.toUtf8()) {}
    WipedUtf8(const WipedUtf8&) = delete;
    WipedUtf8& operator=(const WipedUtf8&) = delete;
    ~WipedUtf8() { cpplib::secureWipe(m_bytes.data(), size_t(m_bytes.size())); }
    std::string_view view() const { return {m_bytes.constData(), size_t(m_bytes.size())}; }

private:
    QByteArray m_bytes;
};

struct ProcessServer {
    std::mutex mutex;
    FillgateServer::Options options;
    Fillgate::Opener opener = [](const QString& address) { return openUrlInBrowser(address.toStdWString()); };
    std::unique_ptr<FillgateServer> server;
};

ProcessServer& processServer()
{
    static ProcessServer instance;
    return instance;
}

// The server, listening: one that no longer serves its port (its listener stopped, its thread
// ended) is replaced, so the browser is only ever sent to a port that is ours.
FillgateServer* startedServer(ProcessServer& state)
{
    if (state.server && !state.server->isListening())
        state.server.reset();
    if (!state.server) {
        auto server = std::make_unique<FillgateServer>(state.options);
        // A server that failed is dropped, so the next call tries again.
        if (!server->start())
            return nullptr;
        state.server = std::move(server);
    }
    return state.server.get();
}

} // namespace

bool Fillgate::openUrl(const QString& url, const QString& userName, const QString& password)
{
    ProcessServer& state = processServer();
    std::lock_guard lock(state.mutex);
    FillgateServer* server = startedServer(state);
    if (!server) {
        state.opener(url);
        return false;
    }
    const uint64_t id = server->fillgateLoginInfos().addUrl(WipedUtf8(url).view(), WipedUtf8(userName).view(),
                                                            WipedUtf8(password).view());
    if (!state.opener(pageAddress(server->port(), id))) {
        server->fillgateLoginInfos().removeById(id);
        return false;
    }
    return true;
}

FillgateServer* Fillgate::server()
{
    ProcessServer& state = processServer();
    std::lock_guard lock(state.mutex);
    return startedServer(state);
}

void Fillgate::configure(FillgateServer::Options options, Opener opener)
{
    ProcessServer& state = processServer();
    std::lock_guard lock(state.mutex);
    state.options = std::move(options);
    state.opener = std::move(opener);
    state.server.reset();
}

QString Fillgate::pageAddress(int port, uint64_t id)
{
    return QStringLiteral("http://127.0.0.1:%1/fillgate.html?a=%1&b=%2").arg(port).arg(id, 0, 16);
}
