#include "base/PlatformFactory.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/SyncDeviceId.h"
#include "sync/cloudwallet/CloudWallet.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "synclocations/clouddrive/CloudDriveSyncLocation.h"
#include "synclocations/clouddrive/SLDATCloudWallet.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/clouddrive/tests/support/WalletEdits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace clouddrivetesting;
using synctesting::contentOf;
using synctesting::TestWallet;

namespace {

// Every test process keeps its settings (device id) and sync folders to itself.
const PrivateHome g_home;

// New containers derive their keys quickly: every unlock derives again.
constexpr uint32_t kFastIterations = 1000;

using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

struct Service {
    const char* name;
    std::unique_ptr<FakeCloudDrive> (*make)();
};

class CloudDriveSyncTest : public ::testing::TestWithParam<Service> {
protected:
    void SetUp() override
    {
        Sync::setSyncDeviceId(0);
        Sync::SLDATCloudWallet::setNewContainerIterationsForTesting(kFastIterations);
        fake = GetParam().make();
        target = fake->makeTarget("refresh-1");
        std::filesystem::create_directories(scratch.path() / "A");
        std::filesystem::create_directories(scratch.path() / "B");
        a.walletPath = scratch.file("A/Home.wlt");
        a.syncDataFolderName = L"Drive-A";
        b.walletPath = scratch.file("B/Home.wlt");
        b.syncDataFolderName = L"Drive-B";
        prompter.preload(L"Home", L"secret");
    }

    // A's wallet: category Bank with Visa, Amex and Note.
    void makeHomeOfA()
    {
        TestWallet wallet(a.walletPath);
        bank = wallet.addCategory(L"Bank");
        visa = wallet.addCard(L"Visa", bank, L"1111");
        amex = wallet.addCard(L"Amex", bank, L"2222");
        note = wallet.addCard(L"Note", bank, L"three");
    }

    Sync::SyncLocation& location() { return *target->syncLocation(); }

    RunOutcome sync(Computer& computer)
    {
        RunOutcome outcome = syncAs(computer, location(), &prompter);
        EXPECT_EQ(outcome.state, 0u) << outcome.text();
        return outcome;
    }

    std::string cloudBytes() { return fake->cloudFile("Home.cwlt").value_or(std::string()); }

    void TearDown() override
    {
        Sync::setSyncDeviceId(0);
    }

    ScratchFolder scratch;
    std::unique_ptr<FakeCloudDrive> fake;
    std::shared_ptr<CloudDriveTarget> target;
    Computer a, b;
    ScriptedPrompter prompter;
    uint64_t bank = 0, visa = 0, amex = 0, note = 0;
};

INSTANTIATE_TEST_SUITE_P(CloudDriveSync, CloudDriveSyncTest,
                         ::testing::Values(Service{"OneDrive", &makeFakeOneDrive},
                                           Service{"GoogleDrive", &makeFakeGoogleDrive}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CloudDriveSyncTest, TwoComputersConvergeThroughTheCloudWallet)
{
    makeHomeOfA();
    sync(a);
    ASSERT_FALSE(cloudBytes().empty()) << "Home.cwlt is in the application folder";
    EXPECT_NE(a.deviceId, 0) << "a device entry was made and its id stored";

    {
        TestWallet empty(b.walletPath);
    }
    b.deviceId = 0;
    sync(b);
    EXPECT_NE(b.deviceId, 0);
    EXPECT_NE(b.deviceId, a.deviceId);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), contentOf(a.walletPath, L"secret"));
    EXPECT_EQ(contentOf(b.walletPath, L"secret").size(), 3u);

    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
        EXPECT_EQ(wallet.editNotes(visa, L"1111 edited"), 0u);
    }
    {
        OpenWallet wallet(b.walletPath, L"secret");
        wallet.wallet.addCard(L"Library", bank, L"L-9");
        EXPECT_EQ(wallet.deleteCard(note), 0u);
    }
    sync(a);
    sync(b);
    sync(a);

    const Content expected{{L"Visa", {L"Bank", L"1111 edited"}},
                           {L"Amex", {L"Bank", L"2222"}},
                           {L"Passport", {L"Bank", L"P-1"}},
                           {L"Library", {L"Bank", L"L-9"}}};
    EXPECT_EQ(contentOf(a.walletPath, L"secret"), expected);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), expected);

    // The stored cloud wallet opens with the wallet's password, lists both computers and holds the
    // same cards.
    const std::wstring stored = scratch.file("stored.cwlt"), extracted = scratch.file("extracted.wlt");
    std::ofstream(std::filesystem::path(stored), std::ios::binary) << cloudBytes();
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<Sync::CloudWallet> container = new Sync::CloudWallet(files->makeFile(stored.c_str()));
    ASSERT_EQ(container->load(), 0);
    ASSERT_EQ(container->setPassword(L"secret"), 0);
    std::set<uint64_t> ids;
    for (const auto& device : container->getDevices())
        ids.insert(device->getId());
    EXPECT_EQ(ids, (std::set<uint64_t>{uint64_t(a.deviceId), uint64_t(b.deviceId)}));
    ASSERT_EQ(container->extractWallet(files->makeFile(extracted.c_str())), 0);
    EXPECT_EQ(contentOf(extracted, L"secret"), expected);
}

