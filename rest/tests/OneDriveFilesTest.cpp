/*
 * Runs the OneDrive file calls against a fake Graph server and checks both the requests that go
 * out and the results that come back. A test prepares items or a canned reply on the server,
 * starts a call through run(), which hands it a completion and returns the arguments that
 * completion received, and then reads lines() or requests(). Those lists keep growing through a
 * test, so an index counts the requests of the earlier calls too. A reply set with failNext() must
 * be in place before the call it is meant for.
 */
#include "CloudDriveFilesFixture.h"
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ScratchFolder.h"
#include "rest/OneDrive.h"
#include "rest/testing/FakeGraphServer.h"
#include "rest/testing/FakeServerParts.h"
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
using resttesting::FakeGraphServer;

namespace {

// Widens byte by byte, which is right for ASCII such as the ids and tags used here, but would not
// decode UTF-8.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Points both endpoints at the fake server, so nothing leaves for the real service. The client
// starts with a valid token; otherwise a refresh would come before the file requests and shift the
// indexes the tests rely on.
class OneDriveFiles : public CloudDriveFilesFixture<OneDrive, FakeGraphServer> {
protected:
    void SetUp() override
    {
        OneDrive::Endpoints endpoints;
        endpoints.graph = server.base();
        endpoints.login = server.base();
        drive = new OneDrive(&restTestPlatform(), L"guid", endpoints);
        giveValidToken();
    }
};

// A null list gives an empty vector, just as an empty list does, so tests that must tell the two
// apart look at getItems() itself.
std::vector<std::wstring> namesOf(const TCRefPtr<Value>& items)
{
    std::vector<std::wstring> names;
    for (size_t i = 0; items && i < items->getCount(); ++i)
        names.push_back(items->getAt(int(i))->getMember(L"name")->getString());
    return names;
}

} // namespace

TEST_F(OneDriveFiles, ListingsNameTheirFolderAndGatherEveryPage)
{
    // Five items at two to a page take three requests, with skip tokens for offsets 2 and 4.
    server.setPageSize(2);
    for (const char* name : {"a.cwlt", "b.cwlt", "c.cwlt", "d.cwlt", "e.cwlt"})
        server.addItem("approot", name, "x");
    // Lies in another folder and must not turn up in the approot listing.
    server.addItem("root", "elsewhere.cwlt", "x");
    const auto list = run<OneDrive::GetFileListCompletionArgs>([&](auto c) {
        return drive->getFileList(L"approot", {L"id", L"name", L"cTag"}, c);
    });
    EXPECT_TRUE(list->getSuccess());
    EXPECT_EQ((std::vector<std::wstring>{L"a.cwlt", L"b.cwlt", L"c.cwlt", L"d.cwlt", L"e.cwlt"}),
              namesOf(list->getItems()));
    EXPECT_TRUE(list->getItems()->getAt(0)->getMember(L"size")->isNull()); // only the selected members
    const std::string first = "GET /v1.0/me/drive/special/approot/children";
    // Later pages are the next links exactly as received, skip token escapes included.
    EXPECT_EQ(
        (std::vector<std::string>{first + "?$select=id,name,cTag", first + "?$select=id,name,cTag&$skiptoken=2%2B%3D",
                                  first + "?$select=id,name,cTag&$skiptoken=4%2B%3D"}),
        lines());
    // The next links come from the server, but their requests still need the bearer token.
    for (const auto& request : server.requests())
        EXPECT_EQ("Bearer tok", request.header("Authorization"));

    run<OneDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"", {}, c); });
    EXPECT_EQ("GET /v1.0/me/drive/root/children", lines()[3]);
    // Only the exact spelling "approot" selects the special folder; other spellings are used as an
    // item id.
    run<OneDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"AppRoot", {}, c); });
    EXPECT_EQ("GET /v1.0/me/drive/items/AppRoot/children", lines()[4]);
}

