#include "rest/HTTPServerAsync.h"

#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"
#include "rest/LoopbackGuards.h"

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace cpprestlib {

using cpplib::TCRefPtr;

namespace {

const char errorPage[] = "<html><body>Error</body></html>";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string> splitAtBlanks(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

uint32_t methodCode(const std::string& name)
{
    for (uint32_t code = GET; code <= OPTIONS; ++code)
        if (name == httpMethodName(code))
            return code;
    return GET; // any other method is served as a GET
}

} // namespace

// Where a connection is: reading its request, taken by the handler, being answered, or lingering
// after its answer.
enum class Stage { Reading, Taken, Answering, Lingering };

struct HTTPServerAsync::Record {
    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    // The request's text holds sign-in codes.
    ~Record()
    {
        cpplib::secureWipe(line.data(), line.size());
        cpplib::secureWipe(requestLine.data(), requestLine.size());
    }

    TCRefPtr<Connection> connection;
    HTTPServerAsync* server = nullptr;
    TCRefPtr<HTTPRequest> request;
    Stage stage = Stage::Reading;
    bool requestLineRead = false;
    std::string requestLine; // as received, without its CR LF
    size_t headerLines = 0;
    size_t headerBytes = 0;
    std::string line; // the line being read, piece by piece
    // The fields the server checks itself, whatever the letter case of their names.
    std::vector<std::string> hosts;
    std::vector<std::string> origins;
    std::chrono::steady_clock::time_point lastActivity;
    std::chrono::steady_clock::time_point deadline; // of the request, the answer or the lingering
    ByteBuffer head;
    ByteBuffer body;
    DoneFunction done = nullptr;
    void* doneContext = nullptr;
};

HTTPServerAsync::HTTPServerAsync(TCRefPtr<ConnectionServer> connectionServer)
    : m_connectionServer(std::move(connectionServer)), m_expiryTimer(std::make_unique<QTimer>())
{
    if (m_connectionServer)
        m_connectionServer->setAcceptHandler(onAccept, this);
    watchDeadlines();
    QObject::connect(m_expiryTimer.get(), &QTimer::timeout, [this] {
        TCRefPtr<HTTPServerAsync> self(this);
        closeExpired();
    });
}

HTTPServerAsync::~HTTPServerAsync()
{
    stop();
    if (m_connectionServer)
        m_connectionServer->setAcceptHandler(nullptr, nullptr);
}

bool HTTPServerAsync::start() { return m_connectionServer && m_connectionServer->start(); }

TCRefPtr<HTTPUrl> HTTPServerAsync::getUrl()
{
    std::wstring address = m_connectionServer ? m_connectionServer->getAddress() : std::wstring();
    return TCRefPtr<HTTPUrl>(new HTTPUrl(false, address.c_str(), L"", L"", L""));
}

std::string HTTPServerAsync::port() const
{
    const std::wstring address = m_connectionServer ? m_connectionServer->getAddress() : std::wstring();
    const size_t colon = address.rfind(L':');
    return colon == std::wstring::npos ? std::string() : wideToUtf8String(address.c_str() + colon + 1, -1);
}

void HTTPServerAsync::setRequestTimeout(int milliseconds)
{
    m_requestTimeout = std::chrono::milliseconds(std::max(milliseconds, 1));
    watchDeadlines();
}

void HTTPServerAsync::setIdleTimeout(int milliseconds)
{
    m_idleTimeout = std::chrono::milliseconds(std::max(milliseconds, 1));
    watchDeadlines();
}

void HTTPServerAsync::setLingerAfterAnswer(int milliseconds)
{
    m_linger = std::chrono::milliseconds(std::max(milliseconds, 0));
    watchDeadlines();
}

// Deadlines are checked a few times per the shortest of the times, at most every second.
void HTTPServerAsync::watchDeadlines()
{
    std::chrono::milliseconds shortest = std::min(m_requestTimeout, m_idleTimeout);
    if (m_linger.count() > 0)
        shortest = std::min(shortest, m_linger);
    m_expiryTimer->setInterval(std::clamp(int(shortest.count() / 4), 1, 1000));
}

bool HTTPServerAsync::setRequestHandler(RequestHandler f, void* context)
{
    m_handler = f;
    m_handlerContext = context;
    return true;
}

void HTTPServerAsync::stop()
{
    m_expiryTimer->stop();
    std::list<std::unique_ptr<Record>> records = std::move(m_records);
    m_records.clear();
    for (auto& record : records)
        record->connection->close();
    if (m_connectionServer)
        m_connectionServer->stop();
}

void HTTPServerAsync::onAccept(TCRefPtr<Connection> connection, void* context)
{
    static_cast<HTTPServerAsync*>(context)->accept(std::move(connection));
}

void HTTPServerAsync::accept(TCRefPtr<Connection> connection)
{
    TCRefPtr<HTTPServerAsync> self(this);
    if (!connection) {
        if (m_handler)
            m_handler(self, nullptr, nullptr, m_handlerContext);
        return;
    }
    if (m_records.size() >= maxConnections && !evictIdlest()) {
        connection->close();
        return;
    }
    m_records.push_back(std::make_unique<Record>());
    Record* record = m_records.back().get();
    record->connection = connection;
    record->server = this;
    record->lastActivity = std::chrono::steady_clock::now();
    record->deadline = record->lastActivity + m_requestTimeout;
    if (!m_expiryTimer->isActive())
        m_expiryTimer->start();
    readNextLine(record);
}

// Makes room for a new connection: the one that has been quiet longest among those still reading
// their request or lingering after their answer is closed. A held connection costs its holder as
// much as it costs us, and a real request arrives whole at once, so a flood cannot crowd it out.
bool HTTPServerAsync::evictIdlest()
{
    Record* idlest = nullptr;
    for (const auto& record : m_records)
        if ((record->stage == Stage::Reading || record->stage == Stage::Lingering) &&
            (!idlest || record->lastActivity < idlest->lastActivity))
            idlest = record.get();
    if (idlest)
        close(idlest);
    return idlest != nullptr;
}

void HTTPServerAsync::readNextLine(Record* record)
{
    if (!record->connection->readLineAsync(onLine, record))
        dispatch(record);
}

void HTTPServerAsync::onLine(const uint8_t* bytes, size_t length, void* context)
{
    auto* record = static_cast<Record*>(context);
    TCRefPtr<HTTPServerAsync> self(record->server); // the handler may drop the last reference
    self->takeLine(record, bytes, length);
}

// Lines arrive in pieces; a piece without CR LF is followed by more of the line, and an empty
// piece means nothing more will come.
void HTTPServerAsync::takeLine(Record* record, const uint8_t* bytes, size_t length)
{
    bool endOfInput = length == 0;
    record->lastActivity = std::chrono::steady_clock::now();
    record->line.append(reinterpret_cast<const char*>(bytes), length);
    record->headerBytes += length;
    bool ended = record->line.size() >= 2 && record->line.compare(record->line.size() - 2, 2, "\r\n") == 0;
    size_t lineLength = record->line.size() - (ended ? 2 : 0);
    if (lineLength > maxLineLength || record->headerBytes > maxHeaderBytes) {
        sendErrorResponse(record->connection, record->request, 400, L"Bad Request");
        return;
    }
    if (!ended && !endOfInput)
        return readNextLine(record);

    std::string line = std::move(record->line);
    record->line.clear();
    if (!record->requestLineRead) {
        if (line.empty())
            return dispatch(record); // the request line cannot be read
        readRequestLine(record, line);
        cpplib::secureWipe(line.data(), line.size());
        return readNextLine(record);
    }
    if (line.empty() || line[0] == '\r')
        return dispatch(record);
    if (++record->headerLines > maxHeaderLines) {
        sendErrorResponse(record->connection, record->request, 400, L"Bad Request");
        return;
    }
    readHeaderLine(record, line);
    if (endOfInput)
        return dispatch(record);
    readNextLine(record);
}

// "METHOD target version": the target's path and query are kept as they stand, still encoded.
void HTTPServerAsync::readRequestLine(Record* record, const std::string& line)
{
    record->requestLine = line.substr(0, line.size() - (line.size() >= 2 && line.ends_with("\r\n") ? 2 : 0));
    std::vector<std::string> words = splitAtBlanks(line);
    std::string method = words.size() > 0 ? words[0] : std::string();
    std::string targetBytes = words.size() > 1 ? words[1] : std::string();
    std::wstring target = utf8ToWString(targetBytes.data(), int(targetBytes.size()));
    size_t question = target.find(L'?');
    std::wstring path = target.substr(0, question);
    std::wstring query = question == std::wstring::npos ? std::wstring() : target.substr(question + 1);
    std::wstring address = m_connectionServer->getAddress();
    TCRefPtr<HTTPUrl> url(new HTTPUrl(false, address.c_str(), path.c_str(), query.c_str(), L""));
    record->request = new HTTPRequest(methodCode(method), url);
    record->requestLineRead = true;
}

// "Name: value"; a line that does not read so is skipped.
void HTTPServerAsync::readHeaderLine(Record* record, const std::string& line)
{
    if (line.empty() || isBlank(line[0]) || line[0] == ':')
        return;
    size_t nameEnd = 0;
    while (nameEnd < line.size() && !isBlank(line[nameEnd]) && line[nameEnd] != ':')
        ++nameEnd;
    size_t colon = nameEnd;
    while (colon < line.size() && isBlank(line[colon]))
        ++colon;
    if (colon >= line.size() || line[colon] != ':')
        return;
    size_t valueStart = colon + 1;
    while (valueStart < line.size() && isBlank(line[valueStart]))
        ++valueStart;
    size_t valueEnd = line.size();
    while (valueEnd > valueStart && isBlank(line[valueEnd - 1]))
        --valueEnd;
    const std::string_view name(line.data(), nameEnd);
    const std::string value = line.substr(valueStart, valueEnd - valueStart);
    if (name.empty())
        return;
    const bool host = equalsNoCase(name, "Host");
    if (host)
        record->hosts.push_back(value);
    else if (equalsNoCase(name, "Origin"))
        record->origins.push_back(value);
    std::wstring wideName = utf8ToWString(name.data(), int(name.size()));
    std::wstring wideValue = utf8ToWString(value.data(), int(value.size()));
    // The host the client named takes the place of the one the request was made with.
    if (host)
        record->request->setHeader(wideName.c_str(), wideValue.c_str());
    else
        record->request->addHeader(wideName.c_str(), wideValue.c_str());
}

void HTTPServerAsync::dispatch(Record* record)
{
    TCRefPtr<HTTPServerAsync> self(this);
    if (refuses(record))
        return;
    TCRefPtr<Connection> connection = record->connection;
    TCRefPtr<HTTPRequest> request = record->request;
    record->stage = Stage::Taken;
    bool taken = m_handler && m_handler(self, request, connection, m_handlerContext);
    // The handler may have answered, stopped the server or freed the record.
    if (!taken && owns(record) && record->stage == Stage::Taken)
        sendErrorResponse(connection, request, 404, L"Not Found");
}

// A request that names another host, or that a web page sent where none may, is answered with
// an error page and reaches no handler.
bool HTTPServerAsync::refuses(Record* record)
{
    if (!record->request)
        return false;
    const std::string ownPort = port();
    if (!isOwnLoopbackHost(record->hosts, ownPort)) {
        if (record->hosts.empty())
            sendErrorResponse(record->connection, record->request, 400, L"Bad Request");
        else
            sendErrorResponse(record->connection, record->request, 421, L"Misdirected Request");
        return true;
    }
    if (m_refuseWebOrigins && !isAllowedOrigin(record->origins, ownPort)) {
        sendErrorResponse(record->connection, record->request, 403, L"Forbidden");
        return true;
    }
    return false;
}

bool HTTPServerAsync::sendErrorResponse(TCRefPtr<Connection> connection, TCRefPtr<HTTPRequest> request, uint32_t status,
                                        const wchar_t* reason)
{
    TCRefPtr<HTTPResponse> response(new HTTPResponse(request ? request->getUrl() : getUrl(), status, reason));
    const uint32_t length = sizeof errorPage - 1;
    response->setHeader(L"Content-Length", std::to_wstring(length).c_str());
    response->setHeader(L"Connection", L"close");
    return sendResponse(std::move(connection), response,
                        ByteBuffer(reinterpret_cast<const uint8_t*>(errorPage), length), nullptr, nullptr);
}

bool HTTPServerAsync::sendResponse(TCRefPtr<Connection> connection, TCRefPtr<HTTPResponse> response,
                                   const ByteBuffer& body, DoneFunction done, void* context)
{
    Record* record = find(connection.get());
    if (!record || !response)
        return false;
    std::wstring head =
        L"HTTP/1.0 " + std::to_wstring(response->getStatusCode()) + L" " + response->getStatusText() + L"\r\n";
    for (auto it = response->headersBegin(); it != response->headersEnd(); ++it)
        head += it->first + L": " + it->second + L"\r\n";
    head += L"\r\n";
    std::string bytes = wideToUtf8String(head.c_str(), int(head.size()));
    return startAnswer(record, ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())), body,
                       done, context);
}

