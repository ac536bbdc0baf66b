/*
 * Runs the blocking cloud-file calls against local fake servers, with the same test bodies for
 * each drive. A case builds one fake service, puts a wallet on its server where the test needs
 * one, and makes its calls on a separate thread. Result codes, versions and stored content are
 * compared only after that thread has been joined. The caches are created inside the worker, while
 * the servers belong to the fixture and outlive it.
 */
#include "synclocations/cloudcache/BlockingCloudFiles.h"

#include "base/PlatformFactory.h"
#include "base/testing/ScratchFolder.h"
#include "rest/testing/FakeDriveServer.h"
#include "rest/testing/FakeGraphServer.h"
#include "rest/testing/FakeOAuthServer.h"
#include "synclocations/cloudcache/testing/CloudCacheFixture.h"
#include "synclocations/gdrive/GDriveCache.h"
#include "synclocations/onedrive/OneDriveCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using cpplib::TCRefPtr;
using Names = std::vector<std::wstring>;

// One service's fake servers and a cache over them, seen only through the seam; the content of
// the one wallet file the servers hold.
class FakeService {
public:
    // The fixture deletes the fake through this base, so the destructor has to be virtual for the
    // servers in the derived class to be torn down.
    virtual ~FakeService() = default;
    // Each call builds a new cache over the same servers, so two calls in one test act as two
    // computers sharing an account.
    virtual TCRefPtr<Sync::CloudFileService> service() = 0;
    virtual void addWallet(const std::string& name, const std::string& content) = 0;
    virtual std::string walletContent() const = 0;
};

// The wallet goes straight under "approot", so unlike the Google Drive fake there is no folder to
// set up first.
class FakeOneDrive : public FakeService {
public:
    TCRefPtr<Sync::CloudFileService> service() override
    {
        cpprestlib::OneDriveEndpoints endpoints;
        endpoints.login = m_identity.base();
        endpoints.graph = m_graph.base();
        return new Sync::OneDriveCache(GetPlatform(), L"stored-refresh", endpoints);
    }
    void addWallet(const std::string& name, const std::string& content) override
    {
        m_graph.addItem("approot", name, content);
    }
    // Reads the first item the server holds, so it needs an earlier addWallet() and a test that
    // adds just one file.
    std::string walletContent() const override { return m_graph.items().at(0).content; }

private:
    resttesting::FakeOAuthServer m_identity{"/common/oauth2/v2.0/token"};
    resttesting::FakeGraphServer m_graph;
};

class FakeGoogleDrive : public FakeService {
public:
    FakeGoogleDrive()
    {
        // The folder has to exist and carry its property before addWallet(), which uses its id as
        // the parent.
        m_folder = m_drive.addFile("Kestrin-Tandrel", "", "application/vnd.google-apps.folder");
        m_drive.setProperty(m_folder, "KestrinSyncFolder", "true");
    }
    TCRefPtr<Sync::CloudFileService> service() override
    {
        cpprestlib::GoogleDriveEndpoints endpoints;
        endpoints.api = m_drive.base();
        endpoints.token = m_oauth.base();
        endpoints.authorization = m_oauth.base();
        return new Sync::GDriveCache(GetPlatform(), L"stored-refresh", endpoints, {},
                                     {L"123456789012-test.apps.googleusercontent.com", L"GOCSPX-test"});
    }
    void addWallet(const std::string& name, const std::string& content) override
    {
        m_wallet = m_drive.addFile(name, m_folder, "application/octet-stream", content);
    }
    // Looks up the id kept by the last addWallet(), so that call must come first.
    std::string walletContent() const override { return m_drive.file(m_wallet)->content; }

private:
    resttesting::FakeOAuthServer m_oauth;
    resttesting::FakeDriveServer m_drive;
    std::string m_folder;
    std::string m_wallet;
};

struct ServiceCase {
    const char* name;
    std::function<std::unique_ptr<FakeService>()> make;
};

class BlockingCloudFilesTest : public ::testing::TestWithParam<ServiceCase> {
protected:
    // A new fake for each test, so files and versions left by one test cannot reach the next.
    void SetUp() override { fake = GetParam().make(); }

