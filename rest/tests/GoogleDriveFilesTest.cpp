/*
 * Runs a GoogleDrive client against a FakeDriveServer and checks both ends of an exchange: the
 * requests as the server recorded them and the completion arguments the client hands back. Calls
 * go through run(), which turns the event loop until the one completion has come. The server's
 * record grows through a test, so the positions read from it depend on how many requests the
 * earlier calls made. failNext() sets the reply to a route's next request, and
 * StartFailingHTTPClient is used where a transaction must not start.
 */
#include "CloudDriveFilesFixture.h"
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ScratchFolder.h"
#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/testing/FakeDriveServer.h"
#include "rest/testing/RecordingCompletion.h"
#include "rest/testing/StartFailingHTTPClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::FakeHTTPServer;
using kestrintesting::runEventsFor;
using kestrintesting::runEventsUntil;
using resttesting::FakeDriveServer;

namespace {

// An error record under status 200 whose list of errors is empty. It offers no message, so the
// client has to fall back on a default text.
const FakeHTTPServer::Reply emptyDriveError =
    FakeHTTPServer::reply(200, "OK", R"({"error": {"errors": [], "code": 500}})");

// Points both endpoints at the fixture's server and sets a token good for an hour, so that the
// request counts in the tests hold just the file operations. GoogleTest builds a new fixture for
// each test, so no requests or files carry over.
class GoogleDriveFiles : public CloudDriveFilesFixture<GoogleDrive, FakeDriveServer> {
protected:
    void SetUp() override
    {
        GoogleDrive::Endpoints endpoints;
        endpoints.api = server.base();
        endpoints.token = server.base();
        drive = new GoogleDrive(&restTestPlatform(), L"client", L"", endpoints);
        giveValidToken();
    }
};

// A null list gives no titles, so a missing list shows up as a failed comparison and not as a
// crash. Each item must have a "title" that is a string.
std::vector<std::wstring> titlesOf(const TCRefPtr<Value>& items)
{
    std::vector<std::wstring> titles;
    for (size_t i = 0; items && i < items->getCount(); ++i)
        titles.push_back(items->getAt(int(i))->getMember(L"title")->getString());
    return titles;
}

} // namespace

TEST_F(GoogleDriveFiles, AListingSendsTheSearchTextAndGathersEveryPage)
{
    // Five matching files at two to a page take three requests, with 2, 2 and 1 titles. The two
    // files added last differ in type or in folder and must not be listed.
    server.setPageSize(2);
    for (const char* title : {"one", "two", "three", "four", "five"})
        server.addFile(title, "P", "M");
    server.addFile("other type", "P", "N");
    server.addFile("other folder", "Q", "M");
    const auto list =
        run<GoogleDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"P", L"M", c); });
    EXPECT_TRUE(list->getSuccess());
    EXPECT_EQ(200u, list->getStatus());
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two", L"three", L"four", L"five"}), titlesOf(list->getItems()));
    // Compared as literal text, so the mix of "%20" and "+" for spaces is part of what is checked.
    // The page tokens 2 and 4 equal the number of files already listed.
    const std::string first = "GET /drive/v2/files?q=trashed=false%20and%20mimeType='M'%20and%20'P'+in+parents";
    EXPECT_EQ((std::vector<std::string>{first, first + "&pageToken=2", first + "&pageToken=4"}), lines());
    EXPECT_EQ("Bearer tok", server.requests()[0].header("Authorization"));

    // With neither folder nor type just the trash condition remains, so the two other files count
    // too: 5 + 2 = 7. The first request of this call is at position 3, after the three pages
    // above.
    const auto all =
        run<GoogleDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(nullptr, L"", c); });
    EXPECT_EQ("GET /drive/v2/files?q=trashed=false", lines()[3]);
    EXPECT_EQ(7u, all->getItems()->getCount()); // four pages
}