// A record without its "value" array, on any page, says nothing of the folder: it is not handed
// on as an empty one, nor as the pages before it.
TEST_F(OneDriveFiles, AListingAnsweredWithoutItsListCarriesNoList)
{
    // One item to a page forces a second request, so that the bad record can also arrive after a
    // good page.
    server.setPageSize(1);
    server.addItem("approot", "a.cwlt", "x");
    server.addItem("approot", "b.cwlt", "x");
    const std::string list = "GET /v1.0/me/drive/special/approot/children";
    // One body lacks "value", the other has it as an object instead of an array.
    for (const char* body : {R"({"@odata.context": "x"})", R"({"value": {"name": "a.cwlt"}})"}) {
        for (const bool firstPage : {true, false}) {
            SCOPED_TRACE(std::string(body) + (firstPage ? " on the first page" : " on the second page"));
            // The canned reply goes to the next request that starts with this text. The bare
            // address catches the first page, while the longer one lets that page through and
            // catches the second, whatever the value of its skip token.
            server.failNext(firstPage ? list : list + "?$select=id,name,cTag&$skiptoken",
                            resttesting::jsonReply(200, "OK", body));
            const auto answer = run<OneDrive::GetFileListCompletionArgs>([&](auto c) {
                return drive->getFileList(L"approot", {L"id", L"name", L"cTag"}, c);
            });
            // The request itself worked, so success alone does not promise a list; a caller has to
            // check getItems() as well.
            EXPECT_TRUE(answer->getSuccess());
            EXPECT_FALSE(answer->getItems());
        }
    }
}

TEST_F(OneDriveFiles, AListingWhoseNextPageCannotBeRequestedFails)
{
    // The first page is good, but %zz is no valid escape, so no request can be made from its next
    // link. The whole listing then fails with status 0, although the page itself came with a 200.
    server.failNext(
        "GET /v1.0/me/drive/special/approot/children",
        resttesting::jsonReply(200, "OK", R"({"value": [{"name": "a"}], "@odata.nextLink": "http://h/%zz"})"));
    const auto list =
        run<OneDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"approot", {}, c); });
    EXPECT_FALSE(list->getSuccess());
    EXPECT_EQ(0u, list->getStatus());
    EXPECT_EQ(L"Error getting file list", list->getMessage());

    // Here an answer did arrive, so its status of 200 is kept although the body is unusable.
    server.failNext("GET /v1.0/me/drive/root/children", FakeHTTPServer::reply(200, "OK", "<html>"));
    const auto broken =
        run<OneDrive::GetFileListCompletionArgs>([&](auto c) { return drive->getFileList(L"", {}, c); });
    EXPECT_FALSE(broken->getSuccess());
    EXPECT_EQ(200u, broken->getStatus());
    EXPECT_EQ(L"Invalid response", broken->getMessage());

    // An empty body is no valid record either. The canned reply is used up by one request, so the
    // second getUserInfo() gets the server's normal answer.
    server.failNext("GET /v1.0/me", FakeHTTPServer::reply(200, "OK", ""));
    const auto me = run<OneDrive::GetUserInfoCompletionArgs>([&](auto c) { return drive->getUserInfo(c); });
    EXPECT_FALSE(me->getSuccess());
    EXPECT_EQ(L"Invalid response", me->getMessage());
    const auto fine = run<OneDrive::GetUserInfoCompletionArgs>([&](auto c) { return drive->getUserInfo(c); });
    EXPECT_EQ(L"fake@example.com", fine->getUser()->getMember(L"userPrincipalName")->getString());
}

