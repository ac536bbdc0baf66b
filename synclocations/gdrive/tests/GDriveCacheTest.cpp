/*
 * Runs a GDriveCache against a fake OAuth server and a fake Drive server, and checks the result
 * codes, the requests sent and the state the cache keeps. Many tests start an asynchronous request
 * through run or codeOf and look at its last result; others make the blocking calls on a worker
 * thread while the test waits in join. What the cache already knows decides which requests it
 * sends, so tests call invalidate or build a new cache to reach a particular step. The same
 * service failure can give a different code at a different step.
 */
#include "synclocations/gdrive/GDriveCache.h"

#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/testing/FakeDriveServer.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/FakeServerParts.h"
#include "rest/testing/StartFailingHTTPClient.h"
#include "synclocations/cloudcache/BlockingCloudFiles.h"
#include "synclocations/cloudcache/testing/CloudCacheFixture.h"
#include "synclocations/gdrive/GoogleDriveService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using cpplib::TCRefPtr;
using kestrintesting::runEventsUntil;
using resttesting::FakeDriveServer;
using resttesting::FakeOAuthServer;
using Sync::GDriveCache;
using Names = std::vector<std::wstring>;

// To Drive a folder is a file with this MIME type, so addFile makes folders as well as wallets.
constexpr const char* kFolderMime = "application/vnd.google-apps.folder";

// Widens byte by byte, which is right only for ASCII text such as the ids and etags compared here.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

using Recorder = cloudcachetesting::Recorder<GDriveCache::ResultArgs>;
using ChangeRecorder = cloudcachetesting::ChangeRecorder<GDriveCache::ResultArgs>;

class GDriveCacheTest : public cloudcachetesting::CloudCacheFixture<GDriveCache, GDriveCache::ResultArgs> {
protected:
    // Made here and not in a constructor, so that the fixture's servers already exist when
    // newCache asks for their addresses.
    void SetUp() override { cache = newCache(); }

    // Each call gives a separate cache that starts with the same stored token and no folder known.
    // A test takes a second one when its first request must again be the search for the folder.
    TCRefPtr<GDriveCache> newCache(Sync::GoogleClientRegistration registration = testClient())
    {
        cpprestlib::GoogleDriveEndpoints endpoints;
        endpoints.api = drive.base();
        endpoints.token = oauth.base();
        endpoints.authorization = oauth.base();
        return new GDriveCache(GetPlatform(), L"stored-refresh", endpoints, browser.opener(), registration);
    }

    // The log-in test expects both values, in this order, in the body of the token exchange. An
    // empty registration instead makes requests end with 5.
    static Sync::GoogleClientRegistration testClient()
    {
        return {L"123456789012-test.apps.googleusercontent.com", L"GOCSPX-test"};
    }

    // The requests from the given index on, as method and path without the query. The search for
    // the folder and the listing of its files therefore look alike here; only the request's target
    // tells them apart.
    std::vector<std::string> driveLines(size_t from = 0) const { return cloudcachetesting::requestLines(drive, from); }

    // The value is compared exactly: "true" marks the app's folder, while "True" or "no" leaves it
    // unrecognised.
    std::string folderWithProperty(const std::string& title, const std::string& value)
    {
        const std::string id = drive.addFile(title, "", kFolderMime);
        drive.setProperty(id, "KestrinSyncFolder", value);
        return id;
    }

    FakeOAuthServer oauth;
    FakeDriveServer drive;
};