// A record without its "items" array says nothing of the folder: it is not handed on as an empty one.
TEST_F(GoogleDriveFiles, AListingAnsweredWithoutItsListCarriesNoList)
{
    server.addFile("one", "P", "M");
    // The first body has no "items" at all, the second has an object where the array belongs. Both
    // still count as a success, so a caller has to check the list for null.
    for (const char* body : {R"({"kind": "drive#fileList"})", R"({"items": {"id": "one"}})"}) {
        SCOPED_TRACE(body);
        server.failNext("GET /drive/v2/files", FakeHTTPServer::reply(200, "OK", body));
        const auto list =
            run<GoogleDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"P", L"M", c); });
        EXPECT_TRUE(list->getSuccess());
        EXPECT_FALSE(list->getItems());
    }
}

// Two files at one to a page need a second request, and the client refuses from its second
// transaction on. The page already received does not make the listing a success, and the status is
// 0 because the failed step had no HTTP answer.
TEST_F(GoogleDriveFiles, ANextPageThatCannotStartEndsWithTheDefaultText)
{
    server.setPageSize(1);
    server.addFile("one", "P", "M");
    server.addFile("two", "P", "M");
    drive->setHTTPClientForTesting(new resttesting::StartFailingHTTPClient(2));
    const auto list =
        run<GoogleDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"P", L"M", c); });
    EXPECT_FALSE(list->getSuccess());
    EXPECT_EQ(0u, list->getStatus());
    EXPECT_EQ(L"Error getting file list", list->getMessage());
    EXPECT_EQ(1u, server.requests().size());
}

TEST_F(GoogleDriveFiles, AFolderIsCreatedWithItsPropertiesInKeyOrder)
{
    // Given as b, a; std::map iterates by key, so the body must have a before b.
    const std::map<std::wstring, std::wstring> properties{{L"b", L"2"}, {L"a", L"1"}};
    const auto created = run<GoogleDrive::CreateFolderCompletionArgs>(
        [&](auto c) { return drive->createFolder(L"Kestrin", L"P", properties, c); });
    // An ASSERT, because the next line reads position 0 and must not run on an empty record.
    ASSERT_EQ(1u, server.requests().size());
    const auto request = server.requests()[0];
    EXPECT_EQ("POST /drive/v2/files", request.method + " " + request.target);
    EXPECT_EQ("application/json; charset=UTF-8", request.header("Content-Type"));
    // The body is compared as text, so its spacing, the order of its members and the escaped slash
    // in the MIME type all matter.
    EXPECT_EQ(R"({ "title": "Kestrin", "parents": [ "P" ], "properties": [ { "kind": "drive#property", "key": "a", )"
              R"("value": "1" }, { "kind": "drive#property", "key": "b", "value": "2" } ], )"
              R"("mimeType": "application\/vnd.google-apps.folder" })",
              request.body);
    EXPECT_TRUE(created->getSuccess());
    ASSERT_EQ(1u, server.files().size());
    // Ids and etags are converted character by character here and below, which works for ASCII
    // text.
    EXPECT_EQ(server.files()[0].id, std::string(created->getFolderId().begin(), created->getFolderId().end()));
    EXPECT_EQ(L"Kestrin", created->getFolder()->getMember(L"title")->getString());
    EXPECT_EQ("application/vnd.google-apps.folder", server.files()[0].mimeType);

    // An empty title, parent and property map leave their members out altogether. The MIME type
    // stays, since it is what makes a Drive file a folder.
    run<GoogleDrive::CreateFolderCompletionArgs>([&](auto c) { return drive->createFolder(L"", L"", {}, c); });
    EXPECT_EQ(R"({ "mimeType": "application\/vnd.google-apps.folder" })", server.requests()[1].body);
}

