/*
 * Runs a token endpoint on a FakeHTTPServer whose handler is answer(). A POST to the token path
 * takes the oldest scripted reply or, with none queued, gets a numbered token pair. The test's
 * thread fills the queue while the server's thread empties it, so both the queue and the counter
 * are used under m_lock.
 */
#include "rest/testing/FakeOAuthServer.h"

namespace resttesting {

using kestrintesting::FakeHTTPServer;

FakeOAuthServer::FakeOAuthServer(std::string tokenPath)
    : m_tokenPath(std::move(tokenPath)), m_server([this](const FakeHTTPServer::Request& r) { return answer(r); })
{}

std::wstring FakeOAuthServer::base() const { return L"http://127.0.0.1:" + std::to_wstring(m_server.port()); }

std::vector<FakeHTTPServer::Request> FakeOAuthServer::tokenRequests() const
{
    std::vector<FakeHTTPServer::Request> found;
    for (const FakeHTTPServer::Request& request : m_server.requests())
        if (request.target == m_tokenPath)
            found.push_back(request);
    return found;
}

void FakeOAuthServer::script(FakeHTTPServer::Reply reply)
{
    std::lock_guard guard(m_lock);
    m_scripted.push_back(std::move(reply));
}

FakeHTTPServer::Reply FakeOAuthServer::tokens(const std::string& access, const std::string& refresh, int expiresIn)
{
    std::string body;
    auto add = [&body](const std::string& member) { body += (body.empty() ? "{" : ", ") + member; };
    if (!access.empty())
        add("\"access_token\": \"" + access + "\"");
    if (!refresh.empty())
        add("\"refresh_token\": \"" + refresh + "\"");
    if (expiresIn >= 0)
        add("\"expires_in\": " + std::to_string(expiresIn));
    // Added without a condition, so the body gets its opening brace from add() even when the three
    // members above are left out.
    add("\"scope\": \"granted\", \"token_type\": \"Bearer\"");
    return json(200, "OK", body + "}");
}

FakeHTTPServer::Reply FakeOAuthServer::json(int status, const std::string& reason, const std::string& body)
{
    return FakeHTTPServer::reply(status, reason, body, {{"Content-Type", "application/json; charset=utf-8"}});
}

FakeHTTPServer::Reply FakeOAuthServer::answer(const FakeHTTPServer::Request& request)
{
    if (request.method != "POST" || request.target != m_tokenPath)
        return json(200, "OK", "{}");
    std::lock_guard guard(m_lock);
    if (!m_scripted.empty()) {
        FakeHTTPServer::Reply reply = std::move(m_scripted.front());
        m_scripted.pop_front();
        return reply;
    }
    // Counted before use, so the first unscripted pair is access-1 and refresh-1. Scripted replies
    // return earlier and do not advance the number.
    ++m_issued;
    return tokens("access-" + std::to_string(m_issued), "refresh-" + std::to_string(m_issued), 3600);
}

} // namespace resttesting