TEST_F(OneDriveFiles, AnUploadMakesASessionThenPutsTheWholeFileWithoutTheToken)
{
    // 1000 bytes make the range 0-999/1000, because the last position in Content-Range is
    // inclusive.
    const std::string content(1000, 'u');
    const auto uploaded = run<OneDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("local.cwlt", content), L"approot", L"W", c); });
    ASSERT_EQ(2u, server.requests().size());
    const auto session = server.requests()[0];
    // A new file is addressed by its name below the folder, between the two colons.
    EXPECT_EQ("POST /v1.0/me/drive/special/approot:/W:/createUploadSession", session.method + " " + session.target);
    EXPECT_EQ("application/json; charset=UTF-8", session.header("Content-Type"));
    EXPECT_EQ("Bearer tok", session.header("Authorization"));
    EXPECT_EQ("", session.body);
    const auto put = server.requests()[1];
    EXPECT_EQ("PUT", put.method);
    // The query is passed on untouched: decoding or encoding it again would change the sig value.
    EXPECT_EQ("?sig=a%2Bb%26c", put.target.substr(put.target.find('?'))); // as received
    EXPECT_EQ("1000", put.header("Content-Length"));
    EXPECT_EQ("bytes 0-999/1000", put.header("Content-Range"));
    // The upload address brings its own sig, so the access token stays out of this request.
    EXPECT_EQ(0u, put.headerCount("Authorization"));
    EXPECT_EQ(content, put.body);

    EXPECT_TRUE(uploaded->getSuccess());
    EXPECT_EQ(201u, uploaded->getStatus());
    // Stops the test here if nothing was stored, since the next line reads the first item.
    ASSERT_EQ(1u, server.items().size());
    const FakeGraphServer::Item item = server.items()[0];
    EXPECT_EQ("W", item.name);
    EXPECT_EQ("approot", item.folder);
    // Id and tag come back from the server, and the caller needs both for a later guarded update.
    EXPECT_EQ(wide(item.id), uploaded->getId());
    EXPECT_EQ(wide(item.cTag), uploaded->getTag());

    run<OneDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("own name.cwlt", "x"), L"approot", nullptr, c); });
    EXPECT_EQ("POST /v1.0/me/drive/special/approot:/own%20name.cwlt:/createUploadSession", lines()[2]);
}

TEST_F(OneDriveFiles, AnEmptyOrMissingSourceIsRefusedAtTheStart)
{
    // A refused start is reported by the false return alone. The caller has to deal with it there,
    // as no completion follows.
    TCRefPtr<Recorder> never = new Recorder;
    EXPECT_FALSE(drive->uploadFile(file("empty.cwlt", ""), L"approot", L"W", never));
    EXPECT_FALSE(drive->updateFile(file("empty.cwlt", ""), L"item1", nullptr, never));
    EXPECT_FALSE(drive->uploadFile(GetPlatform()->getFileSystem()->makeFile(scratch.file("missing").c_str()),
                                   L"approot", L"W", never));
    // Lets the event loop run for a while, so that a late completion or request would show up in
    // the checks below.
    runEventsFor(20);
    EXPECT_EQ(0, never->calls);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OneDriveFiles, SessionFailuresCarryTheGraphErrorAndTheStatusText)
{
    // The message is built as message(code)[status text]. When the body is not JSON, as in the 503
    // case further down, the status text stands alone without brackets.
    server.failNext(
        "POST /v1.0/me/drive/special/approot:/W:/createUploadSession",
        resttesting::jsonReply(403, "Forbidden", R"({"error": {"code": "accessDenied", "message": "Denied"}})"));
    const auto refused = run<OneDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("w.cwlt", "x"), L"approot", L"W", c); });
    EXPECT_FALSE(refused->getSuccess());
    EXPECT_EQ(403u, refused->getStatus());
    EXPECT_EQ(L"Denied(accessDenied)[Forbidden]", refused->getMessage());

    server.failNext("POST /v1.0/me/drive/special/approot:/W:/createUploadSession",
                    FakeHTTPServer::reply(503, "Service Unavailable", "busy"));
    const auto busy = run<OneDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("w.cwlt", "x"), L"approot", L"W", c); });
    EXPECT_EQ(L"Service Unavailable", busy->getMessage());

    // Without an uploadUrl the 200 of the session reply is reported. With one that cannot be
    // parsed the status is 0, because the failure lies in starting the PUT.
    const struct {
        std::string reply;
        uint32_t status;
        const wchar_t* message;
    } sessions[] = {
        {R"({"expirationDateTime": "2030"})", 200, L"Error uploading file"},
        {R"({"uploadUrl": "http://127.0.0.1/%zz"})", 0, L"Error uploading file"},
    };
    for (const auto& c : sessions) {
        server.failNext("POST /v1.0/me/drive/special/approot:/W:/createUploadSession",
                        resttesting::jsonReply(200, "OK", c.reply));
        // The count rises by one, for the session request, which shows that no PUT went out.
        const size_t before = server.requests().size();
        const auto done = run<OneDrive::UploadFileCompletionArgs>(
            [&](auto cb) { return drive->uploadFile(file("w.cwlt", "x"), L"approot", L"W", cb); });
        EXPECT_FALSE(done->getSuccess()) << c.reply;
        EXPECT_EQ(c.status, done->getStatus()) << c.reply;
        EXPECT_EQ(c.message, done->getMessage()) << c.reply;
        EXPECT_EQ(before + 1, server.requests().size()) << c.reply;
    }
    // This client stays in drive for the rest of the test, so cases that need the fake server's
    // answers have to come before it.
    drive->setHTTPClientForTesting(new resttesting::StartFailingHTTPClient(2));
    const auto unsent = run<OneDrive::UploadFileCompletionArgs>(
        [&](auto c) { return drive->uploadFile(file("w.cwlt", "x"), L"approot", L"W", c); });
    EXPECT_EQ(0u, unsent->getStatus());
    EXPECT_EQ(L"Error uploading file", unsent->getMessage());
}

