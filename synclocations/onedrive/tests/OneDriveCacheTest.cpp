#include "synclocations/onedrive/OneDriveCache.h"

#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/testing/FakeGraphServer.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/FakeServerParts.h"
#include "synclocations/cloudcache/BlockingCloudFiles.h"
#include "synclocations/cloudcache/TempCopyPath.h"
#include "synclocations/cloudcache/testing/CloudCacheFixture.h"
#include "synclocations/onedrive/OneDriveService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using cpplib::TCRefPtr;
using kestrintesting::runEventsUntil;
using resttesting::FakeGraphServer;
using resttesting::FakeOAuthServer;
using Sync::OneDriveCache;
using Names = std::vector<std::wstring>;

using Recorder = cloudcachetesting::Recorder<OneDriveCache::ResultArgs>;
using ChangeRecorder = cloudcachetesting::ChangeRecorder<OneDriveCache::ResultArgs>;

class OneDriveCacheTest : public cloudcachetesting::CloudCacheFixture<OneDriveCache, OneDriveCache::ResultArgs> {
protected:
    void SetUp() override
    {
        graph.requireAccessToken();
        cpprestlib::OneDriveEndpoints endpoints;
        endpoints.graph = graph.base();
        endpoints.login = oauth.base();
        cache = new OneDriveCache(GetPlatform(), L"stored-refresh", endpoints, browser.opener());
    }

    std::vector<std::string> graphLines(size_t from = 0) const { return cloudcachetesting::requestLines(graph, from); }

    static constexpr const char* kList = "GET /v1.0/me/drive/special/approot/children";

    FakeOAuthServer oauth{"/common/oauth2/v2.0/token"};
    FakeGraphServer graph;
};

// The account of the fake Graph, as a log-in or connect delivers it.
void expectAccount(const Recorder& done, const wchar_t* refreshToken)
{
    auto* login = dynamic_cast<OneDriveCache::LoginResultArgs*>(done.last.get());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->code, 0u);
    EXPECT_EQ(login->refreshToken.text(), refreshToken);
    EXPECT_EQ(login->userId, L"u1");
    EXPECT_EQ(login->displayName, L"Fake User");
    EXPECT_EQ(login->userPrincipalName, L"fake@example.com");
}

TEST_F(OneDriveCacheTest, ConnectReadsTheAccountWithTheStoredToken)
{
    for (const wchar_t* token : {static_cast<const wchar_t*>(nullptr), L""}) {
        expectAccount(*run([&](auto c) { return cache->connect(token, c); }), L"stored-refresh");
    }
    const auto tokens = oauth.tokenRequests();
    ASSERT_EQ(tokens.size(), 2u) << "one refresh per connect";
    EXPECT_NE(tokens[0].body.find("refresh_token=stored-refresh"), std::string::npos) << tokens[0].body;
    EXPECT_EQ(graphLines(), (std::vector<std::string>{"GET /v1.0/me", "GET /v1.0/me"}));
}

TEST_F(OneDriveCacheTest, ARevokedTokenIsNotAuthorized)
{
    oauth.script(FakeOAuthServer::json(400, "Bad Request", R"({"error": "invalid_grant"})"));
    EXPECT_EQ(codeOf([&](auto c) { return cache->connect(L"revoked", c); }), 2u);
    EXPECT_EQ(cache->refreshToken(), L"revoked");
}

TEST_F(OneDriveCacheTest, LogInThroughTheBrowserAndItsFailures)
{
    oauth.script(FakeOAuthServer::tokens("access", "new-refresh", 3600));
    expectAccount(*logInThroughBrowser("c1"), L"new-refresh");
    EXPECT_EQ(cache->refreshToken(), L"new-refresh");
    ASSERT_EQ(oauth.tokenRequests().size(), 1u);
    EXPECT_EQ(oauth.tokenRequests()[0].body.rfind("code=c1&", 0), 0u) << oauth.tokenRequests()[0].body;
    EXPECT_EQ(graphLines(), std::vector<std::string>{"GET /v1.0/me"});

    expectFailedLogIns(oauth, [&] { graph.failNext("GET /v1.0/me", resttesting::jsonReply(500, "Failed", "{}")); });
    EXPECT_FALSE(cache->lastErrorText().empty());
}