TEST_F(GoogleDriveFiles, AnUploadSendsTheRecordThenTheFileToTheLocationAsReceived)
{
    // The suffix holds the escapes of "+", "&" and "=". Decoding or encoding them again would
    // change the address that the server gave out.
    server.setLocationSuffix("&sig=a%2Bb%26c%3D");
    const std::string content(1000, 'w');
    const auto uploaded = run<GoogleDrive::UploadFileCompletionArgs>([&](auto c) {
        return drive->uploadFile(file("wallet.cwlt", content), L"P", L"application/octet-stream", nullptr, c);
    });
    ASSERT_EQ(2u, server.requests().size());
    const auto start = server.requests()[0];
    EXPECT_EQ("POST /upload/drive/v2/files?uploadType=resumable", start.method + " " + start.target);
    EXPECT_EQ("application/json; charset=UTF-8", start.header("Content-Type"));
    EXPECT_EQ("application/octet-stream", start.header("X-Upload-Content-Type"));
    EXPECT_EQ(R"({ "title": "wallet.cwlt", "parents": [ { "kind": "drive#parentReference", "id": "P" } ], )"
              R"("mimeType": "application\/octet-stream" })",
              start.body);
    // The second step takes the bytes to the Location of the first reply. It carries the access
    // token again, but not the header that described the content to the first step.
    const auto put = server.requests()[1];
    EXPECT_EQ("PUT", put.method);
    // rfind from position 0 can match just at the start, so this is a test for a prefix. What
    // follows the "s" of the upload id is left open.
    EXPECT_EQ(0u, put.target.rfind("/upload/drive/v2/files?uploadType=resumable&upload_id=s", 0));
    // The suffix set above is 17 characters long, so this compares the tail of the target.
    EXPECT_EQ("&sig=a%2Bb%26c%3D", put.target.substr(put.target.size() - 17)); // byte for byte
    EXPECT_EQ("Bearer tok", put.header("Authorization"));
    EXPECT_EQ(0u, put.headerCount("X-Upload-Content-Type"));
    EXPECT_EQ(0u, put.headerCount("If-Match"));
    EXPECT_EQ(content, put.body);

    ASSERT_TRUE(uploaded->getSuccess());
    ASSERT_EQ(1u, server.files().size());
    const FakeDriveServer::File stored = server.files()[0];
    EXPECT_EQ(content, stored.content);
    EXPECT_EQ("P", stored.parent);
    EXPECT_EQ(std::wstring(stored.id.begin(), stored.id.end()), uploaded->getId());
    EXPECT_EQ(std::wstring(stored.etag.begin(), stored.etag.end()), uploaded->getTag());

    // Without parent, type and title, the record holds just the file's own name.
    run<GoogleDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("bare.cwlt", "x"), nullptr, nullptr, nullptr, c); });
    // An upload takes two requests, so the first steps of the three uploads are at positions 0, 2
    // and 4.
    EXPECT_EQ(R"({ "title": "bare.cwlt" })", server.requests()[2].body);
    EXPECT_EQ(0u, server.requests()[2].headerCount("X-Upload-Content-Type"));
    // A title given by the caller takes the place of the file's name.
    run<GoogleDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("named.cwlt", "x"), nullptr, nullptr, L"Title", c); });
    EXPECT_EQ(R"({ "title": "Title" })", server.requests()[4].body);
}

