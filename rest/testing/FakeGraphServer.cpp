/*
 * Answers a OneDrive client's Graph requests from items and upload sessions held in memory. The
 * server passes each request to m_failures, which may script the outcome, and otherwise to
 * answer(), which takes m_lock and routes by method and path. An upload takes two steps:
 * createSession() records the target and hands out a URL, and receiveContent() uses up that
 * session when the content arrives. One counter numbers items, sessions and cTags, so an id is not
 * used again after a deletion. The private methods apart from answer() expect m_lock to be held.
 */
#include "rest/testing/FakeGraphServer.h"

namespace resttesting {

using kestrintesting::FakeHTTPServer;

namespace {

FakeHTTPServer::Reply graphError(int status, const std::string& reason, const std::string& code,
                                 const std::string& message)
{
    return jsonReply(status, reason,
                     "{\"error\": {\"code\": " + jsonString(code) + ", \"message\": " + jsonString(message) + "}}");
}

FakeHTTPServer::Reply itemNotFound() { return graphError(404, "Not Found", "itemNotFound", "Item not found"); }

// The folder named by a drive path's folder part: "root", a special folder's name or an item id.
std::string folderOf(const std::string& part)
{
    if (part == "root")
        return "root";
    // "special/approot" gives "approot" and "items/item3" gives "item3", the same strings that
    // addItem() takes as its folder. Other forms give an empty name.
    if (part.rfind("special/", 0) == 0)
        return part.substr(8);
    if (part.rfind("items/", 0) == 0)
        return part.substr(6);
    return {};
}

} // namespace

FakeGraphServer::FakeGraphServer()
    : m_server([this](const Request& request) {
          // m_lock is not held around respond(); answer() takes it for its own run. A wait for a
          // delayed or silenced request therefore does not block tests that call item() or
          // addItem().
          return m_failures.respond(request, [this](const Request& asked) { return answer(asked); });
      })
{}

std::wstring FakeGraphServer::base() const { return L"http://127.0.0.1:" + std::to_wstring(m_server.port()); }

std::string FakeGraphServer::url(const std::string& path) const
{
    // Builds the absolute links put into replies, so that a client following them comes back to
    // this server.
    return "http://127.0.0.1:" + std::to_string(m_server.port()) + path;
}

std::string FakeGraphServer::addItem(const std::string& folder, const std::string& name, const std::string& content)
{
    std::lock_guard guard(m_lock);
    // Braced values are evaluated from left to right, so the id takes the counter before the cTag
    // does: the first item is "item1" with the cTag "c:{2},1". Neither the folder nor a duplicate
    // name is checked.
    Item item{"item" + std::to_string(++m_counter), name, folder, content, newCTag()};
    m_order.push_back(item.id);
    m_items[item.id] = item;
    return item.id;
}

std::optional<FakeGraphServer::Item> FakeGraphServer::item(const std::string& id) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_items.find(id);
    return found == m_items.end() ? std::nullopt : std::optional<Item>(found->second);
}

std::vector<FakeGraphServer::Item> FakeGraphServer::items() const
{
    std::lock_guard guard(m_lock);
    std::vector<Item> all;
    // DELETE removes an item from m_items alone, so m_order can still hold its id; such ids are
    // skipped here and in children().
    for (const std::string& id : m_order)
        if (m_items.count(id))
            all.push_back(m_items.at(id));
    return all;
}

void FakeGraphServer::setPageSize(size_t size)
{
    std::lock_guard guard(m_lock);
    m_pageSize = size;
}

void FakeGraphServer::failNext(const std::string& prefix, Reply reply) { m_failures.add(prefix, std::move(reply)); }

void FakeGraphServer::silence(const std::string& prefix) { m_failures.silence(prefix); }

void FakeGraphServer::delay(const std::string& prefix, std::chrono::milliseconds delay)
{
    m_failures.delay(prefix, delay);
}

// The quotes are part of the value, because it is compared as a whole string with the If-Match and
// If-None-Match headers, where a tag is quoted.
std::string FakeGraphServer::newCTag() { return "\"c:{" + std::to_string(++m_counter) + "},1\""; }

