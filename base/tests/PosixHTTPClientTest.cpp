/*
 * Runs requests through the HTTP client, mostly against a fake server on loopback, and checks what
 * the completion callback delivers. sendRequest gives a transaction that does nothing until start;
 * the answer then reaches onResponse through the event loop of the starting thread and is stored
 * in an Outcome. Failures, refusals and cancellations take the same path as answers, with status 0
 * and usually a reason in the status text. The helper exchange covers the plain case, while the
 * worker thread, cancellation and job tests drive the transaction themselves.
 */
#include "base/Job.h"
#include "base/http/HTTPClient.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/FakeHTTPServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::FakeHTTPServer;
using kestrintesting::runEventsFor;
using kestrintesting::runEventsUntil;

namespace {

// What one completion delivered.
struct Outcome {
    // Counted rather than flagged, so that a second completion can be detected.
    int calls = 0;
    // Starts at a value no completion here delivers, because 0 already means that the request
    // failed without an HTTP answer.
    uint32_t status = 0xFFFFFFFF;
    std::wstring statusText;
    std::string body;
    TCRefPtr<HTTPResponse> response;
    std::thread::id thread;
};

// The context is a bare pointer to an Outcome, which has to outlive the transaction. Response and
// body are used without a null check, so a failed request must deliver both as well, the body
// being empty. The body is copied here and the response is kept by reference for checks after the
// callback.
void onResponse(TCRefPtr<HTTPResponse> response, const ByteBuffer* body, void* context)
{
    auto* outcome = static_cast<Outcome*>(context);
    ++outcome->calls;
    outcome->response = response;
    outcome->status = response->getStatusCode();
    outcome->statusText = response->getStatusText();
    outcome->body.assign(reinterpret_cast<const char*>(body->data()), body->size());
    outcome->thread = std::this_thread::get_id();
}

TCRefPtr<HTTPRequest> makeRequest(uint32_t method, const std::wstring& host, const wchar_t* path,
                                  const wchar_t* query = nullptr)
{
    return TCRefPtr<HTTPRequest>(new HTTPRequest(method, new HTTPUrl(false, host.c_str(), path, query, nullptr)));
}

std::wstring hostOf(const FakeHTTPServer& server) { return L"127.0.0.1:" + std::to_wstring(server.port()); }

// Sends on the calling thread and turns its loop until the one completion arrives.
Outcome exchange(TCRefPtr<HTTPRequest> request)
{
    Outcome outcome;
    TCRefPtr<HTTPClient> client = createHTTPClient();
    TCRefPtr<HTTPTransaction> transaction = client->sendRequest(request, onResponse, &outcome);
    // start is expected to succeed even for a request that can't be sent; the reason comes later
    // through the callback. That lets the failure tests use this helper too.
    EXPECT_TRUE(transaction->start());
    EXPECT_EQ(outcome.calls, 0); // never inside the starting call
    EXPECT_TRUE(runEventsUntil([&] { return outcome.calls > 0; }));
    EXPECT_TRUE(transaction->isCompleted());
    EXPECT_FALSE(transaction->isRunning());
    // Turning the loop a little longer gives a wrongly repeated completion the chance to arrive
    // before the count is checked.
    runEventsFor(20);
    EXPECT_EQ(outcome.calls, 1);
    return outcome;
}

// A port on which nothing listens.
int closedPort()
{
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind lets the kernel choose a free one and getsockname reads it back.
    // The socket never listens and is closed again, so a connection to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

class PosixHTTPClientTest : public ::testing::Test {
protected:
    void SetUp() override { kestrintesting::ensureQtApplication(); }
};

TEST_F(PosixHTTPClientTest, RequestStartedOnAWorkerThreadCompletesOnThatThread)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request&) {
        return FakeHTTPServer::reply(200, "OK", "hello", {{"X-Answer", "42"}});
    });
    Outcome outcome;
    std::thread::id worker;
    // The client is created, started and waited for on this thread, which must turn its own event
    // loop to receive the completion. The test reads outcome and worker only after the join, so
    // they need no lock.
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        TCRefPtr<HTTPRequest> request = makeRequest(GET, hostOf(server), L"/files", L"q=a b");
        request->setHeader(L"Authorization", L"Bearer token");
        request->setHeader(L"X-Custom", L"yes");
        TCRefPtr<HTTPClient> client = createHTTPClient();
        TCRefPtr<HTTPTransaction> transaction = client->sendRequest(request, onResponse, &outcome);
        transaction->start();
        runEventsUntil([&] { return outcome.calls > 0; });
    });
    thread.join();
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.thread, worker);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_EQ(outcome.statusText, L"OK");
    EXPECT_EQ(outcome.body, "hello");
    EXPECT_EQ(outcome.response->getHeader(L"X-Answer"), L"42");
    EXPECT_EQ(outcome.response->getUrl()->getHost(), hostOf(server));
    EXPECT_EQ(outcome.response->getUrl()->getPath(), L"/files");

    ASSERT_EQ(server.requests().size(), 1u);
    FakeHTTPServer::Request seen = server.requests()[0];
    EXPECT_EQ(seen.method, "GET");
    // The blank in the query "a b" has to be escaped, as a raw one would end the target in the
    // request line.
    EXPECT_EQ(seen.target, "/files?q=a%20b");
    EXPECT_EQ(seen.headerCount("Host"), 1u);
    EXPECT_EQ(seen.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(seen.header("Authorization"), "Bearer token"); // loopback: allowed without TLS
    EXPECT_EQ(seen.header("X-Custom"), "yes");
    EXPECT_EQ(seen.headerCount("Cookie"), 0u);
}