TEST_F(OneDriveCacheTest, ASilentServiceEndsInAGeneralFailureAfterTheIdleTimeOut)
{
    // Long beside the slow answer's delay: on a busy machine that answer can come late.
    const cloudcachetesting::ShortIdleTimeout idle(std::chrono::seconds(3));
    graph.addItem("approot", "A.cwlt", "a");
    graph.delay(kList, std::chrono::milliseconds(100));
    uint32_t slow = 99, silent = 99;
    bool exists = false, untouched = true;
    std::thread worker([&] {
        slow = Sync::BlockingCloudFiles(cache).doesFileExist(L"A.cwlt", exists);
        cache->invalidate();
        graph.silence(kList);
        silent = Sync::BlockingCloudFiles(cache).doesFileExist(L"A.cwlt", untouched);
    });
    worker.join();
    EXPECT_EQ(slow, 0u) << "a slow answer within the idle time still counts";
    EXPECT_TRUE(exists);
    EXPECT_EQ(silent, 3u);
    EXPECT_TRUE(untouched);
    EXPECT_EQ(cache->lastErrorText(), L"The server stopped answering");
    EXPECT_EQ(graphLines(), (std::vector<std::string>{kList, kList}));
}

TEST_F(OneDriveCacheTest, TheWalletListComesFreshFromEveryPage)
{
    graph.addItem("approot", "A.cwlt", "a");
    graph.addItem("approot", "notes.txt", "n");
    graph.addItem("approot", "B.CWLT", "b");
    graph.addItem("root", "Elsewhere.cwlt", "e");
    graph.setPageSize(1);
    const TCRefPtr<Recorder> done = run([&](auto c) { return cache->getWalletList(c); });
    auto* list = dynamic_cast<OneDriveCache::GetWalletListArgs*>(done->last.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->names, (Names{L"A.cwlt", L"B.CWLT"}));
    const auto requests = graph.requests();
    ASSERT_GE(requests.size(), 3u) << "three pages";
    EXPECT_NE(requests[0].target.find("select=id,name,cTag"), std::string::npos) << requests[0].target;

    const size_t before = graph.requests().size();
    run([&](auto c) { return cache->getWalletList(c); });
    EXPECT_GT(graph.requests().size(), before) << "the list is always fetched again";
}

TEST_F(OneDriveCacheTest, TheFirstRequestListsAndAKnownAnswerStillComesLater)
{
    graph.addItem("approot", "A.cwlt", "a");
    EXPECT_EQ(codeOf([&](auto c) { return cache->downloadFile(L"missing.cwlt", scratch.file("x").c_str(), c); }), 4u);
    EXPECT_EQ(graphLines(), std::vector<std::string>{kList});
    // The list is fresh now: the answer is known inside the starter, and still comes after it.
    bool exists = true;
    const TCRefPtr<Recorder> done = run([&](auto c) { return cache->doesFileExist(L"other.cwlt", c); });
    auto* found = dynamic_cast<OneDriveCache::DoesExistArgs*>(done->last.get());
    ASSERT_TRUE(found);
    exists = found->exists;
    EXPECT_FALSE(exists);
    EXPECT_EQ(codeOf([&](auto c) { return cache->getVersion(L"other.cwlt", c); }), 4u);
    EXPECT_EQ(codeOf([&](auto c) { return cache->deleteFile(L"other.cwlt", c); }), 4u);
    EXPECT_EQ(graphLines().size(), 1u) << "no second listing, no delete";
}

TEST_F(OneDriveCacheTest, StatusesBecomeResultCodes)
{
    const std::vector<std::pair<int, uint32_t>> table = {{401, 2}, {404, 4}, {412, 7}, {501, 8}, {403, 3}, {500, 3}};
    for (const auto& [status, code] : table) {
        graph.failNext(kList, resttesting::jsonReply(status, "Failed", R"({"error": {"code": "x", "message": "m"}})"));
        EXPECT_EQ(codeOf([&](auto c) { return cache->doesFileExist(L"A.cwlt", c); }), code) << status;
        EXPECT_TRUE(cache->fileCache()->isStale()) << status;
    }
    EXPECT_FALSE(cache->lastErrorText().empty());
}