bool HTTPServerAsync::sendRawResponse(TCRefPtr<Connection> connection, const ByteBuffer& head, const ByteBuffer& body,
                                      DoneFunction done, void* context)
{
    Record* record = find(connection.get());
    return record && startAnswer(record, head, body, done, context);
}

bool HTTPServerAsync::startAnswer(Record* record, ByteBuffer head, const ByteBuffer& body, DoneFunction done,
                                  void* context)
{
    if (record->stage == Stage::Answering || record->stage == Stage::Lingering)
        return false;
    record->stage = Stage::Answering;
    record->deadline = std::chrono::steady_clock::now() + m_requestTimeout;
    if (!m_expiryTimer->isActive())
        m_expiryTimer->start();
    record->head = std::move(head);
    record->body = body;
    record->done = done;
    record->doneContext = context;
    if (record->connection->writeAsync(record->head.data(), record->head.size(), onHeadWritten, record))
        return true;
    close(record); // the caller hears of the failure from the result
    return false;
}

void HTTPServerAsync::onHeadWritten(size_t sent, void* context)
{
    auto* record = static_cast<Record*>(context);
    TCRefPtr<HTTPServerAsync> self(record->server);
    if (sent == record->head.size() && !record->body.empty() &&
        record->connection->writeAsync(record->body.data(), record->body.size(), onBodyWritten, record))
        return;
    self->answerWritten(record);
}