std::string FakeGraphServer::record(const Item& item, const std::string& select) const
{
    // An empty select gives all of these members. The download link's query plays no part in the
    // lookup, since answer() finds the item by the path before the '?'.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"id", jsonString(item.id)},
        {"name", jsonString(item.name)},
        {"cTag", jsonString(item.cTag)},
        {"size", std::to_string(item.content.size())},
        {"@microsoft.graph.downloadUrl", jsonString(url("/download/" + item.id + "?token=t%2Bu%3D"))},
    };
    std::string json;
    for (const auto& [name, value] : members) {
        // Commas around both sides make the match cover whole names. With "id,cTag" selected,
        // ",id," is found in ",id,cTag,", while a name that is just part of a longer one is not.
        if (!select.empty() && ("," + select + ",").find("," + name + ",") == std::string::npos)
            continue;
        json += (json.empty() ? "{" : ", ") + jsonString(name) + ": " + value;
    }
    return json.empty() ? "{}" : json + "}";
}

FakeGraphServer::Reply FakeGraphServer::answer(const Request& request)
{
    std::lock_guard guard(m_lock);
    const size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const std::string query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    const std::string drive = "/v1.0/me/drive/";
    const std::string sessionSuffix = ":/createUploadSession";
    const std::string authorization = request.header("Authorization");
    // Covers the "/v1.0/" paths only: the upload and download links work without a token, as their
    // URLs are handed out by this server. "Bearer " has 7 characters, so a header of that length
    // or less carries no token.
    if (m_requireAccessToken && path.rfind("/v1.0/", 0) == 0 &&
        (authorization.rfind("Bearer ", 0) != 0 || authorization.size() <= 7))
        return jsonReply(401, "Unauthorized",
                         R"({"error": {"code": "InvalidAuthenticationToken", "message": "Access token is empty."}})");

    if (request.method == "GET" && path == "/v1.0/me")
        return jsonReply(200, "OK",
                         R"({"displayName": "Fake User", "userPrincipalName": "fake@example.com", "id": "u1"})");
    if (path.rfind("/upload/", 0) == 0 && request.method == "PUT")
        return receiveContent(request, path.substr(8));
    if (path.rfind("/download/", 0) == 0 && request.method == "GET") {
        const auto found = m_items.find(path.substr(10));
        return found == m_items.end() ? itemNotFound() : FakeHTTPServer::reply(200, "OK", found->second.content);
    }
    if (path.rfind(drive, 0) != 0)
        return itemNotFound();
    const std::string rest = path.substr(drive.size());
    // Has to come before the "items/" branch below, which would take "item3/children" for an item
    // id and answer 404. "items/item3/children" lists the folder "item3".
    if (request.method == "GET" && rest.size() > 9 && rest.substr(rest.size() - 9) == "/children")
        return children(folderOf(rest.substr(0, rest.size() - 9)), query, path);
    // The colon tells a new file from new content.
    // "special/approot:/a%20b.txt:/createUploadSession" creates "a b.txt" in "approot", while
    // "items/item3/createUploadSession" replaces the content of item3 further down. This test must
    // run first, as the other suffix also matches these paths.
    if (request.method == "POST" && rest.size() > sessionSuffix.size() &&
        rest.substr(rest.size() - sessionSuffix.size()) == sessionSuffix) {
        const std::string target = rest.substr(0, rest.size() - sessionSuffix.size()); // "<folder part>:/<name>"
        const size_t colon = target.find(":/");
        if (colon == std::string::npos)
            return itemNotFound();
        return createSession(request, folderOf(target.substr(0, colon)), percentDecoded(target.substr(colon + 2)), "");
    }
    if (rest.rfind("items/", 0) == 0) {
        std::string id = rest.substr(6);
        if (request.method == "POST" && id.size() > 20 && id.substr(id.size() - 20) == "/createUploadSession")
            return createSession(request, "", "", id.substr(0, id.size() - 20));
        const auto found = m_items.find(id);
        if (found == m_items.end())
            return itemNotFound();
        if (request.method == "DELETE") {
            // The id stays behind in m_order, which the listings allow for.
            m_items.erase(found);
            return FakeHTTPServer::reply(204, "No Content", "");
        }
        if (request.method == "GET") {
            // An unchanged item answers without a body, so a client that sends the cTag it knows
            // can keep its copy.
            if (request.header("If-None-Match") == found->second.cTag)
                return FakeHTTPServer::reply(304, "Not Modified", "");
            return jsonReply(200, "OK", record(found->second));
        }
    }
    return itemNotFound();
}