// Failed, or answered without its list: the wallets the cache knows stay known, not an empty folder.
TEST_F(OneDriveCacheTest, AListingWithoutItsListKeepsTheKnownWallets)
{
    graph.addItem("approot", "A.cwlt", "a");
    run([&](auto c) { return cache->getWalletList(c); });
    for (const char* body : {R"({"@odata.context": "x"})", R"({"value": {"name": "A.cwlt"}})"}) {
        SCOPED_TRACE(body);
        cache->invalidate();
        graph.failNext(kList, resttesting::jsonReply(200, "OK", body));
        EXPECT_EQ(codeOf([&](auto c) { return cache->doesFileExist(L"A.cwlt", c); }), 3u);
        EXPECT_TRUE(cache->fileCache()->isStale());
        // The cached names are read without a call to the service.
        const size_t before = graph.requests().size();
        Names known;
        EXPECT_TRUE(cache->getCachedWalletList(known));
        EXPECT_EQ(known, Names{L"A.cwlt"});
        EXPECT_EQ(graph.requests().size(), before);
    }
}

TEST_F(OneDriveCacheTest, UploadsEnterNewFilesAndUpdatesKeepTheirPrecondition)
{
    const std::wstring local = file("local.cwlt", "first");
    TCRefPtr<Recorder> upload = new Recorder;
    TCRefPtr<ChangeRecorder> observer = new ChangeRecorder(upload.get());
    cache->addObserver(observer);
    ASSERT_TRUE(cache->uploadFile(L"New.cwlt", local.c_str(), L"ignored", upload));
    upload->starterReturned = true;
    ASSERT_TRUE(runEventsUntil([&] { return upload->calls > 0; }));
    auto* stored = dynamic_cast<OneDriveCache::UploadArgs*>(upload->last.get());
    ASSERT_TRUE(stored);
    const std::vector<FakeGraphServer::Item> items = graph.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].content, "first");
    EXPECT_EQ(stored->version, std::wstring(items[0].cTag.begin(), items[0].cTag.end()));
    EXPECT_EQ(cache->fileCache()->getFileId(L"New.cwlt"), std::wstring(items[0].id.begin(), items[0].id.end()));
    ASSERT_FALSE(observer->seen.empty());
    EXPECT_EQ(observer->seen.back()->addedFiles, Names{L"New.cwlt"});
    EXPECT_TRUE(observer->requestHadCompleted) << "observers hear after the completion";

    // Without an expected version: no precondition.
    const size_t before = graph.requests().size();
    EXPECT_EQ(codeOf([&](auto c) { return cache->uploadFile(L"New.cwlt", local.c_str(), L"", c); }), 0u);
    for (size_t i = before; i < graph.requests().size(); ++i)
        EXPECT_EQ(graph.requests()[i].headerCount("If-Match"), 0u);
    // A stale expected version is a conflict, and the next request lists again.
    EXPECT_EQ(codeOf([&](auto c) { return cache->uploadFile(L"New.cwlt", local.c_str(), L"old-tag", c); }), 7u);
    EXPECT_TRUE(cache->fileCache()->isStale());
    const size_t afterConflict = graph.requests().size();
    EXPECT_EQ(codeOf([&](auto c) { return cache->getVersion(L"New.cwlt", c); }), 0u);
    EXPECT_EQ(graphLines(afterConflict), std::vector<std::string>{kList});
}

TEST_F(OneDriveCacheTest, DeleteRemovesTheFileThenTellsTheObservers)
{
    graph.addItem("approot", "A.cwlt", "a");
    TCRefPtr<Recorder> removal = new Recorder;
    TCRefPtr<ChangeRecorder> observer = new ChangeRecorder(removal.get());
    run([&](auto c) { return cache->getWalletList(c); });
    cache->addObserver(observer);
    ASSERT_TRUE(cache->deleteFile(L"A.cwlt", removal));
    ASSERT_TRUE(runEventsUntil([&] { return removal->calls > 0; }));
    EXPECT_EQ(removal->last->code, 0u);
    EXPECT_TRUE(graph.items().empty());
    ASSERT_EQ(observer->seen.size(), 1u);
    EXPECT_EQ(observer->seen[0]->removedFiles, Names{L"A.cwlt"});
    EXPECT_TRUE(observer->requestHadCompleted);
}