TEST_F(PosixHTTPClientTest, RedirectIsDeliveredNotFollowed)
{
    FakeHTTPServer server([&](const FakeHTTPServer::Request&) {
        return FakeHTTPServer::reply(302, "Found", "", {{"Location", "/elsewhere"}});
    });
    Outcome outcome = exchange(makeRequest(GET, hostOf(server), L"/start"));
    EXPECT_EQ(outcome.status, 302u);
    EXPECT_EQ(outcome.response->getHeader(L"Location"), L"/elsewhere");
    // One request seen by the server proves that the client did not go on to the Location by
    // itself.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(PosixHTTPClientTest, ErrorStatusesArriveAsAnswers)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request& request) {
        // The path carries the status to answer with: "/404" loses its slash and becomes 404.
        int status = std::stoi(request.target.substr(1));
        return FakeHTTPServer::reply(status, "Status", "{\"error\":1}");
    });
    for (uint32_t status : {400u, 401u, 403u, 404u, 409u, 418u, 500u, 503u}) {
        Outcome outcome = exchange(makeRequest(GET, hostOf(server), (L"/" + std::to_wstring(status)).c_str()));
        // An HTTP error is still an answer, with its own status and body; only a request that got
        // none reports 0.
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.body, "{\"error\":1}");
    }
}

TEST_F(PosixHTTPClientTest, RefusedConnectionCompletesWithStatusZeroAndReason)
{
    Outcome outcome = exchange(makeRequest(GET, L"127.0.0.1:" + std::to_wstring(closedPort()), L"/"));
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_FALSE(outcome.statusText.empty());
    EXPECT_TRUE(outcome.body.empty());
    // Even without an answer the response still carries a URL, so a callback can tell which
    // request failed.
    ASSERT_TRUE(outcome.response->getUrl());
}

