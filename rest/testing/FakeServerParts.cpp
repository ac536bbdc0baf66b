/*
 * Builds and takes apart small pieces of HTTP traffic for fake services, and lets a test override
 * their answers by route. respond() asks take() first, and calls the service's own answer when no
 * scripted reply or silence applies. One mutex guards the three lists; it is not held while the
 * service's answer runs.
 */
#include "rest/testing/FakeServerParts.h"

namespace resttesting {

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string queryValue(const std::string& query, const std::string& name)
{
    // With "a=1&b=2" (7 characters) start goes 0, 4, 8. The step past the end stops the loop, and
    // an empty query is looked at once as one empty piece.
    for (size_t start = 0; start <= query.size();) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string piece = query.substr(start, amp - start);
        // The "=" is part of the match, so asking for "a" does not find "ab=1". The first match
        // wins.
        if (piece.rfind(name + "=", 0) == 0)
            return piece.substr(name.size() + 1);
        start = amp + 1;
    }
    return {};
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" with fewer than two characters after it is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

kestrintesting::FakeHTTPServer::Reply jsonReply(int status, const std::string& reason, const std::string& body,
                                                std::vector<std::pair<std::string, std::string>> headers)
{
    headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
    return kestrintesting::FakeHTTPServer::reply(status, reason, body, headers);
}

namespace {

bool beginsWith(const ScriptedFailures::Request& request, const std::string& prefix)
{
    return (request.method + " " + request.target).rfind(prefix, 0) == 0;
}

} // namespace

void ScriptedFailures::add(std::string prefix, Reply reply)
{
    std::lock_guard guard(m_lock);
    m_replies.emplace_back(std::move(prefix), std::move(reply));
}

void ScriptedFailures::silence(std::string prefix)
{
    std::lock_guard guard(m_lock);
    m_silent.push_back(std::move(prefix));
}

void ScriptedFailures::delay(std::string prefix, std::chrono::milliseconds delay)
{
    std::lock_guard guard(m_lock);
    m_delays.emplace_back(std::move(prefix), delay);
}

bool ScriptedFailures::take(const Request& request, Reply& reply)
{
    std::lock_guard guard(m_lock);
    for (auto scripted = m_replies.begin(); scripted != m_replies.end(); ++scripted)
        if (beginsWith(request, scripted->first)) {
            reply = std::move(scripted->second);
            m_replies.erase(scripted);
            return true;
        }
    // Looked at after the scripted replies, so one of those still gets through on a silent route.
    // Silence is not used up.
    for (const std::string& prefix : m_silent)
        if (beginsWith(request, prefix)) {
            reply = Reply{std::string(), true};
            return true;
        }
    return false;
}

ScriptedFailures::Reply ScriptedFailures::respond(const Request& request,
                                                  const std::function<Reply(const Request&)>& answer)
{
    if (Reply scripted; take(request, scripted))
        return scripted;
    Reply reply = answer(request);
    std::lock_guard guard(m_lock);
    // No break here: of several matching delays, the one added last counts.
    for (const auto& [prefix, delay] : m_delays)
        if (beginsWith(request, prefix))
            reply.delay = delay;
    return reply;
}

} // namespace resttesting
