/*
 * Answers a Dropbox client's sign-in and file requests from maps held in memory. Each request
 * enters through answer(), which holds m_lock for its whole run, tries a scripted failure, serves
 * the two OAuth paths without a token, and checks the bearer token before it goes on to the file
 * methods. Sign-in is a chain: authorize() stores a code with its challenge, token() trades that
 * code for a refresh and an access token, and answer() then accepts the access token. The other
 * private methods take no lock themselves and rely on the caller holding m_lock.
 */
#include "rest/testing/FakeDropboxServer.h"

#include "rest/testing/FakeBrowser.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace resttesting {

namespace {

// Makes the map keys, so "/Notes.TXT" and "/notes.txt" name one entry. The lambda takes an
// unsigned char because std::tolower is undefined for the negative char values that UTF-8 bytes
// can have.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Text that does not parse as a JSON object gives an empty object, not an error. member() then
// reads "" from it, which the path checks answer with malformed_path and listFolder() takes as a
// request for the first page.
QJsonObject jsonObject(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string member(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toString().toStdString();
}

// Dropbox's error body: the summary and the ".tag" union, innermost last.
kestrintesting::FakeHTTPServer::Reply dropboxError(int status, const std::string& summary, const std::string& error)
{
    // The summary is plain text and gets quoted here, while error is inserted as it is and so must
    // already be valid JSON.
    return jsonReply(status,
                     status == 409   ? "Conflict"
                     : status == 401 ? "Unauthorized"
                                     : "Error",
                     "{\"error_summary\": " + jsonString(summary) + ", \"error\": " + error + "}");
}

kestrintesting::FakeHTTPServer::Reply pathError(const std::string& tag)
{
    return dropboxError(409, "path/" + tag + "/..",
                        "{\".tag\": \"path\", \"path\": {\".tag\": " + jsonString(tag) + "}}");
}

// An upload conflict nests its kind under "reason", one level deeper than the errors of
// pathError(), so a client has to read the two shapes differently.
kestrintesting::FakeHTTPServer::Reply conflict(const std::string& kind)
{
    return dropboxError(409, "path/conflict/" + kind + "/..",
                        "{\".tag\": \"path\", \"reason\": {\".tag\": \"conflict\", \"conflict\": {\".tag\": " +
                            jsonString(kind) + "}}, \"upload_session_id\": \"s1\"}");
}

// The token endpoint uses OAuth's flat error body, not Dropbox's tagged one, and answers 400 for
// each of its errors, a wrong client_id included.
kestrintesting::FakeHTTPServer::Reply tokenError(const std::string& error, const std::string& description)
{
    return jsonReply(400, "Bad Request",
                     "{\"error\": " + jsonString(error) + ", \"error_description\": " + jsonString(description) + "}");
}

std::string formValue(const std::string& body, const std::string& name)
{
    // In form encoding a plus stands for a space, and a real plus arrives as %2B. The plus signs
    // must therefore be replaced before the percent decoding: "a+b%2Bc" becomes "a b+c", while the
    // other order would lose the real plus.
    std::string value = queryValue(body, name);
    std::replace(value.begin(), value.end(), '+', ' ');
    return percentDecoded(value);
}

std::string challengeOf(const std::string& verifier)
{
    // S256 hashes the verifier to 32 raw bytes and writes them in the URL alphabet without
    // padding, 43 characters in all. A hex digest or a trailing "=" would not match the challenge
    // the client sent.
    return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

} // namespace

// The handler captures this, so the object has to stay at its address while the server runs; the
// mutex member already rules out copying it.
FakeDropboxServer::FakeDropboxServer(std::string appKey, std::string accountId, std::string displayName,
                                     std::string email)
    : m_appKey(std::move(appKey)), m_accountId(std::move(accountId)), m_displayName(std::move(displayName)),
      m_email(std::move(email)), m_server([this](const Request& request) { return answer(request); })
{}

std::wstring FakeDropboxServer::base() const { return L"http://127.0.0.1:" + std::to_wstring(m_server.port()); }

size_t FakeDropboxServer::requestCount(const std::string& path) const
{
    size_t count = 0;
    // Compares the target without its query. When there is no '?', find gives npos and substr
    // keeps the whole target. Each comparison adds 0 or 1 to the count.
    for (const Request& request : m_server.requests())
        count += request.target.substr(0, request.target.find('?')) == path;
    return count;
}

std::string FakeDropboxServer::putFile(const std::string& name, const std::string& content)
{
    std::lock_guard guard(m_lock);
    const std::string key = lower("/" + name);
    // A key enters m_order just once, so writing a file again keeps its place in the listing.
    if (!m_entries.count(key))
        m_order.push_back(key);
    // Replacing a file also gives it a new rev, so an upload in update mode that still carries the
    // old rev gets a conflict. The entry keeps the name's own case; only the key is lowered.
    m_entries[key] = Entry{name, false, content, newRev()};
    return m_entries[key].rev;
}

void FakeDropboxServer::putFolder(const std::string& name)
{
    std::lock_guard guard(m_lock);
    const std::string key = lower("/" + name);
    if (!m_entries.count(key))
        m_order.push_back(key);
    // A folder has no rev, and entryJson() uses the folder flag to leave out rev and size.
    m_entries[key] = Entry{name, true, std::string(), std::string()};
}

void FakeDropboxServer::removeEntry(const std::string& name)
{
    std::lock_guard guard(m_lock);
    const std::string key = lower("/" + name);
    m_entries.erase(key);
    // The key has to leave both containers: listFolder() looks up each key of m_order with at(),
    // which throws for one that m_entries no longer holds.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), key), m_order.end());
}

std::optional<FakeDropboxServer::Entry> FakeDropboxServer::entry(const std::string& name) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(lower("/" + name));
    if (found == m_entries.end())
        return std::nullopt;
    // Hands out a copy made under the lock, so the caller can read it while the server thread
    // changes the map.
    return found->second;
}

void FakeDropboxServer::restrict(const std::string& name)
{
    std::lock_guard guard(m_lock);
    // The entry need not exist yet, and the mark outlives removeEntry(), since lookupFailure()
    // tests it apart from m_entries.
    m_restricted.insert(lower("/" + name));
}

void FakeDropboxServer::setPageSize(size_t size)
{
    std::lock_guard guard(m_lock);
    // At least one entry per page: with zero, a listing of a filled root would return the same
    // cursor with has_more set, and a client would page forever.
    m_pageSize = std::max<size_t>(size, 1);
}

void FakeDropboxServer::expireAccessTokens()
{
    std::lock_guard guard(m_lock);
    // The tokens are moved, not dropped, so answer() can tell an expired token from an unknown
    // one. Refresh tokens stay valid, which lets a client recover by refreshing.
    m_expiredTokens.insert(m_accessTokens.begin(), m_accessTokens.end());
    m_accessTokens.clear();
}

void FakeDropboxServer::revokeGrants()
{
    std::lock_guard guard(m_lock);
    // Expired tokens are forgotten as well, so after this an old token answers
    // invalid_access_token rather than expired_access_token, and no refresh can replace it.
    m_accessTokens.clear();
    m_expiredTokens.clear();
    m_refreshTokens.clear();
}

std::string FakeDropboxServer::issueAccessToken()
{
    std::lock_guard guard(m_lock);
    return newAccessToken();
}

bool FakeDropboxServer::lastChallengeVerified() const
{
    std::lock_guard guard(m_lock);
    // False until a first exchange succeeds in verifying. An exchange with an unknown code leaves
    // the value of the one before.
    return m_lastVerified;
}

std::string FakeDropboxServer::lastRefreshToken() const
{
    std::lock_guard guard(m_lock);
    return m_lastRefreshToken;
}

void FakeDropboxServer::failNext(const std::string& prefix, Reply reply)
{
    std::lock_guard guard(m_lock);
    m_failures.add(prefix, std::move(reply));
}

std::string FakeDropboxServer::consentRedirectTarget(const std::string& authorizeUrl) const
{
    const std::string scheme = "http://";
    const size_t path = authorizeUrl.find('/', scheme.size());
    if (authorizeUrl.rfind(scheme, 0) != 0 || path == std::string::npos)
        return {};
    // m_lock must not be held here: the request is served by answer(), which takes it, and this
    // call waits for that reply.
    const std::string answer =
        httpGet(authorizeUrl.substr(scheme.size(), path - scheme.size()), authorizeUrl.substr(path));
    // A request that authorize() turned down comes back as a 400 without a Location header and
    // ends here with "".
    const size_t location = answer.find("\r\nLocation: ");
    if (location == std::string::npos)
        return {};
    const size_t start = location + 12;
    const std::string target = answer.substr(start, answer.find("\r\n", start) - start);
    const size_t targetPath = target.find('/', scheme.size());
    return targetPath == std::string::npos ? std::string() : target.substr(targetPath);
}

FakeDropboxServer::Reply FakeDropboxServer::answer(const Request& request)
{
    std::lock_guard guard(m_lock);
    // A scripted reply goes out before routing and token checks, so sign-in requests can be made
    // to fail too, and the stored state stays as it was.
    Reply scripted;
    if (m_failures.take(request, scripted))
        return scripted;
    const size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    if (path == "/oauth2/authorize")
        return authorize(question == std::string::npos ? std::string() : request.target.substr(question + 1));
    if (path == "/oauth2/token")
        return token(request);

    const std::string authorization = request.header("Authorization");
    // A missing or differently formed header leaves bearer empty. No issued token is empty, so
    // such a request falls through to invalid_access_token.
    const std::string bearer = authorization.rfind("Bearer ", 0) == 0 ? authorization.substr(7) : std::string();
    if (m_expiredTokens.count(bearer))
        return dropboxError(401, "expired_access_token/..", "{\".tag\": \"expired_access_token\"}");
    if (!m_accessTokens.count(bearer))
        return dropboxError(401, "invalid_access_token/..", "{\".tag\": \"invalid_access_token\"}");

    // Upload and download carry their arguments in this header, because an upload's body is the
    // file itself; the other calls send them as a JSON body.
    const std::string argument = request.header("Dropbox-API-Arg");
    const QJsonObject body = jsonObject(argument.empty() ? request.body : argument);
    if (path == "/2/users/get_current_account")
        return account();
    if (path == "/2/files/list_folder")
        return listFolder(std::string());
    if (path == "/2/files/list_folder/continue")
        return listFolder(member(body, "cursor"));
    if (path == "/2/files/get_metadata")
        return metadata(member(body, "path"));
    if (path == "/2/files/download")
        return download(member(body, "path"));
    if (path == "/2/files/upload")
        return upload(request, argument);
    return jsonReply(404, "Not Found", "{}");
}

FakeDropboxServer::Reply FakeDropboxServer::authorize(const std::string& query)
{
    const std::string redirectUri = percentDecoded(queryValue(query, "redirect_uri"));
    // The state is taken and sent back in its escaped form, so it reaches the client unchanged.
    // The redirect_uri is decoded, since it is used as a URL and compared with the decoded form
    // value in token().
    const std::string state = queryValue(query, "state");
    // Checked before the refusal flag, so an invalid request does not use up a pending refusal.
    if (queryValue(query, "client_id") != m_appKey || queryValue(query, "response_type") != "code" ||
        queryValue(query, "code_challenge_method") != "S256" || queryValue(query, "token_access_type") != "offline" ||
        redirectUri.empty())
        return kestrintesting::FakeHTTPServer::reply(400, "Bad Request", "invalid authorization request");
    std::string location = redirectUri + (redirectUri.find('?') == std::string::npos ? "?" : "&");
    if (m_refuseConsent) {
        m_refuseConsent = false;
        location += "error=access_denied&error_description=The+user+chose+not+to+give+your+app+access";
    } else {
        const std::string code = "code" + std::to_string(++m_counter);
        // The challenge and the redirect_uri are kept with the code because token() must see the
        // matching verifier and the same URI again.
        m_codes[code] = Grant{queryValue(query, "code_challenge"), redirectUri};
        location += "code=" + code;
    }
    location += "&state=" + state;
    return kestrintesting::FakeHTTPServer::reply(302, "Found", "", {{"Location", location}});
}

FakeDropboxServer::Reply FakeDropboxServer::token(const Request& request)
{
    const std::string grantType = formValue(request.body, "grant_type");
    if (formValue(request.body, "client_id") != m_appKey)
        return tokenError("invalid_client", "Invalid client_id");
    std::string refresh;
    if (grantType == "authorization_code") {
        const auto grant = m_codes.find(formValue(request.body, "code"));
        if (grant == m_codes.end())
            return tokenError("invalid_grant", "code doesn't exist or has expired");
        // Both comparisons read the grant and so have to come before the erase, which invalidates
        // the iterator.
        m_lastVerified = challengeOf(formValue(request.body, "code_verifier")) == grant->second.challenge;
        const bool sameRedirect = formValue(request.body, "redirect_uri") == grant->second.redirectUri;
        // A code works once. It is spent even when the verifier or redirect_uri is wrong, so a
        // second try needs a new consent.
        m_codes.erase(grant);
        if (!m_lastVerified || !sameRedirect)
            return tokenError("invalid_grant", "invalid code verifier or redirect_uri");
        refresh = "refresh" + std::to_string(++m_counter);
        m_refreshTokens.insert(refresh);
        m_lastRefreshToken = refresh;
    } else if (grantType == "refresh_token") {
        // The refresh token is not replaced on use and keeps working until revokeGrants().
        if (!m_refreshTokens.count(formValue(request.body, "refresh_token")))
            return tokenError("invalid_grant", "refresh token is invalid or revoked");
    } else {
        return tokenError("unsupported_grant_type", "grant_type is not supported");
    }
    std::string reply = "{\"access_token\": " + jsonString(newAccessToken()) +
                        ", \"token_type\": \"bearer\", \"expires_in\": " + std::to_string(m_lifetime);
    // An empty refresh marks the refresh_token grant, whose reply carries a new access token
    // alone; the client has to keep the refresh token it already has.
    if (!refresh.empty())
        reply += ", \"refresh_token\": " + jsonString(refresh) + ", \"account_id\": " + jsonString(m_accountId) +
                 ", \"uid\": \"12345\"";
    return jsonReply(200, "OK", reply + "}");
}

FakeDropboxServer::Reply FakeDropboxServer::account()
{
    return jsonReply(200, "OK",
                     "{\"account_id\": " + jsonString(m_accountId) + ", \"name\": {\"given_name\": \"G\", " +
                         "\"display_name\": " + jsonString(m_displayName) + "}, \"email\": " + jsonString(m_email) +
                         ", \"email_verified\": true, \"disabled\": false}");
}

// The cursor is a position in m_order, and nothing is stored per listing. With five entries and
// pages of two, the cursors are cursor-2, cursor-4 and cursor-5, the last with has_more false.
// Using cursor-5 after a sixth entry was added returns just that entry.
FakeDropboxServer::Reply FakeDropboxServer::listFolder(const std::string& cursor)
{
    size_t offset = 0;
    if (!cursor.empty()) {
        if (cursor.rfind("cursor-", 0) != 0)
            return dropboxError(409, "reset/..", "{\".tag\": \"reset\"}");
        offset = std::stoul(cursor.substr(7));
    }
    std::string entries;
    const size_t end = std::min(m_order.size(), offset + m_pageSize);
    for (size_t i = offset; i < end; ++i)
        entries += (entries.empty() ? "" : ", ") + entryJson(m_entries.at(m_order[i]));
    const bool more = end < m_order.size();
    return jsonReply(200, "OK",
                     "{\"entries\": [" + entries + "], \"cursor\": \"cursor-" + std::to_string(end) +
                         "\", \"has_more\": " + (more ? "true" : "false") + "}");
}

// An empty result promises that m_entries holds lower(path), so callers can use at() without a
// further check.
std::optional<FakeDropboxServer::Reply> FakeDropboxServer::lookupFailure(const std::string& path) const
{
    if (path.empty() || path[0] != '/')
        return pathError("malformed_path");
    // Tested before existence, so a restricted name answers restricted_content even when there is
    // no such entry.
    if (m_restricted.count(lower(path)))
        return pathError("restricted_content");
    if (!m_entries.count(lower(path)))
        return pathError("not_found");
    return std::nullopt;
}

FakeDropboxServer::Reply FakeDropboxServer::metadata(const std::string& path)
{
    if (std::optional<Reply> failure = lookupFailure(path))
        return *failure;
    return jsonReply(200, "OK", entryJson(m_entries.at(lower(path))));
}

FakeDropboxServer::Reply FakeDropboxServer::download(const std::string& path)
{
    if (std::optional<Reply> failure = lookupFailure(path))
        return *failure;
    const Entry& entry = m_entries.at(lower(path));
    if (entry.folder)
        return pathError("not_file");
    return kestrintesting::FakeHTTPServer::reply(
        200, "OK", entry.content,
        {{"Content-Type", "application/octet-stream"}, {"Dropbox-API-Result", entryJson(entry)}});
}

FakeDropboxServer::Reply FakeDropboxServer::upload(const Request& request, const std::string& argument)
{
    const QJsonObject arguments = jsonObject(argument);
    const std::string path = member(arguments, "path");
    const QJsonObject mode = arguments.value(QLatin1String("mode")).toObject();
    const std::string tag = member(mode, ".tag");
    // Uploads go to the root alone: a second slash, as in "/sub/a.txt", is refused.
    if (path.empty() || path[0] != '/' || path.find('/', 1) != std::string::npos)
        return pathError("malformed_path");
    const auto existing = m_entries.find(lower(path));
    // A folder in the way is a conflict in whatever mode, so this comes before the mode is looked
    // at.
    if (existing != m_entries.end() && existing->second.folder)
        return conflict("folder");
    if (tag == "add" && existing != m_entries.end())
        return conflict("file");
    // An update needs the file to exist with exactly the rev the client last saw. A file removed
    // in the meantime is a conflict too, not a new file.
    if (tag == "update" && (existing == m_entries.end() || existing->second.rev != member(mode, "update")))
        return conflict("file");
    // The mode has to be an object with a ".tag". A plain string such as "add" reads as an empty
    // object, leaves tag empty and ends here.
    if (tag != "add" && tag != "update")
        return dropboxError(400, "bad mode", "{\".tag\": \"other\"}");
    const std::string key = lower(path);
    if (existing == m_entries.end())
        m_order.push_back(key);
    // The stored name takes the case of this upload, so sending "/a.txt" over "A.txt" renames the
    // entry while its key and listing place stay.
    m_entries[key] = Entry{path.substr(1), false, request.body, newRev()};
    return jsonReply(200, "OK", entryJson(m_entries[key]));
}

std::string FakeDropboxServer::entryJson(const Entry& entry) const
{
    std::string json = "{\".tag\": " + jsonString(entry.folder ? "folder" : "file") +
                       ", \"name\": " + jsonString(entry.name) + ", \"path_display\": " + jsonString("/" + entry.name) +
                       ", \"id\": \"id:" + entry.name + "\"";
    if (!entry.folder)
        json += ", \"rev\": " + jsonString(entry.rev) + ", \"size\": " + std::to_string(entry.content.size());
    return json + "}";
}

// Needs m_lock held. m_counter is shared with codes, refresh tokens and revs, so the numbers do
// not repeat: a first sign-in on an empty server gives code1, refresh2 and sl.access3.
std::string FakeDropboxServer::newAccessToken()
{
    const std::string token = "sl.access" + std::to_string(++m_counter);
    m_accessTokens.insert(token);
    return token;
}

std::string FakeDropboxServer::newRev()
{
    char rev[32];
    // The counter is written as seven hex digits in the middle: 1 gives "5f00000010000000" and 26
    // gives "5f000001a0000000".
    std::snprintf(rev, sizeof rev, "5f%07x0000000", ++m_counter);
    return rev;
}

} // namespace resttesting