void HTTPServerAsync::onBodyWritten(size_t, void* context)
{
    auto* record = static_cast<Record*>(context);
    TCRefPtr<HTTPServerAsync> self(record->server);
    self->answerWritten(record);
}

// The answer is written (or cannot be): close, or linger reading what still comes, then tell the
// caller.
void HTTPServerAsync::answerWritten(Record* record)
{
    DoneFunction done = record->done;
    void* doneContext = record->doneContext;
    record->done = nullptr;
    record->head.clear();
    record->body.clear();
    if (m_linger.count() > 0 && record->connection->readAsync(onLingerRead, record)) {
        record->stage = Stage::Lingering;
        record->lastActivity = std::chrono::steady_clock::now();
        record->deadline = record->lastActivity + m_linger;
    } else {
        close(record);
    }
    if (done)
        done(doneContext);
}

// Whatever the peer still sends is dropped, up to as much as a request may hold; its close ends
// the lingering.
void HTTPServerAsync::onLingerRead(const uint8_t*, size_t length, void* context)
{
    auto* record = static_cast<Record*>(context);
    TCRefPtr<HTTPServerAsync> self(record->server);
    record->headerBytes += length;
    if (length == 0 || record->headerBytes > maxHeaderBytes || !record->connection->readAsync(onLingerRead, record))
        self->close(record);
}