TEST_F(GoogleDriveFiles, AnUpdateIsGuardedByTheEtagAndA412IsAConflict)
{
    const std::string id = server.addFile("w.cwlt", "P", "M", "old");
    const std::wstring wideId(id.begin(), id.end());
    const std::string etag = server.file(id)->etag;
    const std::wstring wideEtag(etag.begin(), etag.end());

    const auto updated = run<GoogleDrive::UpdateFileCompletionArgs>(
        [&](auto c) { return drive->updateFile(file("new.cwlt", "new"), wideId.c_str(), wideEtag.c_str(), L"M2", c); });
    ASSERT_EQ(2u, server.requests().size());
    const auto start = server.requests()[0];
    EXPECT_EQ("PUT /upload/drive/v2/files/" + id + "?uploadType=resumable", start.method + " " + start.target);
    EXPECT_EQ(etag, start.header("If-Match"));
    EXPECT_EQ("M2", start.header("X-Upload-Content-Type"));
    EXPECT_EQ(R"({ "mimeType": "M2" })", start.body);
    // The etag guards the media step as well as the first one, so a change made between the two
    // can still be noticed.
    EXPECT_EQ(etag, server.requests()[1].header("If-Match"));
    ASSERT_TRUE(updated->getSuccess());
    EXPECT_FALSE(updated->getConflict());
    EXPECT_EQ("new", server.file(id)->content);
    const std::string newEtag = server.file(id)->etag;
    // The tag handed back is the one the file has after the update, which the next guarded update
    // needs.
    EXPECT_EQ(std::wstring(newEtag.begin(), newEtag.end()), updated->getTag());

    // Without a MIME type the first step has no body.
    server.failNext("PUT /upload/drive/v2/files?", FakeHTTPServer::reply(412, "Precondition Failed", ""));
    // The 412 set above meets the second step: the first step's target goes on with "/" and the id
    // after "files", so the prefix ending in "?" does not match it.
    const std::wstring current(newEtag.begin(), newEtag.end());
    const auto conflict = run<GoogleDrive::UpdateFileCompletionArgs>(
        [&](auto c) { return drive->updateFile(file("new.cwlt"), wideId.c_str(), current.c_str(), nullptr, c); });
    EXPECT_EQ("", server.requests()[2].body);
    EXPECT_EQ(0u, server.requests()[2].headerCount("X-Upload-Content-Type"));
    // A 412 on the media step counts as a success with the conflict flag set. A caller must look
    // at getConflict() before taking success to mean that the content was stored.
    EXPECT_TRUE(conflict->getSuccess());
    EXPECT_EQ(412u, conflict->getStatus());
    EXPECT_TRUE(conflict->getConflict());

    // A stale etag: the first step already answers 412, which is a failure.
    const auto stale = run<GoogleDrive::UpdateFileCompletionArgs>(
        [&](auto c) { return drive->updateFile(file("new.cwlt"), wideId.c_str(), L"stale", nullptr, c); });
    EXPECT_FALSE(stale->getSuccess());
    EXPECT_EQ(412u, stale->getStatus());
    EXPECT_FALSE(stale->getConflict());
    EXPECT_EQ(L"Precondition Failed", stale->getMessage());
    // Two requests for the update, two for the conflict and one for the stale etag, whose media
    // step is not sent.
    EXPECT_EQ(5u, server.requests().size());
}