// The first folder has the expected title but no property, the second has the property in the
// wrong case, and Stray.cwlt lies outside the chosen folder. Only A.cwlt may be listed.
TEST_F(GDriveCacheTest, TheFolderWithThePropertyIsTakenWhateverItsTitle)
{
    drive.addFile("Kestrin-Tandrel", "", kFolderMime);
    folderWithProperty("Lookalike", "True");
    const std::string folder = folderWithProperty("Other", "true");
    drive.addFile("A.cwlt", folder, "application/octet-stream", "a");
    drive.addFile("Stray.cwlt", "", "application/octet-stream", "s");

    const TCRefPtr<Recorder> done = run([&](auto c) { return cache->getWalletList(c); });
    auto* list = dynamic_cast<GDriveCache::GetWalletListArgs*>(done->last.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->names, Names{L"A.cwlt"});
    EXPECT_EQ(cache->appFolderId(), wide(folder));
    // Three folders and two files make five; a sixth entry would be a folder the cache had
    // created.
    EXPECT_EQ(drive.files().size(), 5u) << "no folder made";

    // Known folder, fresh list: straight to the request's own step.
    const size_t before = drive.requests().size();
    // The existence check is answered from the list just fetched, so its own step sends nothing
    // and the request count stays as it was.
    EXPECT_EQ(codeOf([&](auto c) { return cache->doesFileExist(L"A.cwlt", c); }), 0u);
    EXPECT_EQ(drive.requests().size(), before);
    // The wallet list always lists the folder again, never the folders.
    run([&](auto c) { return cache->getWalletList(c); });
    EXPECT_EQ(driveLines(before), std::vector<std::string>{"GET /drive/v2/files"});
    // The search for the folder has the same path, so the folder's id in the query is what proves
    // that this was the listing by parent.
    EXPECT_NE(drive.requests().back().target.find(folder), std::string::npos);
}

// Neither folder present qualifies: one lacks the property and the other holds "True". The cache
// must add a third, even though two already bear the title it uses.
TEST_F(GDriveCacheTest, WithoutTheFolderOneIsCreatedWithTheProperty)
{
    drive.addFile("Kestrin-Tandrel", "", kFolderMime);
    folderWithProperty("Kestrin-Tandrel", "True");
    EXPECT_EQ(codeOf([&](auto c) { return cache->getWalletList(c); }), 0u);
    const std::vector<FakeDriveServer::File> files = drive.files();
    ASSERT_EQ(files.size(), 3u);
    const FakeDriveServer::File& created = files.back();
    EXPECT_EQ(created.title, "Kestrin-Tandrel");
    EXPECT_EQ(created.mimeType, kFolderMime);
    EXPECT_EQ(created.parent, "");
    EXPECT_EQ(created.properties, (std::map<std::string, std::string>{{"KestrinSyncFolder", "true"}}));
    EXPECT_EQ(cache->appFolderId(), wide(created.id));
}

// One failure while the cache is still finding or making its folder. The status and body form the
// fake's reply, and code is what the request must end with. The label also becomes the test's
// name, so it may hold only letters, digits and underscores.
struct StartCase {
    const char* what;
    const char* failing; // the request that fails
    std::string body;
    int status;
    uint32_t code;
};

class GDriveCacheStart : public GDriveCacheTest, public ::testing::WithParamInterface<StartCase> {};

// The cache is new and the drive empty, so the search for the folder comes first and the creation
// follows only if the search answers with an empty list. A search refused with 500 gives 2; one
// answered with 200 but without an items array gives 6, as does a refused creation.
TEST_P(GDriveCacheStart, EachFailureHasItsCode)
{
    const StartCase& c = GetParam();
    drive.failNext(c.failing, resttesting::jsonReply(c.status, "Status", c.body));
    EXPECT_EQ(codeOf([&](auto x) { return cache->doesFileExist(L"A.cwlt", x); }), c.code);
    EXPECT_TRUE(drive.files().empty()) << "no folder made";
    // The id must stay empty too, so that a later request searches again instead of using a folder
    // that was never confirmed.
    EXPECT_EQ(cache->appFolderId(), L"");
}

