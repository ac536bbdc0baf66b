#pragma once
#include "base/posix/HTTPIdleTimeout.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ScratchFolder.h"
#include "rest/testing/FakeBrowser.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/RecordingCompletion.h"
#include "synclocations/cloudcache/CloudCache.h"
#include "synclocations/cloudcache/CloudCacheOf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace cloudcachetesting {

// Records each completion of a cache's request with the thread it came on and whether the
// starter had returned.
template <class ResultArgs>
class Recorder : public resttesting::RecordingCompletion<ResultArgs> {
public:
    void invoke(cpplib::TCRefPtr<ResultArgs> args) override
    {
        resttesting::RecordingCompletion<ResultArgs>::invoke(std::move(args));
        thread = std::this_thread::get_id();
        afterStarter = starterReturned;
    }
    std::thread::id thread;
    bool starterReturned = false;
    bool afterStarter = false;
};

// Records the changes a cache tells, and whether the request watched had completed by then.
template <class ResultArgs>
class ChangeRecorder : public Sync::CloudCache::Observer {
public:
    explicit ChangeRecorder(const Recorder<ResultArgs>* request = nullptr) : m_request(request) {}
    void invoke(cpplib::TCRefPtr<Sync::FileCacheChanges> changes) override
    {
        seen.push_back(changes);
        requestHadCompleted = m_request && m_request->calls > 0;
    }
    std::vector<cpplib::TCRefPtr<Sync::FileCacheChanges>> seen;
    bool requestHadCompleted = false;

private:
    const Recorder<ResultArgs>* m_request;
};

// "METHOD path" of each request a fake server received since the given one.
template <class Server>
std::vector<std::string> requestLines(const Server& server, size_t from = 0)
{
    std::vector<std::string> lines;
    const auto requests = server.requests();
    for (size_t i = from; i < requests.size(); ++i)
        lines.push_back(requests[i].method + " " + requests[i].target.substr(0, requests[i].target.find('?')));
    return lines;
}

// Transfers give up after this short idle time while it lives, so that a silent service fails
// fast.
class ShortIdleTimeout {
public:
    explicit ShortIdleTimeout(std::chrono::milliseconds timeout) : m_saved(httpIdleTimeout())
    {
        setHTTPIdleTimeoutForTesting(timeout);
    }
    ~ShortIdleTimeout() { setHTTPIdleTimeoutForTesting(m_saved); }
    ShortIdleTimeout(const ShortIdleTimeout&) = delete;
    ShortIdleTimeout& operator=(const ShortIdleTimeout&) = delete;

private:
    std::chrono::milliseconds m_saved;
};

// The fake servers need the application object before they start.
struct QtFirst {
    QtFirst() { kestrintesting::ensureQtApplication(); }
};

// A cache's tests: requests run to their completion on this thread, each checked for the rules
// every completion keeps. The fixture of a service adds its fake servers and makes `cache`.
template <class Cache, class ResultArgs>
class CloudCacheFixture : public ::testing::Test {
protected:
    using Starter = std::function<bool(cpplib::TCRefPtr<typename Cache::Completion>)>;

    void TearDown() override { cache = nullptr; }

    // Starts a request and turns the loop until it completes.
    cpplib::TCRefPtr<Recorder<ResultArgs>> run(const Starter& start)
    {
        cpplib::TCRefPtr<Recorder<ResultArgs>> recorder = new Recorder<ResultArgs>;
        EXPECT_TRUE(start(recorder));
        recorder->starterReturned = true;
        EXPECT_TRUE(kestrintesting::runEventsUntil([&] { return recorder->calls > 0; }));
        kestrintesting::runEventsFor(20);
        EXPECT_EQ(recorder->calls, 1);
        EXPECT_TRUE(recorder->afterStarter) << "never inside the starter";
        EXPECT_EQ(recorder->thread, std::this_thread::get_id());
        return recorder;
    }

    uint32_t codeOf(const Starter& start)
    {
        const cpplib::TCRefPtr<Recorder<ResultArgs>> done = run(start);
        return done->last ? done->last->code : 99u;
    }

    // Signs in through the fake browser, which comes back with the code (the user's refusal when
    // the code is empty).
    cpplib::TCRefPtr<Recorder<ResultArgs>> logInThroughBrowser(const std::string& code)
    {
        browser.onOpen([code](const resttesting::FakeBrowser& visited) {
            return "/?" + (code.empty() ? std::string("error=access_denied") : "code=" + code) +
                   "&state=" + visited.queryValue("state");
        });
        return run([&](auto completion) { return cache->login(completion); });
    }

    // After a sign-in: one refused in the browser (no code exchanged) and one whose code the token
    // endpoint refuses end with 2 and leave the cache's refresh token; one whose account cannot be
    // read afterwards (failAccount makes it so) ends with 2 and keeps the token it brought.
    void expectFailedLogIns(resttesting::FakeOAuthServer& oauth, const std::function<void()>& failAccount)
    {
        const std::wstring kept = cache->refreshToken();
        const size_t exchanges = oauth.tokenRequests().size();
        EXPECT_EQ(logInThroughBrowser("")->last->code, 2u);
        EXPECT_EQ(oauth.tokenRequests().size(), exchanges);
        oauth.script(resttesting::FakeOAuthServer::json(400, "Bad Request", R"({"error": "invalid_grant"})"));
        EXPECT_EQ(logInThroughBrowser("refused")->last->code, 2u);
        EXPECT_EQ(cache->refreshToken(), kept);

        oauth.script(resttesting::FakeOAuthServer::tokens("access", "newer-refresh", 3600));
        failAccount();
        EXPECT_EQ(logInThroughBrowser("accepted")->last->code, 2u);
        EXPECT_EQ(cache->refreshToken(), L"newer-refresh");
    }

    // A local file holding the content.
    std::wstring file(const char* name, const std::string& content)
    {
        const std::wstring path = scratch.file(name);
        std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
        return path;
    }

    QtFirst qtFirst;
    ScratchFolder scratch;
    resttesting::FakeBrowser browser; // the opener to give the cache
    cpplib::TCRefPtr<Cache> cache;
};

} // namespace cloudcachetesting
