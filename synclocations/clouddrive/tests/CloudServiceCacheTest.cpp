#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/FolderTarget.h"
#include "sync/SyncDeviceId.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/gdrive/GDriveCache.h"
#include "synclocations/gdrive/app/GDriveTarget.h"
#include "synclocations/gdrive/app/GoogleDriveRow.h"
#include "synclocations/onedrive/app/OneDriveRow.h"
#include "synclocations/onedrive/app/OneDriveTarget.h"

#include <gtest/gtest.h>

#include <thread>

using namespace clouddrivetesting;
using kestrintesting::runEventsUntil;

namespace {

const PrivateHome g_cacheHome;

using CacheError = CloudServiceCache::Error;

// What one request answered, and that it answered once, later, on this thread.
template <class Value>
struct Answer {
    int calls = 0;
    bool afterStarter = false;
    bool starterReturned = false;
    std::thread::id thread;
    uint32_t result = 99;
    CacheError error;
    Value value{};

    CloudServiceCache::ValueCompletion<Value> completion()
    {
        return [this](uint32_t r, const CacheError& e, const Value& v) {
            ++calls;
            afterStarter = starterReturned;
            thread = std::this_thread::get_id();
            result = r;
            error = e;
            value = v;
        };
    }
    CloudServiceCache::Completion plain()
    {
        return [this](uint32_t r, const CacheError& e) { completion()(r, e, Value()); };
    }
    // Turns the loop until the answer came, then a little more to see that it came once.
    void wait()
    {
        EXPECT_TRUE(runEventsUntil([this] { return calls > 0; }));
        kestrintesting::runEventsFor(20);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(afterStarter) << "never inside the call";
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    // Marks the call as returned; every answer must come after this.
    Answer& started()
    {
        starterReturned = true;
        return *this;
    }
    QString errorText() const { return error ? error->localizedDescription() : QString(); }
};

// Each drive's row makes the windows' cache of its own service and names the service as its
// targets do; the other kinds have no row.
TEST(CloudServiceCache, EachDrivesRowMakesItsCacheAndNamesItsService)
{
    kestrintesting::ensureQtApplication();
    const auto googleDrive = std::make_shared<GDriveTarget>("p", "t", "n");
    const auto oneDrive = std::make_shared<OneDriveTarget>("u", "t", "n");
    for (const Sync::SyncLocationKind kind : {Sync::kLocationFolder, Sync::kLocationDropbox, Sync::kLocationICloud})
        EXPECT_FALSE(cloudDriveOfKind(kind)) << kind;
    const std::shared_ptr<CloudServiceCache> cache = cloudDriveOfKind(googleDrive->kind())->makeCache({}, googleDrive);
    EXPECT_TRUE(std::dynamic_pointer_cast<GDriveCacheWrapper>(cache));
    EXPECT_EQ(cache->cloudTarget(), googleDrive);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<OneDriveCacheWrapper>(cloudDriveOfKind(oneDrive->kind())->makeCache({}, oneDrive)));

    EXPECT_EQ(cloudDriveOfKind(googleDrive->kind())->serviceName(), "Google Drive");
    EXPECT_EQ(cloudDriveOfKind(oneDrive->kind())->serviceName(), "OneDrive");
    EXPECT_EQ(googleDrive->serviceName(), "Google Drive");
    EXPECT_EQ(oneDrive->serviceName(), "OneDrive");
    EXPECT_EQ(FolderTarget().serviceName(), "Folder");
}

TEST(CloudServiceCache, EveryRequestOfThePlainCacheAnswersNotImplementedLater)
{
    kestrintesting::ensureQtApplication();
    const auto cache = std::make_shared<CloudServiceCache>();
    Answer<QString> download, upload;
    Answer<bool> exists, authorized;
    Answer<QStringList> list;
    Answer<std::shared_ptr<CloudTarget>> login;
    cache->downloadWalletWithName("Home.cwlt", "/nowhere", download.completion());
    cache->uploadWalletWithName("Home.cwlt", "/nowhere", QString(), upload.completion());
    cache->doesWalletExistWithName("Home.cwlt", exists.completion());
    cache->isCloudAccountAuthorized(nullptr, authorized.plain());
    cache->getCloudWalletList(nullptr, list.completion());
    cache->verifyLoginWithController(nullptr, login.completion());
    for (auto* answer : {&download, &upload})
        answer->started();
    exists.started();
    authorized.started();
    list.started();
    login.started();
    for (auto* answer : {&download, &upload}) {
        answer->wait();
        EXPECT_EQ(answer->result, 8u);
        EXPECT_FALSE(answer->error);
        EXPECT_TRUE(answer->value.isNull());
    }
    for (auto* answer : {&exists, &authorized}) {
        answer->wait();
        EXPECT_EQ(answer->result, 8u);
        EXPECT_FALSE(answer->error);
    }
    list.wait();
    EXPECT_EQ(list.result, 8u);
    login.wait();
    EXPECT_EQ(login.result, 8u);
    EXPECT_FALSE(login.value);
    EXPECT_TRUE(cache->generateTempDownloadPath().isEmpty());
}

struct CachedService {
    const char* name;
    std::unique_ptr<FakeCloudDrive> (*make)();
};

class CloudServiceCacheWrappers : public ::testing::TestWithParam<CachedService> {
protected:
    void SetUp() override
    {
        Sync::setSyncDeviceId(0);
        Sync::CloudWalletView::setNewContainerIterationsForTesting(1000);
        fake = GetParam().make();
    }