TEST_F(GoogleDriveFiles, ADownloadIsSkippedWhileTheEtagIsCurrent)
{
    const std::string id = server.addFile("w.cwlt", "P", "M", "remote content");
    const std::wstring wideId(id.begin(), id.end());
    const std::string etag = server.file(id)->etag;
    const std::wstring wideEtag(etag.begin(), etag.end());
    // The destination starts with content of its own, which tells a file left alone from one that
    // was written.
    TCRefPtr<cpplib::File> destination = file("local.cwlt", "local content");

    const auto same = run<GoogleDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wideId.c_str(), wideEtag.c_str(), destination, c); });
    // One request settles it: after the 304 no media request follows.
    EXPECT_EQ((std::vector<std::string>{"GET /drive/v2/files/" + id}), lines());
    EXPECT_EQ(etag, server.requests()[0].header("If-None-Match"));
    EXPECT_TRUE(same->getSuccess());
    EXPECT_EQ(304u, same->getStatus());
    EXPECT_TRUE(same->getNotModified());
    EXPECT_EQ("local content", contentOf("local.cwlt"));

    // With "?alt=media" in the prefix the metadata step goes through and the transfer fails. The
    // body of that error must not end up in the destination, which keeps its local content.
    server.failNext("GET /drive/v2/files/" + id + "?alt=media",
                    FakeHTTPServer::reply(500, "Internal Server Error", "partial"));
    const auto broken = run<GoogleDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wideId.c_str(), L"older", destination, c); });
    EXPECT_FALSE(broken->getSuccess());
    EXPECT_EQ(500u, broken->getStatus());
    EXPECT_EQ(L"Internal Server Error", broken->getMessage());
    EXPECT_EQ("local content", contentOf("local.cwlt"));

    const auto fetched = run<GoogleDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wideId.c_str(), nullptr, destination, c); });
    // The last two requests are the metadata and the media step of this download. Without a tag
    // from the caller neither may carry a condition.
    const auto requests = server.requests();
    EXPECT_EQ("GET /drive/v2/files/" + id + "?alt=media", requests.back().method + " " + requests.back().target);
    EXPECT_EQ(0u, requests.back().headerCount("If-None-Match"));
    EXPECT_EQ(0u, requests[requests.size() - 2].headerCount("If-None-Match"));
    EXPECT_TRUE(fetched->getSuccess());
    EXPECT_FALSE(fetched->getNotModified());
    // The tag comes back although the caller gave none, so it can be kept for the next conditional
    // download.
    EXPECT_EQ(wideEtag, fetched->getTag());
    EXPECT_EQ("remote content", contentOf("local.cwlt"));
}

TEST_F(GoogleDriveFiles, ADeleteMovesTheFileToTheTrashAndOnly200Counts)
{
    const std::string id = server.addFile("w.cwlt", "P", "M", "x");
    const std::wstring wideId(id.begin(), id.end());
    const auto deleted = run<GoogleDrive::CompletionArgs>([&](auto c) { return drive->deleteFile(wideId.c_str(), c); });
    EXPECT_EQ((std::vector<std::string>{"POST /drive/v2/files/" + id + "/trash"}), lines());
    EXPECT_EQ("", server.requests()[0].body);
    EXPECT_TRUE(deleted->getSuccess());
    // The file is still known to the server and is marked as trashed, not erased.
    EXPECT_TRUE(server.file(id)->trashed);

    // HTTP counts 204 as a success, but this call does not: it fails with the reason phrase as its
    // message.
    server.failNext("POST /drive/v2/files/", FakeHTTPServer::reply(204, "No Content", ""));
    const auto noContent =
        run<GoogleDrive::CompletionArgs>([&](auto c) { return drive->deleteFile(wideId.c_str(), c); });
    EXPECT_FALSE(noContent->getSuccess());
    EXPECT_EQ(204u, noContent->getStatus());
    EXPECT_EQ(L"No Content", noContent->getMessage());
}

