#include "base/PlatformFactory.h"
#include "base/http/HTTPClient.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/FakeHTTPServer.h"
#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::FakeHTTPServer;
using kestrintesting::runEventsUntil;

namespace {

struct Delivered {
    int calls = 0;
    // Starts at a value no test expects, because 0 is itself a result here: it is the status of a
    // transfer that got no answer.
    uint32_t status = 0xFFFFFFFF;
    std::wstring statusText;
    std::string body;
    TCRefPtr<cpplib::File> file;
};

void onDownload(TCRefPtr<HTTPResponse> response, TCRefPtr<cpplib::File> file, void* context)
{
    auto* delivered = static_cast<Delivered*>(context);
    ++delivered->calls;
    delivered->status = response->getStatusCode();
    delivered->statusText = response->getStatusText();
    delivered->file = file;
}

void onUpload(TCRefPtr<HTTPResponse> response, const ByteBuffer* body, void* context)
{
    auto* delivered = static_cast<Delivered*>(context);
    ++delivered->calls;
    delivered->status = response->getStatusCode();
    delivered->statusText = response->getStatusText();
    // Copied by length, so zero bytes in a body would survive.
    delivered->body.assign(reinterpret_cast<const char*>(body->data()), body->size());
}

std::string readAll(const QString& path)
{
    QFile file(path);
    // The marker tells a file that cannot be opened from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

void writeAll(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Gives an empty string for a null file as well as for a path that cannot be had.
QString pathOf(const TCRefPtr<cpplib::File>& file)
{
    wchar_t path[1024] = {};
    return file && file->getPath(path, 1024) ? QString::fromWCharArray(path) : QString();
}

class PosixHTTPFileTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrintesting::ensureQtApplication();
        destinationPath = folder.filePath(QStringLiteral("wallet.cwlt"));
        // Known old content lets a test tell an untouched destination from one that was emptied or
        // partly written.
        writeAll(destinationPath, "old wallet");
    }
    TCRefPtr<cpplib::File> file(const QString& path)
    {
        return GetPlatform()->getFileSystem()->makeFile(path.toStdWString().c_str());
    }
    TCRefPtr<HTTPRequest> request(uint32_t method, const FakeHTTPServer& server, const wchar_t* path)
    {
        std::wstring host = L"127.0.0.1:" + std::to_wstring(server.port());
        return new HTTPRequest(method, new HTTPUrl(false, host.c_str(), path, nullptr, nullptr));
    }
    Delivered download(const FakeHTTPServer& server, const TCRefPtr<cpplib::File>& destination)
    {
        Delivered delivered;
        TCRefPtr<HTTPClient> client = createHTTPClient();
        client->downloadRequest(request(GET, server, L"/file"), destination, onDownload, &delivered)->start();
        EXPECT_TRUE(runEventsUntil([&] { return delivered.calls > 0; }));
        // Turns the loop a little longer after the first callback, so that a second one would be
        // counted and fail the check below.
        kestrintesting::runEventsFor(20);
        EXPECT_EQ(delivered.calls, 1);
        return delivered;
    }
    QStringList folderEntries() const
    {
        // Hidden entries are listed too, otherwise a leftover temporary whose name starts with a
        // dot would go unnoticed.
        return QDir(folder.qtPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A new fixture object is made for each test, so each starts with a folder that holds
    // wallet.cwlt alone.
    ScratchFolder folder;
    QString destinationPath;
};

TEST_F(PosixHTTPFileTransferTest, DownloadWithSuccessReplacesTheDestination)
{
    // The odd 17 bytes keep the size from being a multiple of any larger block, so a last, partly
    // filled block is covered.
    std::string content(3 * 1024 * 1024 + 17, '\0');
    // The term i * 7 repeats every 256 bytes, and i / 1024 shifts it by one per KiB: byte 0 is 0
    // but byte 1024 is 1. A lost or doubled KiB therefore changes the content.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 1024);
    FakeHTTPServer server([&](const FakeHTTPServer::Request&) { return FakeHTTPServer::reply(200, "OK", content); });
    TCRefPtr<cpplib::File> destination = file(destinationPath);
    Delivered delivered = download(server, destination);
    EXPECT_EQ(delivered.status, 200u);
    EXPECT_EQ(delivered.file, destination);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of binary data on a
    // mismatch.
    EXPECT_TRUE(readAll(destinationPath) == content);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("wallet.cwlt")}); // no temporary file left
}

TEST_F(PosixHTTPFileTransferTest, FailedDownloadsLeaveTheDestinationUntouched)
{
    const std::vector<FakeHTTPServer::Reply> replies = {
        FakeHTTPServer::reply(404, "Not Found", "{\"error\":\"itemNotFound\"}"),
        FakeHTTPServer::reply(500, "Internal Server Error", "oops"),
        FakeHTTPServer::reply(302, "Found", "", {{"Location", "https://elsewhere.example/file"}}),
        // Success codes other than 200 carry no whole file: nothing, or only a part of it.
        FakeHTTPServer::reply(204, "No Content", ""),
        FakeHTTPServer::reply(206, "Partial Content", "part", {{"Content-Range", "bytes 0-3/10"}}),
        // The connection ends before the promised body: no answer at all.
        {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nonly the beginning", false},
    };
    for (const FakeHTTPServer::Reply& reply : replies) {
        FakeHTTPServer server([&](const FakeHTTPServer::Request&) { return reply; });
        Delivered delivered = download(server, file(destinationPath));
        EXPECT_FALSE(delivered.file);
        // Holds for the cut-off reply too: its status line says 200, but 18 of the promised 100000
        // bytes arrive, so 200 must not be reported.
        EXPECT_NE(delivered.status, 200u) << reply.bytes;
        EXPECT_EQ(readAll(destinationPath), "old wallet") << reply.bytes;
        // The folder is shared by all rounds of the loop, so a temporary left by one reply would
        // also fail the rounds after it.
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("wallet.cwlt")}) << reply.bytes;
    }
}

