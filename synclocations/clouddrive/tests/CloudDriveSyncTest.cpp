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

INSTANTIATE_TEST_SUITE_P(Services, CloudDriveSyncTest,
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

} // namespace