    std::wstring localFile(const char* name, const std::string& content)
    {
        const std::wstring path = scratch.file(name);
        // The stream is a temporary that closes at the end of this statement, so the content is
        // written out before the path is returned. Binary mode keeps the bytes unchanged on every
        // platform.
        std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
        return path;
    }

    // The blocking calls, as the sync thread makes them: on a thread of their own.
    static void onWorker(const std::function<void()>& calls) { std::thread(calls).join(); }

    // Declared first, so it is constructed before the fixture's other members and destroyed after
    // them.
    cloudcachetesting::QtFirst qtFirst;
    ScratchFolder scratch;
    std::unique_ptr<FakeService> fake;
};

TEST_P(BlockingCloudFilesTest, ListsDownloadsAndUploadsOnlyOverTheVersionItSaw)
{
    fake->addWallet("Home.cwlt", "first");
    const std::wstring downloaded = scratch.file("down.cwlt");
    const std::wstring mine = localFile("mine.cwlt", "mine");
    const std::wstring theirs = localFile("theirs.cwlt", "theirs");
    Names names;
    std::wstring listed, gotten, afterUpload;
    // 99 is none of the expected codes, so a call that never ran cannot pass as a success.
    uint32_t list = 99, version = 99, download = 99, upload = 99, stale = 99;
    onWorker([&] {
        Sync::BlockingCloudFiles files(fake->service());
        list = files.walletList(names);
        version = files.version(L"Home.cwlt", listed);
        download = files.download(L"Home.cwlt", downloaded.c_str(), gotten);
        // The version from the download is the guard here: it still matches the server, so "mine"
        // replaces "first" and the file gets a new version.
        upload = files.upload(mine.c_str(), L"Home.cwlt", gotten.c_str());
        files.version(L"Home.cwlt", afterUpload);
        // Another computer's upload still holds the version this one replaced.
        stale = Sync::BlockingCloudFiles(fake->service()).upload(theirs.c_str(), L"Home.cwlt", gotten.c_str());
    });
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(names, Names{L"Home.cwlt"});
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(download, 0u);
    EXPECT_FALSE(gotten.empty());
    EXPECT_EQ(gotten, listed) << "the download keeps the version it got";
    std::ifstream in(std::filesystem::path(downloaded), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first");
    EXPECT_EQ(upload, 0u);
    // The version has to change with the upload, or the second upload with the old one could not
    // be told from a current one.
    EXPECT_NE(afterUpload, gotten);
    EXPECT_EQ(stale, 7u) << "refused: the file changed since that version";
    // Shows both halves at once: the first upload landed, and the refused one left no trace of
    // "theirs".
    EXPECT_EQ(fake->walletContent(), "mine");
}

TEST_P(BlockingCloudFilesTest, AMissingFileIsAnAnswerNotAFailure)
{
    // Starts as true, so the false expected below proves that the call wrote its answer.
    bool exists = true;
    std::wstring version = L"untouched", downloadVersion = L"held";
    uint32_t existence = 99, missingVersion = 99, download = 99;
    onWorker([&] {
        Sync::BlockingCloudFiles files(fake->service());
        existence = files.doesFileExist(L"None.cwlt", exists);
        missingVersion = files.version(L"None.cwlt", version);
        download = files.download(L"None.cwlt", scratch.file("x").c_str(), downloadVersion);
    });
    // For the same missing name the existence question succeeds with 0 and answers false, while
    // version and download report 4.
    EXPECT_EQ(existence, 0u);
    EXPECT_FALSE(exists);
    EXPECT_EQ(missingVersion, 4u);
    EXPECT_EQ(version, L"untouched") << "written only on success";
    EXPECT_EQ(download, 4u);
    EXPECT_EQ(downloadVersion, L"") << "a failed download leaves no version to guard an upload";
}

// The last argument names each instance after its case. Google Test accepts only letters, digits
// and underscores there, hence "GoogleDrive" without a space.
INSTANTIATE_TEST_SUITE_P(Services, BlockingCloudFilesTest,
                         ::testing::Values(ServiceCase{"OneDrive", [] { return std::make_unique<FakeOneDrive>(); }},
                                           ServiceCase{"GoogleDrive",
                                                       [] { return std::make_unique<FakeGoogleDrive>(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