FakeGraphServer::Reply FakeGraphServer::children(const std::string& folder, const std::string& query,
                                                 const std::string& path)
{
    const std::string select = percentDecoded(queryValue(query, "$select"));
    // The token in the next link ends in "%2B%3D", which decodes to "+=". atoi stops at the plus,
    // so "200+=" gives 200, and a request without a token starts at 0.
    const size_t offset = size_t(std::atoi(percentDecoded(queryValue(query, "$skiptoken")).c_str()));
    std::vector<const Item*> inFolder;
    for (const std::string& id : m_order)
        if (m_items.count(id) && m_items.at(id).folder == folder)
            inFolder.push_back(&m_items.at(id));
    std::string json = "{\"value\": [";
    for (size_t i = offset; i < inFolder.size() && i < offset + m_pageSize; ++i)
        json += std::string(i == offset ? "" : ", ") + record(*inFolder[i], select);
    json += "]";
    // With five items and pages of two, the links carry 2 and then 4; the third page reaches 4 + 2
    // = 6 and gets no link, which ends the listing.
    if (offset + m_pageSize < inFolder.size()) {
        // The next page's link carries the selection and an opaque-looking, escaped skip token.
        std::string next = url(path) + "?";
        if (!select.empty())
            next += "$select=" + select + "&";
        json += ", \"@odata.nextLink\": " +
                jsonString(next + "$skiptoken=" + std::to_string(offset + m_pageSize) + "%2B%3D");
    }
    return jsonReply(200, "OK", json + "}");
}

FakeGraphServer::Reply FakeGraphServer::createSession(const Request& request, const std::string& folder,
                                                      const std::string& name, const std::string& itemId)
{
    // An empty itemId means a new file described by folder and name; otherwise those two are empty
    // and the session replaces the item's content.
    if (!itemId.empty()) {
        const auto found = m_items.find(itemId);
        if (found == m_items.end())
            return itemNotFound();
        const std::string ifMatch = request.header("If-Match");
        // The cTag is compared when the session is created, not when the content arrives. Without
        // an If-Match header the replacement is unconditional.
        if (!ifMatch.empty() && ifMatch != found->second.cTag)
            return graphError(412, "Precondition Failed", "resourceModified", "ETag does not match");
    }
    const std::string session = "session" + std::to_string(++m_counter);
    m_sessions[session] = {itemId, folder, name};
    return jsonReply(200, "OK",
                     "{\"uploadUrl\": " + jsonString(url("/upload/" + session + "?sig=a%2Bb%26c")) +
                         ", \"expirationDateTime\": \"2030-01-01T00:00:00Z\"}");
}

FakeGraphServer::Reply FakeGraphServer::receiveContent(const Request& request, const std::string& session)
{
    const auto found = m_sessions.find(session);
    if (found == m_sessions.end())
        return graphError(404, "Not Found", "itemNotFound", "Upload session not found");
    const size_t size = request.body.size();
    // The content must come in one PUT: five bytes need "bytes 0-4/5". A partial range gets 400
    // before the session is erased, so the same URL can be tried again.
    if (request.header("Content-Range") != "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size))
        return graphError(400, "Bad Request", "invalidRange", "Bad Content-Range");
    // Copied before the erase, which destroys the stored session. From here the URL is used up,
    // and a second PUT to it gets 404.
    const Session upload = found->second;
    m_sessions.erase(found);
    if (!upload.itemId.empty()) {
        const auto item = m_items.find(upload.itemId);
        // The item may have been deleted after the session was created.
        if (item == m_items.end())
            return itemNotFound();
        item->second.content = request.body;
        // The id stays and the cTag changes, so a client holding the old tag gets 412 for a
        // conditional replacement and the full record instead of a 304.
        item->second.cTag = newCTag();
        return jsonReply(200, "OK", record(item->second));
    }
    // A new id is given even if the folder already has an item of that name, so both are then
    // listed.
    Item item{"item" + std::to_string(++m_counter), upload.name, upload.folder, request.body, newCTag()};
    m_order.push_back(item.id);
    m_items[item.id] = item;
    return jsonReply(201, "Created", record(item));
}

} // namespace resttesting