TEST_F(OneDriveFiles, AnUpdateIsGuardedByTheCTagAndA412IsAConflict)
{
    const std::string id = server.addItem("approot", "W", "old");
    // Copied before the first update. That update gives the item a new cTag, which makes this copy
    // stale for the second one.
    const std::string tag = server.item(id)->cTag;
    const auto updated = run<OneDrive::UpdateFileCompletionArgs>([&](auto c) {
        return drive->updateFile(file("w.cwlt", "new content"), wide(id).c_str(), wide(tag).c_str(), c);
    });
    EXPECT_EQ("POST /v1.0/me/drive/items/" + id + "/createUploadSession", lines()[0]);
    // The guard belongs to the session request. It is not repeated on the PUT.
    EXPECT_EQ(tag, server.requests()[0].header("If-Match"));
    EXPECT_EQ(0u, server.requests()[1].headerCount("If-Match"));
    EXPECT_TRUE(updated->getSuccess());
    EXPECT_EQ("new content", server.item(id)->content);
    EXPECT_EQ(wide(server.item(id)->cTag), updated->getTag());

    const auto stale = run<OneDrive::UpdateFileCompletionArgs>(
        [&](auto c) { return drive->updateFile(file("w.cwlt", "newer"), wide(id).c_str(), wide(tag).c_str(), c); });
    // A conflict counts as a success, so a caller must ask getConflict() before it takes the file
    // as written.
    EXPECT_TRUE(stale->getSuccess());
    EXPECT_EQ(412u, stale->getStatus());
    EXPECT_TRUE(stale->getConflict());
    // Session and PUT of the first update, then the session that was refused: three in all.
    EXPECT_EQ(3u, server.requests().size()); // no PUT
    EXPECT_EQ("new content", server.item(id)->content);

    // A null tag sends no If-Match, so the update goes through whatever version the server holds.
    const auto untagged = run<OneDrive::UpdateFileCompletionArgs>(
        [&](auto c) { return drive->updateFile(file("w.cwlt", "newest"), wide(id).c_str(), nullptr, c); });
    EXPECT_EQ(0u, server.requests()[3].headerCount("If-Match"));
    EXPECT_TRUE(untagged->getSuccess());

    server.failNext("PUT /upload/", resttesting::jsonReply(201, "Created", R"({"id": "x", "cTag": "y"})"));
    const auto created = run<OneDrive::UpdateFileCompletionArgs>(
        [&](auto c) { return drive->updateFile(file("w.cwlt", "again"), wide(id).c_str(), nullptr, c); });
    EXPECT_FALSE(created->getSuccess()); // an update's content answers 200 only
    EXPECT_EQ(201u, created->getStatus());
    EXPECT_EQ(L"Created", created->getMessage());
}

