#include "rest/HTTPServerAsync.h"

#include "base/UnicodeConversions.h"

#include <QTimer>

#include <algorithm>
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

uint32_t methodCode(const std::string& name)
{
    for (uint32_t code = GET; code <= OPTIONS; ++code)
        if (name == httpMethodName(code))
            return code;
    return GET; // any other method is served as a GET
}

} // namespace

struct HTTPServerAsync::Record {
    TCRefPtr<Connection> connection;
    HTTPServerAsync* server;
    TCRefPtr<HTTPRequest> request;
    bool requestLineRead = false;
    size_t headerLines = 0;
    size_t headerBytes = 0;
    bool dispatched = false;
    std::chrono::steady_clock::time_point deadline;
    std::string line; // the line being read, piece by piece
    bool answering = false;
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
    setRequestTimeout(defaultRequestTimeoutMilliseconds);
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

void HTTPServerAsync::setRequestTimeout(int milliseconds)
{
    m_requestTimeout = std::chrono::milliseconds(std::max(milliseconds, 1));
    // Checked a few times per time-out, at most every second.
    m_expiryTimer->setInterval(std::clamp(milliseconds / 4, 1, 1000));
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
    if (m_records.size() >= maxConnections) {
        connection->close();
        return;
    }
    m_records.push_back(std::make_unique<Record>());
    Record* record = m_records.back().get();
    record->connection = connection;
    record->server = this;
    record->deadline = std::chrono::steady_clock::now() + m_requestTimeout;
    if (!m_expiryTimer->isActive())
        m_expiryTimer->start();
    readNextLine(record);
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
    std::wstring name = utf8ToWString(line.data(), int(nameEnd));
    std::wstring value = utf8ToWString(line.data() + valueStart, int(valueEnd - valueStart));
    if (name.empty())
        return;
    record->request->addHeader(name.c_str(), value.c_str());
}

void HTTPServerAsync::dispatch(Record* record)
{
    TCRefPtr<HTTPServerAsync> self(this);
    TCRefPtr<Connection> connection = record->connection;
    TCRefPtr<HTTPRequest> request = record->request;
    record->dispatched = true;
    bool taken = m_handler && m_handler(self, request, connection, m_handlerContext);
    // The handler may have answered, stopped the server or freed the record.
    if (!taken && owns(record) && !record->answering)
        sendErrorResponse(connection, request, 404, L"Not Found");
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
    if (!record || !response || record->answering)
        return false;

    std::wstring head =
        L"HTTP/1.0 " + std::to_wstring(response->getStatusCode()) + L" " + response->getStatusText() + L"\r\n";
    for (auto it = response->headersBegin(); it != response->headersEnd(); ++it)
        head += it->first + L": " + it->second + L"\r\n";
    head += L"\r\n";
    std::string bytes = wideToUtf8String(head.c_str(), int(head.size()));

    record->answering = true;
    record->head = ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    record->body = body;
    record->done = done;
    record->doneContext = context;
    if (record->connection->writeAsync(record->head.data(), record->head.size(), onHeadWritten, record))
        return true;
    record->done = nullptr; // the caller hears of the failure from the result
    complete(record);
    return false;
}

void HTTPServerAsync::onHeadWritten(size_t sent, void* context)
{
    auto* record = static_cast<Record*>(context);
    TCRefPtr<HTTPServerAsync> self(record->server);
    if (sent == record->head.size() && !record->body.empty() &&
        record->connection->writeAsync(record->body.data(), record->body.size(), onBodyWritten, record))
        return;
    self->complete(record);
}

void HTTPServerAsync::onBodyWritten(size_t, void* context)
{
    auto* record = static_cast<Record*>(context);
    TCRefPtr<HTTPServerAsync> self(record->server);
    self->complete(record);
}

// The answer is written (or cannot be): close, forget the connection, then tell the caller.
void HTTPServerAsync::complete(Record* record)
{
    record->connection->close();
    DoneFunction done = record->done;
    void* doneContext = record->doneContext;
    m_records.remove_if([record](const std::unique_ptr<Record>& r) { return r.get() == record; });
    if (done)
        done(doneContext);
}

bool HTTPServerAsync::owns(const Record* record) const
{
    for (const auto& r : m_records)
        if (r.get() == record)
            return true;
    return false;
}

// A connection still without a complete request at its deadline is closed unanswered.
void HTTPServerAsync::closeExpired()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<Record*> expired;
    bool reading = false;
    for (const auto& record : m_records) {
        if (record->dispatched || record->answering)
            continue;
        if (record->deadline <= now)
            expired.push_back(record.get());
        else
            reading = true;
    }
    for (Record* record : expired)
        if (owns(record))
            complete(record);
    if (!reading)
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