// The blocking forms, as the sync thread calls them.
TEST_F(OneDriveCacheTest, BlockingOperationsOnAWorkerThread)
{
    graph.addItem("approot", "A.cwlt", "wallet");
    const std::wstring local = file("up.cwlt", "uploaded");
    const std::wstring target = scratch.file("down.cwlt");
    uint32_t download = 99, missing = 99, upload = 99, existence = 99, failedExistence = 99;
    std::wstring version = L"old", missingVersion = L"held";
    bool exists = false, untouched = true;
    std::thread worker([&] {
        download = Sync::BlockingCloudFiles(cache).download(L"A.cwlt", target.c_str(), version);
        missing = Sync::BlockingCloudFiles(cache).download(L"none.cwlt", target.c_str(), missingVersion);
        upload = Sync::BlockingCloudFiles(cache).upload(local.c_str(), L"B.cwlt", nullptr);
        existence = Sync::BlockingCloudFiles(cache).doesFileExist(L"B.cwlt", exists);
        cache->invalidate();
        graph.failNext(kList, resttesting::jsonReply(500, "Failed", "{}"));
        failedExistence = Sync::BlockingCloudFiles(cache).doesFileExist(L"B.cwlt", untouched);
    });
    worker.join();
    EXPECT_EQ(download, 0u);
    const std::string cTag = graph.items().at(0).cTag;
    EXPECT_EQ(version, std::wstring(cTag.begin(), cTag.end()));
    EXPECT_EQ(missing, 4u);
    EXPECT_EQ(missingVersion, L"") << "no version unless 0";
    EXPECT_EQ(upload, 0u);
    EXPECT_EQ(existence, 0u);
    EXPECT_TRUE(exists);
    EXPECT_EQ(failedExistence, 3u);
    EXPECT_TRUE(untouched) << "written only on 0";
    std::ifstream in(std::filesystem::path(target), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "wallet");
}

TEST_F(OneDriveCacheTest, AccessibilityWithARevokedTokenIsNotAuthorized)
{
    oauth.script(FakeOAuthServer::json(400, "Bad Request", R"({"error": "invalid_grant"})"));
    uint32_t revoked = 99, good = 99;
    std::thread worker([&] {
        revoked = Sync::BlockingCloudFiles(cache).connect(L"revoked");
        good = Sync::BlockingCloudFiles(cache).connect(nullptr);
    });
    worker.join();
    EXPECT_EQ(revoked, 2u);
    EXPECT_EQ(good, 0u);
}

TEST(OneDriveCacheRegistry, OneCachePerAccount)
{
    Sync::CloudCacheRegistry<OneDriveCache>& registry = Sync::OneDriveService::registry();
    EXPECT_EQ(registry.find(L"unknown-account"), nullptr);
    EXPECT_EQ(registry.find(L"unknown-account"), nullptr) << "a look-up adds nothing";
    const TCRefPtr<OneDriveCache> first = registry.findOrCreate(L"user-1", L"token-1");
    const TCRefPtr<OneDriveCache> second = registry.findOrCreate(L"user-1", L"token-2");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refreshToken(), L"token-1");
    EXPECT_EQ(registry.find(L"user-1"), first);
    EXPECT_NE(registry.findOrCreate(L"user-2", L"token-1"), first);
}

TEST(OneDriveCacheTempCopy, FreshPathsInThePrivateSyncFolder)
{
    kestrintesting::ensureQtApplication();
    const std::wstring first = Sync::makeTempCopyPath();
    const std::wstring second = Sync::makeTempCopyPath();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    for (const std::wstring& path : {first, second}) {
        const std::filesystem::path p(path);
        EXPECT_EQ(p.extension(), ".cwlt");
        EXPECT_EQ(p.filename().string().rfind("CWLTCopy", 0), 0u) << p;
        EXPECT_FALSE(std::filesystem::exists(p));
        EXPECT_EQ(std::filesystem::status(p.parent_path()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        EXPECT_NE(p.parent_path(), std::filesystem::temp_directory_path());
    }
}

} // namespace
