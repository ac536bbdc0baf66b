#include "rest/testing/FakeBrowser.h"

#include "base/UnicodeConversions.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace resttesting {

namespace {

// A connected socket to "127.0.0.1:<port>", or -1.
int connectTo(const std::string& address)
{
    const size_t colon = address.rfind(':');
    if (address.rfind("127.0.0.1:", 0) != 0 || colon == std::string::npos)
        return -1;
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(uint16_t(std::stoi(address.substr(colon + 1))));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

} // namespace

FakeBrowser::~FakeBrowser()
{
    for (std::thread& thread : m_threads)
        thread.join();
}

cpprestlib::BrowserOpener FakeBrowser::opener()
{
    return [this](const std::wstring& url) {
        ++m_openCount;
        m_openedUrl = wideToUtf8String(url.c_str(), int(url.size()));
        if (m_refuse)
            return false;
        if (m_firstVisit)
            QTimer::singleShot(0, [this] { visit(m_firstVisit(*this)); });
        return true;
    };
}

std::string FakeBrowser::openedUrl() const { return m_openedUrl; }

std::string FakeBrowser::openedPath() const
{
    const size_t scheme = m_openedUrl.find("://");
    const size_t path = scheme == std::string::npos ? std::string::npos : m_openedUrl.find('/', scheme + 3);
    if (path == std::string::npos)
        return {};
    return m_openedUrl.substr(path, m_openedUrl.find('?', path) - path);
}

std::vector<std::pair<std::string, std::string>> FakeBrowser::openedQuery() const
{
    std::vector<std::pair<std::string, std::string>> pieces;
    const size_t question = m_openedUrl.find('?');
    if (question == std::string::npos)
        return pieces;
    const std::string query = m_openedUrl.substr(question + 1, m_openedUrl.find('#') - question - 1);
    for (size_t start = 0; start <= query.size();) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string piece = query.substr(start, amp - start);
        const size_t eq = piece.find('=');
        pieces.emplace_back(piece.substr(0, eq), eq == std::string::npos ? "" : piece.substr(eq + 1));
        start = amp + 1;
    }
    return pieces;
}

std::string FakeBrowser::queryValue(const std::string& name) const
{
    for (const auto& [key, value] : openedQuery())
        if (key == name)
            return value;
    return {};
}

std::string FakeBrowser::listenerAddress() const
{
    const std::string redirect = queryValue("redirect_uri");
    const std::string prefix = "http://";
    if (redirect.rfind(prefix + "127.0.0.1:", 0) != 0)
        return {};
    return redirect.substr(prefix.size(), redirect.find('/', prefix.size()) - prefix.size());
}

void FakeBrowser::visit(const std::string& target)
{
    auto record = std::make_shared<Visit>();
    record->target = target;
    std::lock_guard guard(m_lock);
    m_visits.push_back(record);
    m_threads.emplace_back(&FakeBrowser::fetch, record, listenerAddress(), &m_lock);
}

void FakeBrowser::fetch(std::shared_ptr<Visit> visit, std::string address, std::mutex* lock)
{
    std::string answer = httpGet(address, visit->target);
    std::lock_guard guard(*lock);
    visit->answer = std::move(answer);
    visit->done = true;
}

bool FakeBrowser::visitsDone() const
{
    std::lock_guard guard(m_lock);
    for (const auto& visit : m_visits)
        if (!visit->done)
            return false;
    return true;
}

std::vector<FakeBrowser::Visit> FakeBrowser::visits() const
{
    std::lock_guard guard(m_lock);
    std::vector<Visit> copies;
    for (const auto& visit : m_visits)
        copies.push_back(*visit);
    return copies;
}

std::string httpGet(const std::string& address, const std::string& target)
{
    std::string answer;
    const int socket = connectTo(address);
    if (socket < 0)
        return answer;
    const std::string request =
        "GET " + target + " HTTP/1.0\r\nHost: " + address + "\r\nUser-Agent: FakeBrowser\r\nAccept: text/html\r\n\r\n";
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(n));
    }
    ::close(socket);
    return answer;
}

bool isListening(const std::string& address)
{
    const int socket = connectTo(address);
    if (socket < 0)
        return false;
    ::close(socket);
    return true;
}

} // namespace resttesting