    // Wallets Home and Work synced into the account, in that order.
    void putTwoWallets()
    {
        const auto target = fake->makeTarget("stored-token");
        for (const char* name : {"Home", "Work"}) {
            Computer computer{scratch.file((std::string(name) + ".wlt").c_str()), L"Drive"};
            {
                synctesting::TestWallet wallet(computer.walletPath);
            }
            ScriptedPrompter prompter;
            prompter.preload(computer.walletPath.substr(computer.walletPath.rfind(L'/') + 1, 4).c_str(), L"secret");
            const RunOutcome outcome = syncAs(computer, *target->syncLocation(), &prompter);
            ASSERT_EQ(outcome.state, 0u) << outcome.text();
        }
    }

    std::shared_ptr<CloudServiceCache> wrapperFor(const QString& token)
    {
        target = fake->makeTarget(token);
        return cloudDriveOfKind(target->kind())->makeCache(fake->windowCaches(), target);
    }

    ScratchFolder scratch;
    std::unique_ptr<FakeCloudDrive> fake;
    std::shared_ptr<CloudDriveTarget> target;
};

INSTANTIATE_TEST_SUITE_P(CloudServiceCache, CloudServiceCacheWrappers,
                         ::testing::Values(CachedService{"OneDrive", &makeFakeOneDrive},
                                           CachedService{"GoogleDrive", &makeFakeGoogleDrive}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CloudServiceCacheWrappers, ASignInThroughTheBrowserMakesTheWrappersTarget)
{
    const auto wrapper = wrapperFor("");
    Answer<std::shared_ptr<CloudTarget>> login;
    wrapper->verifyLoginWithController(nullptr, login.completion());
    login.started().wait();
    ASSERT_EQ(login.result, 0u) << login.errorText().toStdString();
    const auto signedIn = std::dynamic_pointer_cast<CloudDriveTarget>(login.value);
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->className(), target->className());
    EXPECT_EQ(signedIn->accountId().toStdString(), fake->accountIdOfSignIn());
    EXPECT_FALSE(signedIn->refreshToken().isEmpty());
    EXPECT_EQ(signedIn->name(), "Fake User");
    EXPECT_EQ(signedIn->email(), "fake@example.com");
    EXPECT_EQ(wrapper->cloudTarget(), login.value);
}

TEST_P(CloudServiceCacheWrappers, WalletListAuthorizationAndRequestsThatCannotStart)
{
    putTwoWallets();
    const auto wrapper = wrapperFor("good-token");
    Answer<QStringList> list;
    wrapper->getCloudWalletList(nullptr, list.completion());
    list.started().wait();
    EXPECT_EQ(list.result, 0u);
    EXPECT_EQ(list.value, (QStringList{"Home.cwlt", "Work.cwlt"}));

    Answer<bool> authorized;
    wrapper->isCloudAccountAuthorized(nullptr, authorized.plain());
    authorized.started().wait();
    EXPECT_EQ(authorized.result, 0u) << "the current target's token";
    fake->revokeNextRefresh();
    Answer<bool> revoked;
    wrapper->isCloudAccountAuthorized(nullptr, revoked.plain());
    revoked.started().wait();
    EXPECT_EQ(revoked.result, 2u);
    ASSERT_TRUE(revoked.error);
    EXPECT_EQ(revoked.error->domain(), "CloudCacheErrorDomain");
    EXPECT_EQ(revoked.errorText(), GetParam().name == std::string("OneDrive")
                                       ? "The OneDrive account is not authorized. You must log in again."
                                       : "The Google account is not authorized. You must log in again.");

    fake->refuseToStartRequests();
    const auto refusing = wrapperFor("good-token");
    Answer<QString> download;
    refusing->downloadWalletWithName("Home.cwlt", QString::fromStdWString(scratch.file("x.cwlt")),
                                     download.completion());
    download.started().wait();
    EXPECT_EQ(download.result, 3u);
    EXPECT_EQ(download.errorText(), "Exception Occurred.");
    Answer<std::shared_ptr<CloudTarget>> login;
    refusing->verifyLoginWithController(nullptr, login.completion());
    login.started().wait();
    EXPECT_EQ(login.result, 6u);
    EXPECT_EQ(login.errorText(), "Internal error during Login.");
}

// A build configured without Google's client id: the sign-in's message names what it lacks, not
// only "incomplete".
TEST(CloudServiceCacheGoogleDrive, ASignInOfABuildWithoutAClientIdNamesTheMissingSetting)
{
    kestrintesting::ensureQtApplication();
    const auto wrapper = std::make_shared<GDriveCacheWrapper>(Sync::CloudDriveCacheMakers{});
    wrapper->setCoreCacheForTesting(
        new Sync::GDriveCache(GetPlatform(), L"", {}, {}, Sync::GoogleClientRegistration{}));
    Answer<std::shared_ptr<CloudTarget>> login;
    wrapper->verifyLoginWithController(nullptr, login.completion());
    login.started().wait();
    EXPECT_EQ(login.result, 5u);
    EXPECT_TRUE(login.errorText().startsWith("Login information was incomplete. ")) << login.errorText().toStdString();
    EXPECT_TRUE(login.errorText().contains("cannot sign in to Google Drive")) << login.errorText().toStdString();
    EXPECT_TRUE(login.errorText().contains("KESTRIN_GOOGLE_CLIENT_ID")) << login.errorText().toStdString();
}

TEST(CloudServiceCacheOneDrive, ANotImplementedAnswer)
{
    const auto fake = makeFakeOneDrive();
    const auto target = fake->makeTarget("stored-token");
    const auto wrapper = cloudDriveOfKind(target->kind())->makeCache(fake->windowCaches(), target);

    fake->failNextListing(501);
    Answer<bool> exists;
    wrapper->doesWalletExistWithName("Home.cwlt", exists.completion());
    exists.started().wait();
    EXPECT_EQ(exists.result, 8u);
    EXPECT_EQ(exists.errorText(), "Not Implemented.");
}

} // namespace