TEST_P(CloudDriveSyncTest, AFailedDownloadChangesNothingAndUploadsNothing)
{
    makeHomeOfA();
    sync(a);
    {
        OpenWallet wallet(a.walletPath, L"secret");
        EXPECT_EQ(wallet.editNotes(visa, L"changed here"), 0u);
    }
    // 500 is a plain failure; 501 is a code the caches pass on as "not implemented", which once
    // went on as if there were no cloud wallet and replaced it.
    for (const int status : {500, 501}) {
        const std::string cloudBefore = cloudBytes();
        const std::string localBefore = readBytes(a.walletPath);
        const size_t requestsBefore = fake->apiRequests().size();
        fake->failNextDownload("Home.cwlt", status);
        const RunOutcome outcome = syncAs(a, location(), &prompter);
        EXPECT_EQ(outcome.state, 1u) << status;
        EXPECT_TRUE(outcome.has(L"An error occurred downloading the wallet.  Please be sure you have an internet "
                                L"connection."))
            << outcome.text();
        EXPECT_EQ(readBytes(a.walletPath), localBefore) << status;
        EXPECT_EQ(cloudBytes(), cloudBefore) << status;
        const auto requests = fake->apiRequests();
        for (size_t i = requestsBefore; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].find("upload"), std::string::npos) << requests[i];
    }
    sync(a);
    EXPECT_EQ(contentOf(a.walletPath, L"secret").at(L"Visa").second, L"changed here");
}

TEST_P(CloudDriveSyncTest, ANewerCloudWalletIsNotOverwrittenAndTheNextRunConverges)
{
    makeHomeOfA();
    sync(a);
    {
        TestWallet empty(b.walletPath);
    }
    sync(b);
    {
        OpenWallet wallet(b.walletPath, L"secret");
        wallet.wallet.addCard(L"Library", bank, L"L-9");
    }
    sync(b);
    const std::string othersUpload = cloudBytes();
    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
    }
    // Another computer uploads between this run's download and its upload.
    HookedLocation hooked(location(), [&] { fake->uploadFromElsewhere("Home.cwlt", othersUpload); });
    const RunOutcome outcome = syncAs(a, hooked, &prompter);
    EXPECT_TRUE(outcome.has(L"The wallet was not uploaded because cloud storage contained a newer version of the "
                            L"wallet."))
        << outcome.text();
    EXPECT_EQ(cloudBytes(), othersUpload);
    const Content merged = contentOf(a.walletPath, L"secret");
    EXPECT_TRUE(merged.count(L"Passport") && merged.count(L"Library")) << "the local wallet keeps the merge";

    sync(a);
    sync(b);
    EXPECT_EQ(contentOf(a.walletPath, L"secret"), merged);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), merged);
}

TEST_P(CloudDriveSyncTest, ARevokedAccountSkipsTheLinkForGood)
{
    target->setName("Mine & <Yours>");
    std::filesystem::create_directories(scratch.path() / "A&<x>");
    a.walletPath = scratch.file("A&<x>/Home.wlt");
    makeHomeOfA();
    const std::string localBefore = readBytes(a.walletPath);

    fake->revokeNextRefresh();
    RunOutcome outcome = syncAs(a, location(), &prompter);
    EXPECT_EQ(outcome.state, 2u);
    const std::wstring folder = scratch.path().wstring() + L"/A&amp;&lt;x&gt;/Home.wlt";
    EXPECT_TRUE(outcome.has(L"Kestrin is no longer authorized to access the " + fake->serviceName() +
                            L" sync location <span style=color:green>Mine &amp; &lt;Yours&gt;</span> so the wallet " +
                            folder))
        << outcome.text();
    EXPECT_TRUE(outcome.log->hasErrors());
    EXPECT_TRUE(target->authorizationRevoked());
    EXPECT_EQ(readBytes(a.walletPath), localBefore);
    EXPECT_FALSE(fake->cloudFile("Home.cwlt"));
}

TEST_P(CloudDriveSyncTest, AnUnreachableServiceFailsTheLinkForThisRunOnly)
{
    target->setName("Mine & <Yours>");
    std::filesystem::create_directories(scratch.path() / "A&<x>");
    a.walletPath = scratch.file("A&<x>/Home.wlt");
    makeHomeOfA();
    const std::string localBefore = readBytes(a.walletPath);
    const std::wstring folder = scratch.path().wstring() + L"/A&amp;&lt;x&gt;/Home.wlt";
    fake->stop();
    const RunOutcome outcome = syncAs(a, location(), &prompter);
    EXPECT_EQ(outcome.state, 1u);
    EXPECT_TRUE(outcome.has(L"The " + fake->serviceName() +
                            L" sync location <span style=color:green>Mine &amp; &lt;Yours&gt;</span> cannot be "
                            L"accessed so the wallet " + folder))
        << outcome.text();
    EXPECT_FALSE(target->authorizationRevoked());
    EXPECT_EQ(readBytes(a.walletPath), localBefore);
}

TEST_P(CloudDriveSyncTest, ACloudWalletNotThereYetIsCreatedWithoutAVersionCondition)
{
    makeHomeOfA();
    synctesting::RecordingLog log;
    auto view = location().createSLDAT(a.walletPath, nullptr, 0, log);
    EXPECT_TRUE(view->canCreate());
    EXPECT_FALSE(view->exists());
    view.reset();

    sync(a);
    for (const std::string& request : fake->apiRequests()) {
        EXPECT_EQ(request.find("/download/"), std::string::npos) << request;
        EXPECT_EQ(request.find("alt=media"), std::string::npos) << request;
    }
    EXPECT_EQ(fake->requestsWithHeader("If-Match"), 0u);
    EXPECT_TRUE(fake->cloudFile("Home.cwlt"));

    // Once it exists, an upload is conditional on the version downloaded.
    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
    }
    sync(a);
    EXPECT_GE(fake->requestsWithHeader("If-Match"), 1u);

    // A file named ".wlt" keeps its whole name.
    Computer dotted{scratch.file(".wlt"), L"Drive-dot"};
    {
        TestWallet wallet(dotted.walletPath);
    }
    sync(dotted);
    EXPECT_TRUE(fake->cloudFile(".wlt.cwlt"));
}

} // namespace
