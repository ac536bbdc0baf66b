/*
 * Checks the caches through which the windows reach a cloud account: which cache class is made for
 * a kind, a number or a stored class name, and how each request answers. Requests run on the Qt
 * event loop against a fake drive, and an Answer records the result, the error, the value and when
 * and where the completion ran. A request is started first, then marked with started(), and then
 * wait() turns the loop. The parameterised tests run the same steps for OneDrive and Google Drive,
 * with wallets put into the fake account by a real sync.
 */
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/locations/FolderTarget.h"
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
#include <type_traits>

using namespace clouddrivetesting;
using kestrintesting::runEventsUntil;

namespace {

// Constructed before main runs, so it is in place before the first test and stays until the
// program ends.
const PrivateHome g_cacheHome;

using CacheError = CloudServiceCache::Error;

// What one request answered, and that it answered once, later, on this thread.
template <class Value>
struct Answer {
    // Counted rather than flagged, so that a completion called twice is noticed.
    int calls = 0;
    // Holds what starterReturned was at the moment of the answer, so marking the call as returned
    // later cannot hide an answer that came inside it.
    bool afterStarter = false;
    bool starterReturned = false;
    std::thread::id thread;
    // A start value that none of the tests expects, so a request that never answered cannot pass
    // for a success with 0.
    uint32_t result = 99;
    CacheError error;
    Value value{};