TEST_F(OneDriveFiles, ADownloadFollowsTheDownloadUrlUnlessTheTagStillMatches)
{
    const std::string id = server.addItem("approot", "W", "remote content");
    const std::string tag = server.item(id)->cTag;
    // Gives the destination a known content, so that a 304 can be seen to leave the file alone.
    file("local.cwlt", "local content");
    const TCRefPtr<cpplib::File> destination =
        GetPlatform()->getFileSystem()->makeFile(scratch.file("local.cwlt").c_str());

    // A tag that still matches ends the call after one request. Success is then true with
    // getNotModified() set, and nothing is written.
    const auto same = run<OneDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wide(id).c_str(), wide(tag).c_str(), destination, c); });
    EXPECT_EQ(tag, server.requests()[0].header("If-None-Match"));
    EXPECT_TRUE(same->getSuccess());
    EXPECT_EQ(304u, same->getStatus());
    EXPECT_TRUE(same->getNotModified());
    EXPECT_EQ("local content", contentOf("local.cwlt"));

    const auto fetched = run<OneDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wide(id).c_str(), nullptr, destination, c); });
    // The first line is the 304 call above. The second download takes two requests: the item
    // record, then the address found in it, with its escaped token unchanged.
    EXPECT_EQ((std::vector<std::string>{"GET /v1.0/me/drive/items/" + id, "GET /v1.0/me/drive/items/" + id,
                                        "GET /download/" + id + "?token=t%2Bu%3D"}),
              lines());
    // The download address carries a token of its own, so the bearer token is not sent with it.
    EXPECT_EQ(0u, server.requests()[2].headerCount("Authorization"));
    EXPECT_TRUE(fetched->getSuccess());
    EXPECT_EQ(wide(tag), fetched->getTag());
    EXPECT_EQ("remote content", contentOf("local.cwlt"));

    // An item without a cTag still downloads.
    server.failNext("GET /v1.0/me/drive/items/",
                    resttesting::jsonReply(200, "OK",
                                           "{\"@microsoft.graph.downloadUrl\": " +
                                               resttesting::jsonString(server.url("/download/" + id)) + "}"));
    const auto untagged = run<OneDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wide(id).c_str(), nullptr, file("other.cwlt"), c); });
    EXPECT_TRUE(untagged->getSuccess());
    // The tag is taken from the item record and not from the download reply, so it is empty when
    // the record has none.
    EXPECT_EQ(L"", untagged->getTag());
    EXPECT_EQ("remote content", contentOf("other.cwlt"));

    // The record arrives with a 200 but gives no address to fetch. The reported status is 0,
    // unlike an upload session without its address, which keeps the 200.
    server.failNext("GET /v1.0/me/drive/items/", resttesting::jsonReply(200, "OK", R"({"cTag": "c"})"));
    const auto noLink = run<OneDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wide(id).c_str(), nullptr, destination, c); });
    EXPECT_FALSE(noLink->getSuccess());
    EXPECT_EQ(0u, noLink->getStatus());
    EXPECT_EQ(L"Error downloading file", noLink->getMessage());

    // The body of an error reply must not replace the user's file: the destination still holds
    // "kept" afterwards.
    server.failNext("GET /download/", FakeHTTPServer::reply(500, "Internal Server Error", "partial"));
    const auto broken = run<OneDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wide(id).c_str(), nullptr, file("third.cwlt", "kept"), c); });
    EXPECT_FALSE(broken->getSuccess());
    EXPECT_EQ(500u, broken->getStatus());
    EXPECT_EQ("kept", contentOf("third.cwlt"));

    // An address that is present but cannot be parsed has a message of its own, different from
    // that for a missing one.
    server.failNext("GET /v1.0/me/drive/items/",
                    resttesting::jsonReply(200, "OK", R"({"@microsoft.graph.downloadUrl": "x:/%zz"})"));
    const auto badLink = run<OneDrive::DownloadFileCompletionArgs>(
        [&](auto c) { return drive->downloadFile(wide(id).c_str(), nullptr, destination, c); });
    EXPECT_EQ(L"Error starting media download", badLink->getMessage());
}

TEST_F(OneDriveFiles, ADeleteSucceedsWith204AndFailsWithTheStatusText)
{
    const std::string id = server.addItem("approot", "W", "x");
    const auto deleted = run<OneDrive::CompletionArgs>([&](auto c) { return drive->deleteFile(wide(id).c_str(), c); });
    EXPECT_EQ("DELETE /v1.0/me/drive/items/" + id, lines()[0]);
    EXPECT_TRUE(deleted->getSuccess());
    EXPECT_EQ(204u, deleted->getStatus());
    EXPECT_TRUE(server.items().empty());

    // The item is already gone, and the 404 is reported as a failure, not as a delete that has
    // nothing left to do.
    const auto missing = run<OneDrive::CompletionArgs>([&](auto c) { return drive->deleteFile(wide(id).c_str(), c); });
    EXPECT_FALSE(missing->getSuccess());
    EXPECT_EQ(404u, missing->getStatus());
    EXPECT_EQ(L"Not Found", missing->getMessage());
}