// A listing answered without its list is not an empty drive: no second folder is made.
INSTANTIATE_TEST_SUITE_P(Cases, GDriveCacheStart,
                         ::testing::Values(StartCase{"folder_listing_fails", "GET /drive/v2/files", "{}", 500, 2},
                                           StartCase{"folder_listing_without_list", "GET /drive/v2/files",
                                                     R"({"kind": "drive#fileList"})", 200, 6},
                                           StartCase{"folder_listing_with_a_record_as_list", "GET /drive/v2/files",
                                                     R"({"items": {"id": "x"}})", 200, 6},
                                           StartCase{"creation_fails", "POST /drive/v2/files", "{}", 500, 6}),
                         [](const auto& info) { return std::string(info.param.what); });

// A step that cannot start inside a completion handler ends the request with 3. The exchanges
// count from the token refresh (1) and the folder listing (2).
TEST_F(GDriveCacheTest, AStepThatCannotStartAfterAHandlerIsAGeneralFailure)
{
    struct Case {
        const char* what;
        bool folderExists;
        int failFrom;
    };
    // Without the folder, exchange 3 creates it. With the folder, exchange 3 lists its files and
    // exchange 4 is the download itself, so failing from 3 or 4 strikes the step named.
    const Case cases[] = {
        {"the folder's creation", false, 3},
        {"the listing by parent", true, 3},
        {"the request's own step", true, 4},
    };
    const std::string folder = folderWithProperty("Other", "true");
    drive.addFile("A.cwlt", folder, "application/octet-stream", "wallet");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value "no" hides the folder from the search without deleting it, so one drive serves
        // all the cases.
        drive.setProperty(folder, "KestrinSyncFolder", c.folderExists ? "true" : "no");
        // A cache kept from the case before could already hold an access token or the folder's id,
        // which would shift the count of exchanges.
        const TCRefPtr<GDriveCache> fresh = newCache();
        const TCRefPtr<resttesting::StartFailingHTTPClient> http = new resttesting::StartFailingHTTPClient(c.failFrom);
        fresh->setHTTPClientForTesting(http);
        // A download is used because it needs an exchange of its own after the listing; an
        // existence check would end with the listing and never reach a fourth.
        EXPECT_EQ(codeOf([&](auto x) { return fresh->downloadFile(L"A.cwlt", scratch.file("d").c_str(), x); }), 3u);
        // The exchange that could not start must be the last one tried: nothing is retried and no
        // later step follows.
        EXPECT_EQ(http->transactions(), c.failFrom);
    }
}