TEST_F(PosixHTTPClientTest, MethodsAndBodiesAreSentAsGiven)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request& request) {
        // The reply echoes method and body, for instance "PUT:grant_type=code&name=PUT", so one
        // comparison checks both as they arrived. HEAD gets an empty body, since its reply may not
        // carry one.
        return FakeHTTPServer::reply(200, "OK", request.method == "HEAD" ? "" : request.method + ":" + request.body);
    });
    const std::pair<uint32_t, const char*> methods[] = {{GET, "GET"},       {PUT, "PUT"},     {POST, "POST"},
                                                        {DELETE, "DELETE"}, {PATCH, "PATCH"}, {OPTIONS, "OPTIONS"}};
    for (const auto& [code, name] : methods) {
        TCRefPtr<HTTPRequest> request = makeRequest(code, hostOf(server), L"/m");
        std::string body = std::string("grant_type=code&name=") + name;
        request->setBody(ByteBuffer(reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())));
        request->setHeader(L"Content-Type", L"application/x-www-form-urlencoded");
        Outcome outcome = exchange(request);
        EXPECT_EQ(outcome.body, std::string(name) + ":" + body);
        EXPECT_EQ(server.requests().back().header("Content-Type"), "application/x-www-form-urlencoded");
    }
    // HEAD stands outside the loop because there is no echoed body to compare; the method is
    // checked on the server's side instead.
    Outcome head = exchange(makeRequest(HEAD, hostOf(server), L"/m"));
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(server.requests().back().method, "HEAD");
}

TEST_F(PosixHTTPClientTest, HostHeaderIsSentOnce)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request&) { return FakeHTTPServer::reply(204, "No Content", ""); });
    TCRefPtr<HTTPRequest> named = makeRequest(GET, hostOf(server), L"/");
    named->setHeader(L"Host", L"api.example.test");
    exchange(named);
    EXPECT_EQ(server.requests().back().headerCount("Host"), 1u);
    // A Host set by the caller replaces the one derived from the URL, while the connection still
    // goes to the host in the URL.
    EXPECT_EQ(server.requests().back().header("Host"), "api.example.test");

    TCRefPtr<HTTPRequest> unnamed = makeRequest(GET, hostOf(server), L"/");
    // An empty value counts as not set: the transport's own Host must go out, and not an empty
    // line beside it.
    unnamed->setHeader(L"Host", L"");
    exchange(unnamed);
    EXPECT_EQ(server.requests().back().headerCount("Host"), 1u); // the transport's own
}

TEST_F(PosixHTTPClientTest, RequestsThatCannotBeSentCompleteWithTheReason)
{
    // Tokens never go out without TLS, whatever URL a server handed out; nothing is connected.
    TCRefPtr<HTTPRequest> cleartext(new HTTPRequest(GET, HTTPUrl::parse(L"http://198.51.100.7/upload?id=1")));
    cleartext->setHeader(L"Authorization", L"Bearer secret");
    Outcome outcome = exchange(cleartext);
    EXPECT_EQ(outcome.status, 0u);
    // The text is searched for one word only, so the rest of the message may change without
    // breaking the test.
    EXPECT_NE(outcome.statusText.find(L"encryption"), std::wstring::npos);

    // A method code the client does not know is refused with a message about the method; the port
    // plays no part.
    outcome = exchange(makeRequest(9, L"127.0.0.1:1", L"/"));
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_NE(outcome.statusText.find(L"method"), std::wstring::npos);

    outcome = exchange(makeRequest(GET, L"", L"/"));
    EXPECT_EQ(outcome.status, 0u);
}

// Promises 1000000 bytes but sends only the 11 of "first bytes", so the transfer is still
// unfinished when a test cancels it.
FakeHTTPServer::Reply stallAfterHead(const FakeHTTPServer::Request&)
{
    return {"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nfirst bytes", true};
}

TEST_F(PosixHTTPClientTest, CancelDuringTransferCompletesOnce)
{
    FakeHTTPServer server(stallAfterHead);
    Outcome outcome;
    TCRefPtr<HTTPClient> client = createHTTPClient();
    TCRefPtr<HTTPTransaction> transaction =
        client->sendRequest(makeRequest(GET, hostOf(server), L"/big"), onResponse, &outcome);
    ASSERT_TRUE(transaction->start());
    // Starting twice is harmless: the second call reports success and, as the final count of 1
    // shows, adds no completion.
    EXPECT_TRUE(transaction->start()); // already running
    // Waiting until the server has the request makes sure that the cancellation hits a running
    // transfer and not the connection attempt.
    ASSERT_TRUE(runEventsUntil([&] { return !server.requests().empty(); }));
    runEventsFor(50);
    EXPECT_TRUE(transaction->isRunning());
    EXPECT_TRUE(transaction->cancel());
    // cancel only asks for the end; the callback comes from the loop afterwards, never inside the
    // call.
    EXPECT_EQ(outcome.calls, 0);
    ASSERT_TRUE(runEventsUntil([&] { return outcome.calls > 0; }));
    EXPECT_TRUE(transaction->cancel()); // already completed
    runEventsFor(50);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.statusText, L"Operation canceled");
    // A transaction is good for one run, so a completed one refuses to start again.
    EXPECT_FALSE(transaction->start());
}