void HTTPServerAsync::close(Record* record)
{
    record->connection->close();
    m_records.remove_if([record](const std::unique_ptr<Record>& r) { return r.get() == record; });
}

bool HTTPServerAsync::owns(const Record* record) const
{
    for (const auto& r : m_records)
        if (r.get() == record)
            return true;
    return false;
}

std::string HTTPServerAsync::requestLine(const TCRefPtr<Connection>& connection) const
{
    const Record* record = find(connection.get());
    return record ? record->requestLine : std::string();
}

// A request not complete by its deadline or quiet too long, an answer not written by its
// deadline and a lingering past its time are closed; a request is closed unanswered.
void HTTPServerAsync::closeExpired()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<Record*> expired;
    bool watching = false;
    for (const auto& record : m_records) {
        if (record->stage == Stage::Taken)
            continue;
        const bool idle = record->stage == Stage::Reading && now - record->lastActivity >= m_idleTimeout;
        if (idle || record->deadline <= now)
            expired.push_back(record.get());
        else
            watching = true;
    }
    for (Record* record : expired) {
        if (!owns(record))
            continue;
        // The caller of an answer that could not be written in time hears that it went as far
        // as it could.
        DoneFunction done = record->stage == Stage::Answering ? record->done : nullptr;
        void* doneContext = record->doneContext;
        close(record);
        if (done)
            done(doneContext);
    }
    if (!watching)
        m_expiryTimer->stop();
}

HTTPServerAsync::Record* HTTPServerAsync::find(const Connection* connection) const
{
    for (const auto& r : m_records)
        if (r->connection.get() == connection)
            return r.get();
    return nullptr;
}

} // namespace cpprestlib
