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
    for (size_t start = 0; start <= query.size();) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string piece = query.substr(start, amp - start);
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

void ScriptedFailures::add(std::string prefix, kestrintesting::FakeHTTPServer::Reply reply)
{
    m_replies.emplace_back(std::move(prefix), std::move(reply));
}

bool ScriptedFailures::take(const kestrintesting::FakeHTTPServer::Request& request,
                            kestrintesting::FakeHTTPServer::Reply& reply)
{
    const std::string line = request.method + " " + request.target;
    for (auto scripted = m_replies.begin(); scripted != m_replies.end(); ++scripted)
        if (line.rfind(scripted->first, 0) == 0) {
            reply = std::move(scripted->second);
            m_replies.erase(scripted);
            return true;
        }
    return false;
}

} // namespace resttesting