TEST_F(PosixHTTPClientTest, CancelBeforeStartCompletesOnceAsCancelled)
{
    Outcome outcome;
    TCRefPtr<HTTPClient> client = createHTTPClient();
    TCRefPtr<HTTPTransaction> transaction =
        client->sendRequest(makeRequest(GET, L"127.0.0.1:1", L"/"), onResponse, &outcome);
    EXPECT_TRUE(transaction->cancel());
    // start refuses after the cancellation, yet the completion is still delivered once. A caller
    // that waits for its callback is therefore not left hanging.
    EXPECT_FALSE(transaction->start());
    ASSERT_TRUE(runEventsUntil([&] { return outcome.calls > 0; }));
    runEventsFor(20);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.status, 0u);
}

TEST_F(PosixHTTPClientTest, ReleasingTheClientCancelsWhatRuns)
{
    FakeHTTPServer server(stallAfterHead);
    Outcome outcome;
    TCRefPtr<HTTPClient> client = createHTTPClient();
    // The returned transaction reference is dropped at the end of this statement, so from here on
    // the test holds nothing but the client.
    client->sendRequest(makeRequest(GET, hostOf(server), L"/big"), onResponse, &outcome)->start();
    ASSERT_TRUE(runEventsUntil([&] { return !server.requests().empty(); }));
    // Letting go of the last client reference held here must still lead to a completion, which
    // writes to outcome; the test waits for it before outcome goes out of scope.
    client = nullptr;
    ASSERT_TRUE(runEventsUntil([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, 0u);
}

// A cloud operation as the sync locations run it: one request whose completion finishes the job.
class StatusJob : public Job {
public:
    StatusJob(TCRefPtr<JobContext> context, TCRefPtr<HTTPClient> client, TCRefPtr<HTTPRequest> request)
        : Job(std::move(context)), m_client(std::move(client)), m_request(std::move(request))
    {}
    void run() override
    {
        // The block calls answered on this job when the response is there. run itself returns as
        // soon as the request is started, leaving the job unfinished until then.
        TCRefPtr<HTTPTransaction> transaction =
            m_client->send(m_request, new MethodBlock<StatusJob, HTTPClient::Args>(this, &StatusJob::answered));
        // Without a started transaction no callback would come to finish the job, so it has to
        // fail here.
        if (!transaction || !transaction->start())
            fail(3);
    }
    // Any completion finishes the job with its status as the code. A request that got no answer
    // would thus finish with 0 and not go through fail.
    void answered(HTTPClient::Args args) { finish(args->getResponse()->getStatusCode()); }

private:
    TCRefPtr<HTTPClient> m_client;
    TCRefPtr<HTTPRequest> m_request;
};

TEST_F(PosixHTTPClientTest, JobWaitsForItsRequestWhileTheLoopTurns)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request&) { return FakeHTTPServer::reply(207, "Multi", "x"); });
    TCRefPtr<JobContext> context = createJobContext(2);
    TCRefPtr<StatusJob> job(new StatusJob(context, createHTTPClient(), makeRequest(GET, hostOf(server), L"/")));
    uint32_t reported = 0;
    // reported is read straight after this call, so runAndWait may return only once the answer has
    // arrived and the job has finished with 207.
    EXPECT_TRUE(context->runAndWait(
        job, [](uint32_t code, void* result) { *static_cast<uint32_t*>(result) = code; }, &reported));
    EXPECT_EQ(reported, 207u);
    EXPECT_EQ(job->getState(), Job::Finished);
}

} // namespace
