#include "rest/testing/FakeDriveServer.h"

#include "base/UnicodeConversions.h"
#include "rest/JSONParser.h"
#include "rest/testing/FakeServerParts.h"

namespace resttesting {

using kestrintesting::FakeHTTPServer;

namespace {

std::string narrow(const std::wstring& text) { return wideToUtf8String(text.c_str(), int(text.size())); }

cpplib::TCRefPtr<cpprestlib::Value> parseJson(const std::string& body)
{
    try {
        cpplib::TCRefPtr<cpprestlib::JSONParser> parser = new cpprestlib::JSONParser;
        return parser->parse(utf8ToWString(body.c_str(), int(body.size())).c_str());
    } catch (const cpprestlib::JSONParser::JSONParserException&) {
        return nullptr;
    }
}

// The text between the first `before` and the next `after` after it, or "".
std::string between(const std::string& text, const std::string& before, const std::string& after)
{
    const size_t start = text.find(before);
    if (start == std::string::npos)
        return {};
    const size_t end = text.find(after, start + before.size());
    return end == std::string::npos ? std::string() : text.substr(start + before.size(), end - start - before.size());
}

FakeHTTPServer::Reply notFound()
{
    return jsonReply(
        404, "Not Found",
        R"({"error": {"errors": [{"domain": "global", "reason": "notFound", "message": "File not found"}],)"
        R"( "code": 404, "message": "File not found"}})");
}

} // namespace

FakeDriveServer::FakeDriveServer()
    : m_server([this](const Request& request) {
          return m_failures.respond(request, [this](const Request& asked) { return answer(asked); });
      })
{}

std::wstring FakeDriveServer::base() const { return L"http://127.0.0.1:" + std::to_wstring(m_server.port()); }

std::string FakeDriveServer::addFile(const std::string& title, const std::string& parent, const std::string& mimeType,
                                     const std::string& content)
{
    std::lock_guard guard(m_lock);
    File file{newId(), title, mimeType, parent, newEtag(), content, {}, false};
    m_order.push_back(file.id);
    m_files[file.id] = file;
    return file.id;
}

void FakeDriveServer::setProperty(const std::string& id, const std::string& key, const std::string& value)
{
    std::lock_guard guard(m_lock);
    m_files.at(id).properties[key] = value;
}

std::optional<FakeDriveServer::File> FakeDriveServer::file(const std::string& id) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_files.find(id);
    return found == m_files.end() ? std::nullopt : std::optional<File>(found->second);
}

std::vector<FakeDriveServer::File> FakeDriveServer::files() const
{
    std::lock_guard guard(m_lock);
    std::vector<File> all;
    for (const std::string& id : m_order)
        all.push_back(m_files.at(id));
    return all;
}

void FakeDriveServer::setPageSize(size_t size)
{
    std::lock_guard guard(m_lock);
    m_pageSize = size;
}

void FakeDriveServer::setLocationSuffix(const std::string& suffix)
{
    std::lock_guard guard(m_lock);
    m_locationSuffix = suffix;
}

void FakeDriveServer::failNext(const std::string& prefix, Reply reply) { m_failures.add(prefix, std::move(reply)); }

void FakeDriveServer::silence(const std::string& prefix) { m_failures.silence(prefix); }

void FakeDriveServer::delay(const std::string& prefix, std::chrono::milliseconds delay)
{
    m_failures.delay(prefix, delay);
}

std::string FakeDriveServer::newId() { return "id" + std::to_string(++m_counter); }

std::string FakeDriveServer::newEtag() { return "etag" + std::to_string(++m_counter); }