TEST_F(GoogleDriveFiles, RepliesThatAreNotRecordsAndDriveErrors)
{
    // Status 200 is not enough where a record is expected: HTML, a JSON array and an empty body
    // all end as an invalid response, with the status kept as received.
    server.failNext("GET /drive/v2/about", FakeHTTPServer::reply(200, "OK", "<html>sign in</html>"));
    const auto about = run<GoogleDrive::GetUserInfoCompletionArgs>([&](auto c) { return drive->getUserInfo(c); });
    EXPECT_FALSE(about->getSuccess());
    EXPECT_EQ(200u, about->getStatus());
    EXPECT_EQ(L"Invalid response", about->getMessage());

    server.failNext("GET /drive/v2/files", FakeHTTPServer::reply(200, "OK", "[]"));
    const auto list =
        run<GoogleDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"P", L"M", c); });
    EXPECT_FALSE(list->getSuccess());
    EXPECT_EQ(L"Invalid response", list->getMessage());

    server.failNext("POST /drive/v2/files", FakeHTTPServer::reply(200, "OK", ""));
    const auto folder =
        run<GoogleDrive::CreateFolderCompletionArgs>([&](auto c) { return drive->createFolder(L"F", L"", {}, c); });
    EXPECT_FALSE(folder->getSuccess());
    EXPECT_EQ(L"Invalid response", folder->getMessage());
    // The scripted reply stood in for the server's own handling, so no folder was made.
    EXPECT_TRUE(server.files().empty());

    // An error record makes the call fail in spite of the 200. Its message "A" and reason "b" are
    // joined to "A(b)".
    server.failNext("GET /drive/v2/about",
                    FakeHTTPServer::reply(200, "OK", R"({"error": {"errors": [{"message": "A", "reason": "b"}]}})"));
    const auto refused = run<GoogleDrive::GetUserInfoCompletionArgs>([&](auto c) { return drive->getUserInfo(c); });
    EXPECT_FALSE(refused->getSuccess());
    EXPECT_EQ(200u, refused->getStatus());
    EXPECT_EQ(L"A(b)", refused->getMessage());

    // The scripted replies are used up by now, so the server answers with its own user record.
    const auto fine = run<GoogleDrive::GetUserInfoCompletionArgs>([&](auto c) { return drive->getUserInfo(c); });
    EXPECT_TRUE(fine->getSuccess());
    EXPECT_EQ(L"Fake User", fine->getUser()->getMember(L"name")->getString());

    // The media steps keep the rule of the format: a 200 that is not a record is a success without results.
    server.failNext("PUT /upload/drive/v2/files?", FakeHTTPServer::reply(200, "OK", "stored"));
    // The upload opens with a POST, which the PUT prefix set above does not match, so the odd
    // reply goes to the media step.
    const auto upload = run<GoogleDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("w.cwlt", "x"), nullptr, nullptr, nullptr, c); });
    EXPECT_TRUE(upload->getSuccess());
    EXPECT_EQ(L"", upload->getId());
}

TEST_F(GoogleDriveFiles, FailuresWithoutATextGetTheDefaultOfTheirClass)
{
    const std::string id = server.addFile("w.cwlt", "P", "M", "x");
    const std::wstring wideId(id.begin(), id.end());
    // The prefix in step picks which request of a call gets the error record. "PUT
    // /upload/drive/v2/files?" spares the update's first step, whose target continues with "/" and
    // the id, while "GET /drive/v2/files/" already meets the download's metadata request.
    const struct {
        const char* step;
        Start start;
        const wchar_t* text;
    } cases[] = {
        {"GET /drive/v2/about", [&](auto c) { return drive->getUserInfo(c); }, L"Error getting user info"},
        {"GET /drive/v2/files?", [&](auto c) { return drive->getFileList(L"P", L"M", c); }, L"Error getting file list"},
        {"POST /drive/v2/files", [&](auto c) { return drive->createFolder(L"F", L"", {}, c); },
         L"Error creating folder"},
        {"PUT /upload/drive/v2/files?",
         [&](auto c) { return drive->uploadFile(file("a.cwlt", "a"), nullptr, nullptr, nullptr, c); },
         L"Error uploading file data"},
        {"PUT /upload/drive/v2/files?",
         [&](auto c) { return drive->updateFile(file("a.cwlt", "a"), wideId.c_str(), nullptr, nullptr, c); },
         L"Error updating file data"},
        {"GET /drive/v2/files/",
         [&](auto c) { return drive->downloadFile(wideId.c_str(), nullptr, file("b.cwlt"), c); },
         L"Error downloading file data"},
    };
    for (const auto& c : cases) {
        server.failNext(c.step, emptyDriveError);
        // run() checks the arguments with a dynamic_cast, so asking for the common CompletionArgs
        // lets one loop take the results of different calls.
        const auto done = run<GoogleDrive::CompletionArgs>(c.start);
        EXPECT_FALSE(done->getSuccess()) << c.step;
        EXPECT_EQ(200u, done->getStatus()) << c.step;
        EXPECT_EQ(c.text, done->getMessage()) << c.step;
    }
}

