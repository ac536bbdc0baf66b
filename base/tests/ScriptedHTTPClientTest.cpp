/*
 * Checks the scripted client that stands in for a network client in other tests. Answers are
 * queued first, then requests are started, and each takes the next answer when the event loop
 * turns, not inside start(). The callbacks write what they get into an object passed as context,
 * which must outlive the requests. Requests without an answer left and cancelled ones still
 * complete, with status 0.
 */
#include "base/testing/ScriptedHTTPClient.h"
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::ScriptedHTTPClient;

namespace {

struct Received {
    std::vector<std::pair<uint32_t, std::string>> answers;
    std::wstring lastStatusText;
};

void onResponse(TCRefPtr<HTTPResponse> response, const ByteBuffer* body, void* context)
{
    auto* received = static_cast<Received*>(context);
    // Every call adds an entry, so the tests can check both the order of the answers and that none
    // came twice.
    received->answers.emplace_back(response->getStatusCode(),
                                   std::string(reinterpret_cast<const char*>(body->data()), body->size()));
    received->lastStatusText = response->getStatusText();
}

TCRefPtr<HTTPRequest> request(const wchar_t* path)
{
    // The .test domain is reserved for testing, so this host name belongs to no real server.
    return new HTTPRequest(GET, new HTTPUrl(true, L"api.example.test", path, nullptr, nullptr));
}

TEST(ScriptedHTTPClient, AnswersInOrderOnTheCallersLoop)
{
    kestrintesting::ensureQtApplication();
    TCRefPtr<ScriptedHTTPClient> client(new ScriptedHTTPClient);
    client->enqueue(200, "{\"id\":1}");
    // The full form sets headers and status text as well as the status and the body.
    client->enqueue({401, "{}", {{L"WWW-Authenticate", L"Bearer"}}, L"Unauthorized"});
    Received received;
    client->sendRequest(request(L"/first"), onResponse, &received)->start();
    client->sendRequest(request(L"/second"), onResponse, &received)->start();
    client->sendRequest(request(L"/third"), onResponse, &received)->start();
    EXPECT_TRUE(received.answers.empty()); // never inside the starting call
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return received.answers.size() == 3; }));
    EXPECT_EQ(received.answers[0], std::make_pair(200u, std::string("{\"id\":1}")));
    EXPECT_EQ(received.answers[1].first, 401u);
    EXPECT_EQ(received.answers[2].first, 0u); // nothing left to answer with
    // The third request is recorded although no answer was left for it.
    ASSERT_EQ(client->sent().size(), 3u);
    EXPECT_EQ(client->sent()[1].request->getUrl()->getPath(), L"/second");
    EXPECT_EQ(client->answersLeft(), 0u);
}

TEST(ScriptedHTTPClient, CancelledRequestCompletesOnceAsCancelled)
{
    kestrintesting::ensureQtApplication();
    TCRefPtr<ScriptedHTTPClient> client(new ScriptedHTTPClient);
    client->enqueue(200, "unused");
    Received received;
    TCRefPtr<HTTPTransaction> transaction = client->sendRequest(request(L"/"), onResponse, &received);
    EXPECT_TRUE(transaction->start());
    // Cancelled before the loop has turned, so the queued 200 has not been delivered and must not
    // be.
    EXPECT_TRUE(transaction->cancel());
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return !received.answers.empty(); }));
    // Gives a second completion the chance to show up; the size check below would then fail.
    kestrintesting::runEventsFor(20);
    ASSERT_EQ(received.answers.size(), 1u);
    EXPECT_EQ(received.answers[0].first, 0u);
    EXPECT_EQ(received.lastStatusText, L"Operation canceled");
    EXPECT_TRUE(transaction->isCompleted());
}

TEST(ScriptedHTTPClient, DownloadsWriteOnlySuccessfulAnswers)
{
    kestrintesting::ensureQtApplication();
    ScratchFolder folder;
    QString path = folder.filePath(QStringLiteral("file"));
    TCRefPtr<cpplib::File> destination = GetPlatform()->getFileSystem()->makeFile(path.toStdWString().c_str());
    TCRefPtr<ScriptedHTTPClient> client(new ScriptedHTTPClient);
    client->enqueue(404, "missing");
    client->enqueue(200, "content");
    std::vector<bool> gotFile;
    // The lambda captures nothing and reaches its results through the context pointer, as the
    // other callbacks do.
    auto onFile = [](TCRefPtr<HTTPResponse>, TCRefPtr<cpplib::File> file, void* context) {
        static_cast<std::vector<bool>*>(context)->push_back(bool(file));
    };
    client->downloadRequest(request(L"/a"), destination, onFile, &gotFile)->start();
    // The first download has to finish before the second starts: both write to the same path, and
    // the next check needs to see it after the 404 alone.
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return gotFile.size() == 1; }));
    EXPECT_FALSE(QFile::exists(path));
    client->downloadRequest(request(L"/b"), destination, onFile, &gotFile)->start();
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return gotFile.size() == 2; }));
    // The failed download hands over a null file, the successful one a file.
    EXPECT_EQ(gotFile, (std::vector<bool>{false, true}));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("content"));
}

} // namespace