// Failed, or answered without its list: the wallets the cache knows stay known, not an empty folder.
TEST_F(GDriveCacheTest, AFailedListingOfTheFolderIsAGeneralFailure)
{
    const std::string folder = folderWithProperty("Kestrin-Tandrel", "true");
    drive.addFile("A.cwlt", folder, "application/octet-stream", "a");
    // This makes the folder and A.cwlt known. The failing request in the loop is then the listing
    // by parent, which ends with 3, and not the search for the folder, which would end with 2.
    run([&](auto c) { return cache->getWalletList(c); });
    for (const auto& reply : {resttesting::jsonReply(500, "Failed", "{}"),
                              resttesting::jsonReply(200, "OK", R"({"kind": "drive#fileList"})")}) {
        // Without this the existence check would be answered from the known list and the prepared
        // reply would not be reached.
        cache->invalidate();
        drive.failNext("GET /drive/v2/files", reply);
        EXPECT_EQ(codeOf([&](auto c) { return cache->doesFileExist(L"A.cwlt", c); }), 3u);
        // Still stale after the failure, so the next request tries the listing again while the old
        // names remain readable.
        EXPECT_TRUE(cache->fileCache()->isStale());
        // The cached names are read without a call to the service.
        const size_t before = drive.requests().size();
        EXPECT_EQ(cache->getCachedWalletList(), Names{L"A.cwlt"});
        EXPECT_EQ(drive.requests().size(), before);
    }
}

// The account of the fake drive, as a log-in or connect delivers it (no folder looked up yet).
void expectAccount(const Recorder& done, const wchar_t* refreshToken)
{
    auto* login = dynamic_cast<GDriveCache::LoginResultArgs*>(done.last.get());
    // The cast gives null for a result of another kind. ASSERT leaves only this helper, so the
    // calling test goes on after a failure here.
    ASSERT_TRUE(login);
    EXPECT_EQ(login->appFolderId, L"");
    EXPECT_EQ(login->refreshToken.text(), refreshToken);
    EXPECT_EQ(login->permissionId, L"p1");
    EXPECT_EQ(login->displayName, L"Fake User");
    EXPECT_EQ(login->emailAddress, L"fake@example.com");
}

TEST_F(GDriveCacheTest, ConnectReadsTheUserAndKeepsTheStoredToken)
{
    // A null token and an empty one both mean the token the cache already holds.
    for (const wchar_t* token : {static_cast<const wchar_t*>(nullptr), L""}) {
        expectAccount(*run([&](auto c) { return cache->connect(token, c); }), L"stored-refresh");
    }
    for (const auto& request : oauth.tokenRequests())
        EXPECT_NE(request.body.find("refresh_token=stored-refresh"), std::string::npos) << request.body;
    drive.failNext("GET /drive/v2/about", resttesting::jsonReply(401, "Unauthorized", "{}"));
    // A refused account request ends the connect with 2, yet the token handed in replaces the
    // stored one all the same, as the next line checks.
    EXPECT_EQ(codeOf([&](auto c) { return cache->connect(L"other", c); }), 2u);
    EXPECT_EQ(cache->refreshToken(), L"other");
}

TEST_F(GDriveCacheTest, LogInThroughTheBrowserAndItsFailures)
{
    oauth.script(FakeOAuthServer::tokens("access", "new-refresh", 3600));
    expectAccount(*logInThroughBrowser("c1"), L"new-refresh");
    EXPECT_EQ(cache->refreshToken(), L"new-refresh");
    ASSERT_EQ(oauth.tokenRequests().size(), 1u);
    const std::string exchange = oauth.tokenRequests()[0].body;
    // A search from the right that may start only at position 0 is a prefix test: it gives 0 when
    // the body begins with this text and npos otherwise.
    EXPECT_EQ(
        exchange.rfind("code=c1&client_id=123456789012-test.apps.googleusercontent.com&client_secret=GOCSPX-test&", 0),
        0u)
        << exchange;
    // Logging in reads the account and nothing else. The folder is left for the first file
    // request, which is why expectAccount wants an empty folder id.
    EXPECT_EQ(driveLines(), std::vector<std::string>{"GET /drive/v2/about"});

    // The browser steps that can fail are common to the cloud caches; the lambda adds the Google
    // one, an account request that fails after the tokens have arrived.
    expectFailedLogIns(oauth,
                       [&] { drive.failNext("GET /drive/v2/about", resttesting::jsonReply(500, "Failed", "{}")); });
}

TEST_F(GDriveCacheTest, ABuildWithoutAGoogleClientIdSaysSoAndCallsNothing)
{
    // The empty braces give a registration without a client id, in place of the one from
    // testClient.
    cache = newCache({});
    const std::function<bool(TCRefPtr<GDriveCache::Completion>)> starters[] = {
        [&](auto c) { return cache->login(c); },
        [&](auto c) { return cache->connect(L"token", c); },
        [&](auto c) { return cache->getWalletList(c); },
        [&](auto c) { return cache->doesFileExist(L"A.cwlt", c); },
    };
    // Each starter must still deliver a completion, with 5, rather than leave its caller waiting.
    // The checks below show that this is decided before the browser or either server is touched.
    for (const auto& start : starters)
        EXPECT_EQ(codeOf(start), 5u);
    EXPECT_NE(cache->lastErrorText().find(L"KESTRIN_GOOGLE_CLIENT_ID"), std::wstring::npos);
    EXPECT_EQ(browser.openCount(), 0);
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_TRUE(oauth.requests().empty());
}

// A drive that stops answering, step by step, through the sync thread's blocking calls: the
// transfer gives up after its idle time and the request ends with its step's failure code (the
// folder listing is the account's first contact, so its silence is 2).
TEST_F(GDriveCacheTest, ASilentDriveEndsEachStepAfterTheIdleTimeOut)
{
    // Long beside the slow answer's delay: on a busy machine that answer can come late.
    const cloudcachetesting::ShortIdleTimeout idle(std::chrono::seconds(3));
    const std::string folder = folderWithProperty("Kestrin-Tandrel", "true");
    const std::string a = drive.addFile("A.cwlt", folder, "application/octet-stream", "wallet");
    const std::wstring target = scratch.file("down.cwlt");
    // The listing answers after 100 ms, well inside the 3 s idle time, so the first download must
    // still succeed.
    drive.delay("GET /drive/v2/files", std::chrono::milliseconds(100));
    // This second cache has not looked for its folder yet, so its first listing is the search,
    // while the first cache knows its folder from the slow download.
    const TCRefPtr<GDriveCache> other = newCache();
    // 99 is a code no check here expects, so a call that never stored its result shows up as a
    // failure.
    int32_t slow = 99, download = 99, listing = 99, folderListing = 99;
    std::wstring version, failedVersion = L"held";
    bool untouched = true;
    std::thread worker([&] {
        slow = Sync::BlockingCloudFiles(cache).download(L"A.cwlt", target.c_str(), version);
        // Silencing the file's own path leaves the listing alone: the name is already known and
        // only the transfer of the content hangs.
        drive.silence("GET /drive/v2/files/" + a);
        download = Sync::BlockingCloudFiles(cache).download(L"A.cwlt", target.c_str(), failedVersion);
        // Makes the next existence check list the folder again instead of answering from memory.
        cache->invalidate();
        // The question mark picks out the listings, whose path ends there, from requests for a
        // single file by id.
        drive.silence("GET /drive/v2/files?");
        listing = Sync::BlockingCloudFiles(cache).doesFileExist(L"A.cwlt", untouched);
        folderListing = Sync::BlockingCloudFiles(other).doesFileExist(L"A.cwlt", untouched);
    });
    // The main thread turns no event loop while it waits here, so the blocking calls have to
    // finish without its help.
    worker.join();
    EXPECT_EQ(slow, 0) << "slow answers within the idle time still count";
    EXPECT_EQ(version, wide(drive.file(a)->etag));
    EXPECT_EQ(download, 3);
    EXPECT_EQ(failedVersion, L"");
    // The two caches meet the same silence at different steps: 3 for the listing of a known
    // folder, 2 for the search that comes before it.
    EXPECT_EQ(listing, 3);
    EXPECT_EQ(folderListing, 2);
    EXPECT_TRUE(untouched);
}

TEST_F(GDriveCacheTest, RequestsOnFiles)
{
    const std::string folder = folderWithProperty("Kestrin-Tandrel", "true");
    const std::string a = drive.addFile("A.cwlt", folder, "application/octet-stream", "wallet a");
    const std::wstring down = scratch.file("down.cwlt");

    // Asking for the content or version of a name the folder does not hold ends with 4. An
    // existence check on such a name succeeds with 0 and answers false.
    EXPECT_EQ(codeOf([&](auto c) { return cache->downloadFile(L"missing.cwlt", down.c_str(), c); }), 4u);
    EXPECT_EQ(codeOf([&](auto c) { return cache->getVersion(L"missing.cwlt", c); }), 4u);
    const TCRefPtr<Recorder> exists = run([&](auto c) { return cache->doesFileExist(L"missing.cwlt", c); });
    ASSERT_EQ(exists->last->code, 0u);
    EXPECT_FALSE(dynamic_cast<GDriveCache::DoesExistArgs*>(exists->last.get())->exists);

    const TCRefPtr<Recorder> downloaded = run([&](auto c) { return cache->downloadFile(L"A.cwlt", down.c_str(), c); });
    auto* download = dynamic_cast<GDriveCache::DownloadArgs*>(downloaded->last.get());
    ASSERT_TRUE(download);
    EXPECT_EQ(download->version, wide(drive.file(a)->etag));
    // The version from the download is also kept in the file list, so later requests can compare
    // against it.
    EXPECT_EQ(cache->fileCache()->getVersion(L"A.cwlt"), download->version);
    drive.failNext("GET /drive/v2/files/" + a, resttesting::jsonReply(404, "Not Found", "{}"));
    EXPECT_EQ(codeOf([&](auto c) { return cache->downloadFile(L"A.cwlt", down.c_str(), c); }), 3u)
        << "a failed download is 3, whatever its status";

    // A new name is created in the folder, whatever the known version says.
    const std::wstring local = file("local.cwlt", "new wallet");
    // Started by hand instead of through run, because the observer needs this recorder to tell
    // whether the request had completed when the change was reported.
    TCRefPtr<Recorder> upload = new Recorder;
    TCRefPtr<ChangeRecorder> observer = new ChangeRecorder(upload.get());
    cache->addObserver(observer);
    ASSERT_TRUE(cache->uploadFile(L"B.cwlt", local.c_str(), L"some-etag", upload));
    upload->starterReturned = true;
    ASSERT_TRUE(runEventsUntil([&] { return upload->calls > 0; }));
    ASSERT_EQ(upload->last->code, 0u);
    const FakeDriveServer::File created = drive.files().back();
    EXPECT_EQ(created.title, "B.cwlt");
    EXPECT_EQ(created.parent, folder);
    EXPECT_EQ(created.content, "new wallet");
    ASSERT_EQ(observer->seen.size(), 1u);
    EXPECT_EQ(observer->seen[0]->addedFiles, Names{L"B.cwlt"});
    EXPECT_TRUE(observer->requestHadCompleted);

    // An update carries the known version only when there is one; a stale one changes nothing.
    size_t before = drive.requests().size();
    // A null version asks for an unconditional update, so no request made for it may carry
    // If-Match.
    EXPECT_EQ(codeOf([&](auto c) { return cache->uploadFile(L"A.cwlt", local.c_str(), nullptr, c); }), 0u);
    for (size_t i = before; i < drive.requests().size(); ++i)
        EXPECT_EQ(drive.requests()[i].headerCount("If-Match"), 0u);
    EXPECT_EQ(drive.file(a)->content, "new wallet");
    const std::string current = drive.file(a)->etag;
    // The quotes belong to the etag. The version differs from the file's current one, so the
    // update ends with 7, the content stays as it was and the cached list is marked stale.
    EXPECT_EQ(codeOf([&](auto c) { return cache->uploadFile(L"A.cwlt", local.c_str(), L"\"stale\"", c); }), 7u);
    EXPECT_EQ(drive.file(a)->etag, current);
    EXPECT_TRUE(cache->fileCache()->isStale());
    before = drive.requests().size();
    EXPECT_EQ(codeOf([&](auto c) { return cache->getVersion(L"A.cwlt", c); }), 0u);
    // The one listing both refreshes the cache and brings the version, so getVersion needs no
    // request for the file itself.
    EXPECT_EQ(driveLines(before), std::vector<std::string>{"GET /drive/v2/files"}) << "the next request lists again";

    // Delete moves the file to the trash, then tells the observers.
    TCRefPtr<Recorder> removal = new Recorder;
    // A second observer, tied to the removal's recorder, so that it counts this change alone; the
    // first saw the upload as well.
    TCRefPtr<ChangeRecorder> deletion = new ChangeRecorder(removal.get());
    cache->addObserver(deletion);
    ASSERT_TRUE(cache->deleteFile(L"A.cwlt", removal));
    ASSERT_TRUE(runEventsUntil([&] { return removal->calls > 0; }));
    EXPECT_EQ(removal->last->code, 0u);
    EXPECT_TRUE(drive.file(a)->trashed);
    // An empty id is the file list's answer for a name it no longer knows.
    EXPECT_EQ(cache->fileCache()->getFileId(L"A.cwlt"), L"");
    ASSERT_EQ(deletion->seen.size(), 1u);
    EXPECT_EQ(deletion->seen[0]->removedFiles, Names{L"A.cwlt"});
    EXPECT_TRUE(deletion->requestHadCompleted);
}

TEST_F(GDriveCacheTest, BlockingFunctionsOnAWorkerThread)
{
    const std::string folder = folderWithProperty("Kestrin-Tandrel", "true");
    const std::string a = drive.addFile("A.cwlt", folder, "application/octet-stream", "wallet");
    const std::wstring local = file("up.cwlt", "uploaded");
    const std::wstring target = scratch.file("down.cwlt");
    int32_t download = 99, failed = 99, upload = 99, existence = 99, failedExistence = 99, noStart = 99;
    // The version starts out non-empty and the flag starts true, so that clearing the one and
    // leaving the other alone can both be seen.
    std::wstring version, failedVersion = L"held";
    bool exists = false, untouched = true;
    std::thread worker([&] {
        download = Sync::BlockingCloudFiles(cache).download(L"A.cwlt", target.c_str(), version);
        failed = Sync::BlockingCloudFiles(cache).download(L"none.cwlt", target.c_str(), failedVersion);
        upload = Sync::BlockingCloudFiles(cache).upload(local.c_str(), L"B.cwlt", nullptr);
        existence = Sync::BlockingCloudFiles(cache).doesFileExist(L"B.cwlt", exists);
        // B.cwlt is known from the upload, so without this the check would succeed from memory and
        // never meet the failing listing.
        cache->invalidate();
        drive.failNext("GET /drive/v2/files", resttesting::jsonReply(500, "Failed", "{}"));
        failedExistence = Sync::BlockingCloudFiles(cache).doesFileExist(L"B.cwlt", untouched);
        // A null local path stops the upload before it starts. The blocking call reports this as 3
        // and does not wait for a completion that would never come.
        noStart = Sync::BlockingCloudFiles(cache).upload(nullptr, L"C.cwlt", nullptr);
    });
    worker.join();
    EXPECT_EQ(download, 0);
    EXPECT_EQ(version, wide(drive.file(a)->etag));
    EXPECT_EQ(failed, 4);
    EXPECT_EQ(failedVersion, L"") << "emptied after a failure";
    EXPECT_EQ(upload, 0);
    EXPECT_EQ(existence, 0);
    EXPECT_TRUE(exists);
    EXPECT_EQ(failedExistence, 3);
    EXPECT_TRUE(untouched) << "written only on 0";
    EXPECT_EQ(noStart, 3) << "an operation that cannot start";
}

// The blocking connect treats an empty token as the asynchronous one does: the single token
// request must carry the stored token.
TEST_F(GDriveCacheTest, AccessibilityWithAnEmptyTokenUsesTheCachesOwn)
{
    int32_t result = 99;
    std::thread worker([&] { result = Sync::BlockingCloudFiles(cache).connect(L""); });
    worker.join();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(oauth.tokenRequests().size(), 1u);
    EXPECT_NE(oauth.tokenRequests()[0].body.find("refresh_token=stored-refresh"), std::string::npos);
}

TEST(GDriveCacheRegistry, OneCachePerPermissionId)
{
    Sync::CloudCacheRegistry<GDriveCache>& registry = Sync::GoogleDriveService::registry();
    EXPECT_EQ(registry.find(L"unknown"), nullptr);
    EXPECT_EQ(registry.find(L"unknown"), nullptr) << "a look-up creates nothing";
    const TCRefPtr<GDriveCache> first = registry.findOrCreate(L"perm-1", L"token-1");
    // The permission id alone picks the cache. The second call returns the first cache and ignores
    // token-2, so an account in use keeps its token.
    EXPECT_EQ(registry.findOrCreate(L"perm-1", L"token-2"), first);
    EXPECT_EQ(first->refreshToken(), L"token-1");
    EXPECT_EQ(registry.find(L"perm-1"), first);
}

} // namespace