    // The completion captures this object by pointer, so an Answer has to stay where it is and
    // outlive its request.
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
        // Adapts requests whose completion carries no value by passing a default one on. The value
        // member then says nothing about the answer, and tests using this check the result and the
        // error.
        return [this](uint32_t r, const CacheError& e) { completion()(r, e, Value()); };
    }
    // Turns the loop until the answer came, then a little more to see that it came once.
    void wait()
    {
        // A failed expectation does not stop the function, so a request that never answers still
        // reports the later checks too.
        EXPECT_TRUE(runEventsUntil([this] { return calls > 0; }));
        kestrintesting::runEventsFor(20);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(afterStarter) << "never inside the call";
        // The thread id starts out as that of no thread, so this also fails when no answer came.
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    // Marks the call as returned; every answer must come after this.
    Answer& started()
    {
        // Returning the object lets a test write started().wait() right after the request. Nothing
        // may turn the event loop between the request and this call, or a proper later answer
        // would look like one given too early.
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
    // The empty first argument leaves out the fake's cache makers, as nothing is requested here.
    // The comparison below is of pointers: the cache holds the very target it was given, not a
    // copy.
    const std::shared_ptr<CloudServiceCache> cache = cloudDriveOfKind(googleDrive->kind())->makeCache({}, googleDrive);
    EXPECT_TRUE(std::dynamic_pointer_cast<GDriveCacheWrapper>(cache));
    EXPECT_EQ(cache->cloudTarget(), googleDrive);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<OneDriveCacheWrapper>(cloudDriveOfKind(oneDrive->kind())->makeCache({}, oneDrive)));

    EXPECT_EQ(cloudDriveOfKind(googleDrive->kind())->serviceName(), "Google Drive");
    EXPECT_EQ(cloudDriveOfKind(oneDrive->kind())->serviceName(), "OneDrive");
    EXPECT_EQ(googleDrive->serviceName(), "Google Drive");
    EXPECT_EQ(oneDrive->serviceName(), "OneDrive");
    // A folder has no row among the drives, yet its target still has a service name.
    EXPECT_EQ(FolderTarget().serviceName(), "Folder");
}

TEST(CloudServiceCache, ByNumberedKindOnlyTheTwoDrivesHaveACache)
{
    kestrintesting::ensureQtApplication();
    const auto target = std::make_shared<GDriveTarget>("p", "t", "n");
    // 0 iCloud Drive and 1 Dropbox have caches of their own; 4 is no kind.
    for (const uint32_t kind : {0u, 1u, 4u, 0xffffffffu})
        EXPECT_FALSE(CloudServiceCache::createCloudServiceCache({}, kind, target)) << kind;
    const auto google = CloudServiceCache::createCloudServiceCache({}, 2, target);
    EXPECT_TRUE(std::dynamic_pointer_cast<GDriveCacheWrapper>(google));
    EXPECT_EQ(google->cloudTarget(), target);
    // The number alone picks the class: 3 makes a OneDrive cache even though the target passed in
    // is a Google Drive one.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<OneDriveCacheWrapper>(CloudServiceCache::createCloudServiceCache({}, 3, target)));
}

// By the class name a stored set-up keeps: only the two drives' classes, matched exactly, have a
// cache; every class has the service name its targets give.
TEST(CloudServiceCache, ByTargetClassOnlyTheTwoDrivesHaveACacheAndEachClassItsServiceName)
{
    kestrintesting::ensureQtApplication();
    const auto target = std::make_shared<GDriveTarget>("p", "t", "n");
    const auto google = CloudServiceCache::createCloudServiceCacheWithTargetClass({}, target->className(), target);
    EXPECT_TRUE(std::dynamic_pointer_cast<GDriveCacheWrapper>(google));
    EXPECT_EQ(google->cloudTarget(), target);
    // Here too the class name decides, not the type of the target that comes with it.
    EXPECT_TRUE(std::dynamic_pointer_cast<OneDriveCacheWrapper>(
        CloudServiceCache::createCloudServiceCacheWithTargetClass({}, "OneDriveTarget", target)));
    // The list includes near misses: "gdrivetarget" differs in case and "GDriveTargetX" has one
    // more letter, so neither a case-insensitive nor a prefix comparison would pass.
    for (const char* other :
         {"DropboxTarget", "iCloudTarget", "FolderTarget", "CloudTarget", "gdrivetarget", "GDriveTargetX", ""})
        EXPECT_FALSE(CloudServiceCache::createCloudServiceCacheWithTargetClass({}, other, target)) << other;

    // "GDriveTarget" has a name of its own, while the other names are the class name with "Target"
    // taken out. It is taken out wherever it stands and not just at the end: "TargetXTarget" gives
    // "X".
    const struct {
        const char* targetClass;
        const char* name;
    } names[] = {{"GDriveTarget", "Google Drive"}, {"OneDriveTarget", "OneDrive"},
                 {"DropboxTarget", "Dropbox"},     {"iCloudTarget", "iCloud"},
                 {"FolderTarget", "Folder"},       {"AndroidWirelessTarget", "AndroidWireless"},
                 {"TargetXTarget", "X"},           {"", ""}};
    for (const auto& [targetClass, name] : names)
        EXPECT_EQ(CloudServiceCache::serviceNameForClass(targetClass), name) << targetClass;
    const FolderTarget folder;
    // The name worked out from the class string has to agree with the one the object gives. The
    // casts bring both pointers to one type, which the braced list needs.
    for (const Target* made : {static_cast<const Target*>(target.get()), static_cast<const Target*>(&folder)})
        EXPECT_EQ(CloudServiceCache::serviceNameForClass(made->className()), made->serviceName());
}

TEST(CloudServiceCache, EveryRequestOfThePlainCacheAnswersNotImplementedLater)
{
    kestrintesting::ensureQtApplication();
    // The base class itself, without a drive behind it, so these are the answers a derived cache
    // gives for a request it does not override.
    const auto cache = std::make_shared<CloudServiceCache>();
    Answer<QString> download, upload, revision;
    Answer<bool> exists, authorized;
    Answer<QStringList> list;
    Answer<std::shared_ptr<CloudTarget>> login;
    // All seven requests are started before the loop turns. They are therefore pending together,
    // and each has to reach its own completion.
    cache->downloadWalletWithName("Home.cwlt", "/nowhere", download.completion());
    cache->uploadWalletWithName("Home.cwlt", "/nowhere", QString(), upload.completion());
    cache->getWalletRevisionWithName("Home.cwlt", revision.completion());
    cache->doesWalletExistWithName("Home.cwlt", exists.completion());
    cache->isCloudAccountAuthorized(nullptr, authorized.plain());
    cache->getCloudWalletList(nullptr, list.completion());
    cache->verifyLoginWithController(nullptr, login.completion());
    // Marking the answers after the last request is early enough, since the loop has not run since
    // the first one.
    for (auto* answer : {&download, &upload, &revision})
        answer->started();
    exists.started();
    authorized.started();
    list.started();
    login.started();
    for (auto* answer : {&download, &upload, &revision}) {
        answer->wait();
        // Result 8 stands for not implemented. The plain cache gives it without an error object,
        // unlike a drive whose service answers that way, which also supplies a text.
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

// One drive for the parameterised tests: the name becomes the suffix of the test's name, and make
// builds a new fake for each test.
struct CachedService {
    const char* name;
    std::unique_ptr<FakeCloudDrive> (*make)();
};

// Gives each test a fake account of its own. Tests fill the account with putTwoWallets() and then
// ask for a wrapper over it.
class CloudServiceCacheWrappers : public ::testing::TestWithParam<CachedService> {
protected:
    void SetUp() override
    {
        // The device id and the iteration count are settings outside the fixture, so they are set
        // again for each test. They have to be set before the first sync, which creates the cloud
        // containers.
        Sync::setSyncDeviceId(0);
        Sync::CloudWalletView::setNewContainerIterationsForTesting(1000);
        fake = GetParam().make();
    }

    // Wallets Home and Work synced into the account, in that order.
    void putTwoWallets()
    {
        // The syncs use a target of their own, so the member target stays unset until wrapperFor()
        // is called.
        const auto target = fake->makeTarget("stored-token");
        for (const char* name : {"Home", "Work"}) {
            Computer computer{scratch.file((std::string(name) + ".wlt").c_str()), L"Drive"};
            {
                // The inner scope destroys the test wallet, and with it the test's hold on the
                // file, before the sync opens the same path.
                synctesting::TestWallet wallet(computer.walletPath);
            }
            ScriptedPrompter prompter;
            // Takes the four characters after the last slash as the wallet's name: a path ending
            // in "/Home.wlt" gives "Home". A wallet whose name is not four letters long would need
            // another length here.
            prompter.preload(computer.walletPath.substr(computer.walletPath.rfind(L'/') + 1, 4).c_str(), L"secret");
            const RunOutcome outcome = syncAs(computer, *target->syncLocation(), &prompter);
            // A failed ASSERT leaves this helper but not the test that called it, which goes on
            // with an incomplete account.
            ASSERT_EQ(outcome.state, 0u) << outcome.text();
        }
    }

    std::shared_ptr<CloudServiceCache> wrapperFor(const QString& token)
    {
        // Replaces the fixture's target, so after a second call the member belongs to the newest
        // wrapper and no longer to the first.
        target = fake->makeTarget(token);
        return cloudDriveOfKind(target->kind())->makeCache(fake->windowCaches(), target);
    }

    ScratchFolder scratch;
    std::unique_ptr<FakeCloudDrive> fake;
    std::shared_ptr<CloudDriveTarget> target;
};

// The generator turns the name into the last part of the test's name, as in
// "CloudServiceCache/CloudServiceCacheWrappers.RevisionsTheCachedListAndDeletion/OneDrive".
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
    // The sign-in answers with the general target type, so the cast is needed to reach the account
    // and token of a drive.
    const auto signedIn = std::dynamic_pointer_cast<CloudDriveTarget>(login.value);
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->className(), target->className());
    EXPECT_EQ(signedIn->accountId().toStdString(), fake->accountIdOfSignIn());
    EXPECT_FALSE(signedIn->refreshToken().isEmpty());
    EXPECT_EQ(signedIn->name(), "Fake User");
    EXPECT_EQ(signedIn->email(), "fake@example.com");
    // The wrapper takes the signed-in target as its own. The fixture's target is still the one
    // from before the sign-in.
    EXPECT_EQ(wrapper->cloudTarget(), login.value);
}

// Calls the block with the wrapper as its own drive's class.
template <class Block>
void asDriveWrapper(const std::shared_ptr<CloudServiceCache>& cache, Block block)
{
    // The block is a generic lambda and is compiled once for each wrapper class, so it may use
    // just what both classes offer. An ASSERT that fails inside it ends the block, not the test
    // around it. A null cache matches neither cast and ends in the failure below.
    if (const auto google = std::dynamic_pointer_cast<GDriveCacheWrapper>(cache))
        block(*google);
    else if (const auto oneDrive = std::dynamic_pointer_cast<OneDriveCacheWrapper>(cache))
        block(*oneDrive);
    else
        ADD_FAILURE() << "no drive's wrapper";
}

// The two wrappers name their setters differently. The choice has to be made with if constexpr,
// because with a plain if the branch for the other class would not compile.
template <class Wrapper>
void handCoreCache(Wrapper& wrapper, cpplib::TCRefPtr<typename Wrapper::Cache> cache)
{
    if constexpr (std::is_same_v<Wrapper, GDriveCacheWrapper>)
        wrapper.setGdriveCache(std::move(cache));
    else
        wrapper.setOneDriveCache(std::move(cache));
}

TEST_P(CloudServiceCacheWrappers, RevisionsTheCachedListAndDeletion)
{
    putTwoWallets();
    asDriveWrapper(wrapperFor("good-token"), [this](auto& drive) {
        EXPECT_TRUE(drive.getCachedWalletList().isEmpty()) << "nothing listed yet";
        Answer<QString> download;
        drive.downloadWalletWithName("Home.cwlt", QString::fromStdWString(scratch.file("Home-copy.cwlt")),
                                     download.completion());
        // The download also lists the account, which is what fills the cached names checked
        // further down.
        download.started().wait();
        ASSERT_EQ(download.result, 0u) << download.errorText().toStdString();

        Answer<QString> revision;
        drive.getWalletRevisionWithName("Home.cwlt", revision.completion());
        revision.started().wait();
        EXPECT_EQ(revision.result, 0u);
        EXPECT_FALSE(revision.value.isEmpty());
        EXPECT_EQ(revision.value, download.value) << "the revision of the file just downloaded";

        // The names the requests listed, read without another request.
        const size_t before = fake->apiRequests().size();
        EXPECT_EQ(drive.getCachedWalletList(), (QStringList{"Home.cwlt", "Work.cwlt"}));
        // The unchanged request count shows that the names came from memory.
        EXPECT_EQ(fake->apiRequests().size(), before);

        // Another wrapper handed this one's core cache knows its names without asking the service.
        const auto other = std::static_pointer_cast<std::remove_reference_t<decltype(drive)>>(wrapperFor("other"));
        // The core cache is shared between both wrappers from here on. The token "other" is never
        // put to use, as the count of requests below stays the same.
        handCoreCache(*other, drive.coreCache());
        EXPECT_EQ(other->getCachedWalletList(), (QStringList{"Home.cwlt", "Work.cwlt"}));
        EXPECT_EQ(fake->apiRequests().size(), before);

        Answer<bool> deleted;
        drive.deleteFileWithName("Home.cwlt", deleted.plain());
        deleted.started().wait();
        EXPECT_EQ(deleted.result, 0u) << deleted.errorText().toStdString();
        // The deletion takes the name out of the cached list as well, so the list is right without
        // being fetched again.
        EXPECT_EQ(drive.getCachedWalletList(), QStringList{"Work.cwlt"});
        Answer<QString> gone;
        drive.getWalletRevisionWithName("Home.cwlt", gone.completion());
        gone.started().wait();
        // Result 4 means the wallet was not found. It comes with a text and a null revision, so a
        // missing file cannot be confused with one that has a revision.
        EXPECT_EQ(gone.result, 4u);
        EXPECT_EQ(gone.errorText(), "The cloud wallet was not found.");
        EXPECT_TRUE(gone.value.isNull());

        // A deletion without a completion runs all the same.
        drive.deleteFileWithName("Work.cwlt", nullptr);
        // There is no completion to wait for, so the test turns the loop until the last name has
        // left the cached list.
        EXPECT_TRUE(runEventsUntil([&drive] { return drive.getCachedWalletList().isEmpty(); }));
    });
}

TEST_P(CloudServiceCacheWrappers, WalletListAuthorizationAndRequestsThatCannotStart)
{
    putTwoWallets();
    const auto wrapper = wrapperFor("good-token");
    Answer<QStringList> list;
    // Passing null for the target makes the wrapper use the one it currently holds.
    wrapper->getCloudWalletList(nullptr, list.completion());
    list.started().wait();
    EXPECT_EQ(list.result, 0u);
    EXPECT_EQ(list.value, (QStringList{"Home.cwlt", "Work.cwlt"}));

    Answer<bool> authorized;
    wrapper->isCloudAccountAuthorized(nullptr, authorized.plain());
    authorized.started().wait();
    EXPECT_EQ(authorized.result, 0u) << "the current target's token";
    // The account was found authorized a moment ago. The next question still has to reach the
    // service, or the revocation would go unnoticed.
    fake->revokeNextRefresh();
    Answer<bool> revoked;
    wrapper->isCloudAccountAuthorized(nullptr, revoked.plain());
    revoked.started().wait();
    EXPECT_EQ(revoked.result, 2u);
    ASSERT_TRUE(revoked.error);
    EXPECT_EQ(revoked.error->domain(), "CloudCacheErrorDomain");
    // The parameter's name is a C string, so it is compared with a std::string; two bare pointers
    // would be compared by address.
    EXPECT_EQ(revoked.errorText(), GetParam().name == std::string("OneDrive")
                                       ? "The OneDrive account is not authorized. You must log in again."
                                       : "The Google account is not authorized. You must log in again.");

    // From here on the fake does not let a request start. The failure still arrives through the
    // completion and after the call has returned, with result 3 for a download and 6 for a
    // sign-in.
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
    // The wrapper is given a core cache built by hand, because that is where the client
    // registration goes in. A default registration has no client id, and the wrapper's reference
    // keeps the new object alive.
    wrapper->setGdriveCache(new Sync::GDriveCache(GetPlatform(), L"", {}, {}, Sync::GoogleClientRegistration{}));
    Answer<std::shared_ptr<CloudTarget>> login;
    wrapper->verifyLoginWithController(nullptr, login.completion());
    login.started().wait();
    EXPECT_EQ(login.result, 5u);
    // The general sentence comes first and the details follow. The checks look for parts of the
    // text, which leaves the rest of the wording free to change.
    EXPECT_TRUE(login.errorText().startsWith("Login information was incomplete. ")) << login.errorText().toStdString();
    EXPECT_TRUE(login.errorText().contains("cannot sign in to Google Drive")) << login.errorText().toStdString();
    EXPECT_TRUE(login.errorText().contains("KESTRIN_GOOGLE_CLIENT_ID")) << login.errorText().toStdString();
}

TEST(CloudServiceCacheOneDrive, ANotImplementedAnswerAndTheRenewedToken)
{
    const auto fake = makeFakeOneDrive();
    const auto target = fake->makeTarget("stored-token");
    // The renewal calls belong to the OneDrive wrapper and not to the general cache type. The
    // static cast relies on the OneDrive row making that class.
    const auto wrapper = std::static_pointer_cast<OneDriveCacheWrapper>(
        cloudDriveOfKind(target->kind())->makeCache(fake->windowCaches(), target));
    EXPECT_FALSE(wrapper->wasRefreshTokenUpdated()) << "before any request";
    EXPECT_TRUE(wrapper->getUpdatedRefreshToken().isNull());

    // The service answers the listing with HTTP status 501, Not Implemented, which the wrapper
    // turns into result 8 with a text.
    fake->failNextListing(501);
    Answer<bool> exists;
    wrapper->doesWalletExistWithName("Home.cwlt", exists.completion());
    exists.started().wait();
    EXPECT_EQ(exists.result, 8u);
    EXPECT_EQ(exists.errorText(), "Not Implemented.");

    // The request itself failed, yet the token was renewed on the way, so a caller has to pick the
    // new token up after failures too.
    EXPECT_TRUE(wrapper->wasRefreshTokenUpdated()) << "the fake hands out a new refresh token";
    // Asking whether there is a renewal leaves it in place; fetching the token is what clears it.
    const QString renewed = wrapper->getUpdatedRefreshToken();
    EXPECT_TRUE(renewed.startsWith("refresh-")) << renewed.toStdString();
    EXPECT_NE(renewed, "stored-token");
    // Read once, the renewal is no longer news.
    EXPECT_FALSE(wrapper->wasRefreshTokenUpdated());
    EXPECT_TRUE(wrapper->getUpdatedRefreshToken().isNull());
}

} // namespace
