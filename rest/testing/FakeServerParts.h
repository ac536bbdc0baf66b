#pragma once
#include "base/testing/FakeHTTPServer.h"

#include <chrono>
#include <functional>
#include <mutex>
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

// What a test has set for the routes of a fake service, each named by a prefix of its
// "METHOD target": a reply in place of the next answer, silence from now on (the connection stays
// open and nothing comes, as from a service that stopped answering), or a delay of the answers
// from now on. Safe from any thread.
class ScriptedFailures {
public:
    using Request = kestrintesting::FakeHTTPServer::Request;
    using Reply = kestrintesting::FakeHTTPServer::Reply;

    void add(std::string prefix, Reply reply);
    void silence(std::string prefix);
    void delay(std::string prefix, std::chrono::milliseconds delay);

    // Takes the first scripted reply whose prefix the request begins with, or gives silence.
    bool take(const Request& request, Reply& reply);
    // The reply the request gets: as take gives it, else the service's answer after the route's
    // delay.
    Reply respond(const Request& request, const std::function<Reply(const Request&)>& answer);

private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, Reply>> m_replies;
    std::vector<std::string> m_silent;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> m_delays;
};

} // namespace resttesting