TEST_F(PosixHTTPFileTransferTest, DownloadThatCannotBeMovedIntoPlaceHandsOverTheTemporaryFile)
{
    // A folder in the destination's place cannot be replaced by a file.
    QString blocked = folder.filePath(QStringLiteral("blocked"));
    // The inner folder keeps the blocked one from being empty, so a plain rmdir could not clear
    // the way either.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    FakeHTTPServer server([](const FakeHTTPServer::Request&) { return FakeHTTPServer::reply(200, "OK", "payload"); });
    Delivered delivered = download(server, file(blocked));
    // The transfer itself succeeded, so the status stays 200; a caller learns of the failed move
    // only by comparing the path of the file it is given.
    EXPECT_EQ(delivered.status, 200u);
    ASSERT_TRUE(delivered.file);
    QString kept = pathOf(delivered.file);
    EXPECT_NE(kept, blocked);
    // The temporary lies beside the destination, which keeps the final rename within one folder.
    EXPECT_EQ(QFileInfo(kept).absolutePath(), folder.qtPath());
    EXPECT_EQ(readAll(kept), "payload");
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST_F(PosixHTTPFileTransferTest, DownloadIntoAMissingFolderCompletesWithTheReason)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request&) { return FakeHTTPServer::reply(200, "OK", "x"); });
    Delivered delivered = download(server, file(folder.filePath(QStringLiteral("missing/wallet.cwlt"))));
    EXPECT_EQ(delivered.status, 0u);
    EXPECT_FALSE(delivered.statusText.empty());
    EXPECT_FALSE(delivered.file);
    // No request arrived, so the missing folder was noticed before anything was sent.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PosixHTTPFileTransferTest, UploadStreamsTheWholeFile)
{
    const size_t size = 20 * 1024 * 1024;
    std::string content(size, '\0');
    // Each value lasts 8 bytes, and the second shift changes the pattern every 8 KiB: byte 0 is 0,
    // byte 8192 is 1.
    for (size_t i = 0; i < size; ++i)
        content[i] = char((i >> 3) ^ (i >> 13));
    QString sourcePath = folder.filePath(QStringLiteral("upload.cwlt"));
    writeAll(sourcePath, content);
    // The reply carries the number of body bytes the server counted, which ties the answer to the
    // upload.
    FakeHTTPServer server([](const FakeHTTPServer::Request& request) {
        return FakeHTTPServer::reply(201, "Created", "{\"size\":" + std::to_string(request.body.size()) + "}");
    });
    Delivered delivered;
    TCRefPtr<HTTPClient> client = createHTTPClient();
    TCRefPtr<HTTPRequest> put = request(PUT, server, L"/upload");
    put->setHeader(L"Content-Type", L"application/octet-stream");
    client->uploadRequest(put, file(sourcePath), onUpload, &delivered)->start();
    ASSERT_TRUE(runEventsUntil([&] { return delivered.calls > 0; }, 60000));
    EXPECT_EQ(delivered.status, 201u);
    EXPECT_EQ(delivered.body, "{\"size\":20971520}");
    ASSERT_EQ(server.requests().size(), 1u);
    FakeHTTPServer::Request seen = server.requests()[0];
    EXPECT_EQ(seen.method, "PUT");
    // 20 * 1024 * 1024 is 20971520: the length is announced up front.
    EXPECT_EQ(seen.header("Content-Length"), "20971520");
    EXPECT_TRUE(seen.body == content);
}

TEST_F(PosixHTTPFileTransferTest, UploadOfAMissingFileCompletesWithTheReason)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request&) { return FakeHTTPServer::reply(201, "Created", ""); });
    Delivered delivered;
    TCRefPtr<HTTPClient> client = createHTTPClient();
    client
        ->uploadRequest(request(PUT, server, L"/upload"), file(folder.filePath(QStringLiteral("none"))), onUpload,
                        &delivered)
        ->start();
    ASSERT_TRUE(runEventsUntil([&] { return delivered.calls > 0; }));
    EXPECT_EQ(delivered.status, 0u);
    EXPECT_NE(delivered.statusText.find(L"Cannot read"), std::wstring::npos);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
