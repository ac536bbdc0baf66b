#pragma once
#include "base/testing/FakeHTTPServer.h"

#include <string>
#include <utility>
#include <vector>

namespace resttesting {

// What the fake cloud servers share.

// The text as a JSON string.
std::string jsonString(const std::string& text);
// The raw value of the name in a query ("a=1&b=2"), or "".
std::string queryValue(const std::string& query, const std::string& name);
// The text with its %XX escapes decoded.
std::string percentDecoded(const std::string& text);
// A reply with a JSON body.
kestrintesting::FakeHTTPServer::Reply jsonReply(int status, const std::string& reason, const std::string& body,
                                                std::vector<std::pair<std::string, std::string>> headers = {});

// Replies a test has put in place of the next requests that begin "METHOD target" with a prefix.
// Not locked: the server uses it under its own lock.
class ScriptedFailures {
public:
    void add(std::string prefix, kestrintesting::FakeHTTPServer::Reply reply);
    // Takes the first reply whose prefix the request begins with.
    bool take(const kestrintesting::FakeHTTPServer::Request& request, kestrintesting::FakeHTTPServer::Reply& reply);

private:
    std::vector<std::pair<std::string, kestrintesting::FakeHTTPServer::Reply>> m_replies;
};

} // namespace resttesting