std::string FakeDriveServer::record(const File& file) const
{
    std::string json = "{\"kind\": \"drive#file\", \"id\": " + jsonString(file.id) +
                       ", \"etag\": " + jsonString(file.etag) + ", \"title\": " + jsonString(file.title) +
                       ", \"mimeType\": " + jsonString(file.mimeType) +
                       ", \"fileSize\": " + jsonString(std::to_string(file.content.size())) + ", \"parents\": [";
    if (!file.parent.empty())
        json += "{\"kind\": \"drive#parentReference\", \"id\": " + jsonString(file.parent) + "}";
    json += "], \"labels\": {\"trashed\": " + std::string(file.trashed ? "true" : "false") + "}, \"properties\": [";
    bool first = true;
    for (const auto& [key, value] : file.properties) {
        json += std::string(first ? "" : ", ") + "{\"kind\": \"drive#property\", \"key\": " + jsonString(key) +
                ", \"value\": " + jsonString(value) + "}";
        first = false;
    }
    return json + "]}";
}

FakeDriveServer::Reply FakeDriveServer::answer(const Request& request)
{
    std::lock_guard guard(m_lock);
    const size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const std::string query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    const std::string files = "/drive/v2/files";
    const std::string uploads = "/upload/drive/v2/files";

    if (request.method == "GET" && path == "/drive/v2/about")
        return jsonReply(
            200, "OK",
            R"({"kind": "drive#about", "name": "Fake User", "rootFolderId": "root", )"
            R"("user": {"displayName": "Fake User", "emailAddress": "fake@example.com", "permissionId": "p1"}})");
    if (request.method == "GET" && path == files)
        return listing(query);
    if (request.method == "POST" && path == files)
        return insertFolder(request);
    if (path == uploads && request.method == "POST" && queryValue(query, "uploadType") == "resumable") {
        if (const std::string session = queryValue(query, "upload_id"); !session.empty())
            return receiveContent(request, session);
        return startUpload(request, "");
    }
    if (path == uploads && request.method == "PUT" && !queryValue(query, "upload_id").empty())
        return receiveContent(request, queryValue(query, "upload_id"));
    if (path.rfind(uploads + "/", 0) == 0 && request.method == "PUT")
        return startUpload(request, path.substr(uploads.size() + 1));
    if (path.rfind(files + "/", 0) == 0) {
        std::string id = path.substr(files.size() + 1);
        if (request.method == "POST" && id.size() > 6 && id.substr(id.size() - 6) == "/trash") {
            id.resize(id.size() - 6);
            const auto found = m_files.find(id);
            if (found == m_files.end())
                return notFound();
            found->second.trashed = true;
            return jsonReply(200, "OK", record(found->second));
        }
        if (request.method == "GET")
            return queryValue(query, "alt") == "media"
                       ? (m_files.count(id) ? FakeHTTPServer::reply(200, "OK", m_files[id].content) : notFound())
                       : fileMetadata(request, id);
    }
    return notFound();
}

FakeDriveServer::Reply FakeDriveServer::listing(const std::string& query)
{
    const std::string q = percentDecoded(queryValue(query, "q"));
    const std::string mimeType = between(q, "mimeType='", "'");
    const std::string parent = between(q, " and '", "'+in+parents");
    const size_t offset = size_t(std::atoi(queryValue(query, "pageToken").c_str()));
    std::vector<const File*> matching;
    for (const std::string& id : m_order) {
        const File& file = m_files.at(id);
        if (!file.trashed && (mimeType.empty() || file.mimeType == mimeType) &&
            (parent.empty() || file.parent == parent))
            matching.push_back(&file);
    }
    std::string json = "{\"kind\": \"drive#fileList\", \"items\": [";
    for (size_t i = offset; i < matching.size() && i < offset + m_pageSize; ++i)
        json += std::string(i == offset ? "" : ", ") + record(*matching[i]);
    json += "]";
    if (offset + m_pageSize < matching.size())
        json += ", \"nextPageToken\": " + jsonString(std::to_string(offset + m_pageSize));
    return jsonReply(200, "OK", json + "}");
}