TEST_F(GoogleDriveFiles, ASecondStepThatCannotBeSentEndsWithItsStartText)
{
    const std::string id = server.addFile("w.cwlt", "P", "M", "x");
    const std::wstring wideId(id.begin(), id.end());
    // The first step succeeds with a Location that cannot be used: it is missing, has a scheme
    // other than HTTP, or holds a broken percent escape.
    const struct {
        const char* step;
        FakeHTTPServer::Reply reply; // in place of the first step's answer; none: the real one
        Start start;
        const wchar_t* text;
    } cases[] = {
        {"POST /upload/drive/v2/files", FakeHTTPServer::reply(200, "OK", ""),
         [&](auto c) { return drive->uploadFile(file("a.cwlt", "a"), nullptr, nullptr, nullptr, c); },
         L"Error uploading file"},
        {"POST /upload/drive/v2/files", FakeHTTPServer::reply(200, "OK", "", {{"Location", "ftp://127.0.0.1/x"}}),
         [&](auto c) { return drive->uploadFile(file("a.cwlt", "a"), nullptr, nullptr, nullptr, c); },
         L"Error uploading file"},
        {"PUT /upload/drive/v2/files/", FakeHTTPServer::reply(200, "OK", "", {{"Location", "http://127.0.0.1/%zz"}}),
         [&](auto c) { return drive->updateFile(file("a.cwlt", "a"), wideId.c_str(), nullptr, nullptr, c); },
         L"Error starting media upload"},
    };
    for (const auto& c : cases) {
        server.failNext(c.step, c.reply);
        // Taken before the call so that the last check can show that one request, the first step,
        // reached the server.
        const size_t before = server.requests().size();
        const auto done = run<GoogleDrive::CompletionArgs>(c.start);
        EXPECT_FALSE(done->getSuccess());
        // The status belongs to the step that failed. The 200 of the first step is not passed on,
        // since it would look like an answer to the second.
        EXPECT_EQ(0u, done->getStatus());
        EXPECT_EQ(c.text, done->getMessage());
        EXPECT_EQ(before + 1, server.requests().size());
    }

    // A client that cannot start the second exchange at all.
    const Start transfers[] = {
        [&](auto c) { return drive->uploadFile(file("a.cwlt", "a"), nullptr, nullptr, nullptr, c); },
        [&](auto c) { return drive->updateFile(file("a.cwlt", "a"), wideId.c_str(), nullptr, nullptr, c); },
        [&](auto c) { return drive->downloadFile(wideId.c_str(), nullptr, file("b.cwlt"), c); },
    };
    // In the order of transfers: the loop pairs the two arrays by index.
    const wchar_t* texts[] = {L"Error uploading file", L"Error starting media upload",
                              L"Error starting media download"};
    for (size_t i = 0; i < std::size(transfers); ++i) {
        // A new client for each round, because its count does not start over. With the one from
        // the round before, the first step would be refused too.
        drive->setHTTPClientForTesting(new resttesting::StartFailingHTTPClient(2));
        const auto done = run<GoogleDrive::CompletionArgs>(transfers[i]);
        EXPECT_FALSE(done->getSuccess());
        EXPECT_EQ(0u, done->getStatus());
        EXPECT_EQ(texts[i], done->getMessage());
    }
    // Nothing starts at all: the call answers false and nothing completes.
    drive->setHTTPClientForTesting(new resttesting::StartFailingHTTPClient(1));
    TCRefPtr<Recorder> never = new Recorder;
    // The false result is the caller's only notice, so code that waits for a completion must check
    // it first.
    EXPECT_FALSE(drive->deleteFile(wideId.c_str(), never));
    // Gives a stray completion time to arrive; without this wait a late call would go unseen.
    runEventsFor(20);
    EXPECT_EQ(0, never->calls);
}