FakeDriveServer::Reply FakeDriveServer::insertFolder(const Request& request)
{
    const cpplib::TCRefPtr<cpprestlib::Value> body = parseJson(request.body);
    if (!body || body->getType() != cpprestlib::ValueType::Record)
        return jsonReply(400, "Bad Request", R"({"error": {"message": "Parse Error"}})");
    File folder{
        newId(),
        narrow(body->getMember(L"title")->getString()),
        narrow(body->getMember(L"mimeType")->getString()),
        narrow(body->getMember(L"parents")->getAt(0) ? body->getMember(L"parents")->getAt(0)->getString() : L""),
        newEtag(),
        "",
        {},
        false};
    const cpplib::TCRefPtr<cpprestlib::Value> properties = body->getMember(L"properties");
    for (size_t i = 0; i < properties->getCount(); ++i)
        folder.properties[narrow(properties->getAt(int(i))->getMember(L"key")->getString())] =
            narrow(properties->getAt(int(i))->getMember(L"value")->getString());
    m_order.push_back(folder.id);
    m_files[folder.id] = folder;
    return jsonReply(200, "OK", record(folder));
}

FakeDriveServer::Reply FakeDriveServer::startUpload(const Request& request, const std::string& fileId)
{
    Session session;
    session.fileId = fileId;
    if (!fileId.empty()) {
        const auto found = m_files.find(fileId);
        if (found == m_files.end())
            return notFound();
        const std::string ifMatch = request.header("If-Match");
        if (!ifMatch.empty() && ifMatch != found->second.etag)
            return jsonReply(412, "Precondition Failed", R"({"error": {"message": "Precondition Failed"}})");
        session.metadata = found->second;
    }
    if (const cpplib::TCRefPtr<cpprestlib::Value> body = parseJson(request.body)) {
        if (!body->getMember(L"title")->isNull())
            session.metadata.title = narrow(body->getMember(L"title")->getString());
        if (!body->getMember(L"mimeType")->isNull())
            session.metadata.mimeType = narrow(body->getMember(L"mimeType")->getString());
        const cpplib::TCRefPtr<cpprestlib::Value> parent = body->getMember(L"parents")->getAt(0);
        if (parent && !parent->isNull())
            session.metadata.parent = narrow(parent->getMember(L"id")->getString());
    }
    const std::string sessionId = "s" + std::to_string(++m_counter);
    m_sessions[sessionId] = session;
    const std::string location = "http://127.0.0.1:" + std::to_string(m_server.port()) +
                                 "/upload/drive/v2/files?uploadType=resumable&upload_id=" + sessionId +
                                 m_locationSuffix;
    return FakeHTTPServer::reply(200, "OK", "", {{"Location", location}});
}

FakeDriveServer::Reply FakeDriveServer::receiveContent(const Request& request, const std::string& sessionId)
{
    const auto session = m_sessions.find(sessionId);
    if (session == m_sessions.end())
        return notFound();
    File file = session->second.metadata;
    if (!session->second.fileId.empty()) {
        const auto found = m_files.find(session->second.fileId);
        if (found == m_files.end())
            return notFound();
        const std::string ifMatch = request.header("If-Match");
        if (!ifMatch.empty() && ifMatch != found->second.etag)
            return jsonReply(412, "Precondition Failed", R"({"error": {"message": "Precondition Failed"}})");
        file = found->second;
        if (!session->second.metadata.mimeType.empty())
            file.mimeType = session->second.metadata.mimeType;
    } else {
        file.id = newId();
        m_order.push_back(file.id);
    }
    m_sessions.erase(session);
    file.content = request.body;
    file.etag = newEtag();
    m_files[file.id] = file;
    return jsonReply(200, "OK", record(file));
}

FakeDriveServer::Reply FakeDriveServer::fileMetadata(const Request& request, const std::string& id)
{
    const auto found = m_files.find(id);
    if (found == m_files.end())
        return notFound();
    if (request.header("If-None-Match") == found->second.etag)
        return FakeHTTPServer::reply(304, "Not Modified", "");
    return jsonReply(200, "OK", record(found->second));
}

} // namespace resttesting
