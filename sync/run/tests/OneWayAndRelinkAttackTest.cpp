// One-way links meeting the same wallet changed outside them (its folder's file put back from a
// backup, remade by another computer, given a new password): the copy goes on, since no other wallet
// stands there. And a run killed after writing the folder's file, then the link added again: the next
// run tells no copied wallet, and keeps every card the user added.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/KillingPlatform.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <QString>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace onewayandrelinkattack {

namespace {

namespace fs = std::filesystem;
using runtest::InStep;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

// 1: A's wallet overwrites the folder's; 2: the folder's overwrites A's.
class OneWaySameWallet : public InStep, public ::testing::WithParamInterface<int> {
protected:
    void makeOneWay()
    {
        WalletTargetLink link = a.setup->walletTargetLinks().getAll()[0];
        ASSERT_EQ(a.setup->walletTargetLinks().setDirection(GetParam(), &link, nullptr), 0);
    }
    // After A's run the folder's file and A's wallet hold the same cards: the source's.
    void expectCopied(const runtest::Content& source, const std::string& log)
    {
        EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), source) << log;
        EXPECT_EQ(synctesting::contentOf(a.copy, L"secret"), source) << log;
    }
};

} // namespace

// The folder's file put back from a backup taken before the last one-way run: the same wallet.
TEST_P(OneWaySameWallet, FolderFilePutBackFromABackupIsCopiedAgain)
{
    ASSERT_NO_FATAL_FAILURE(makeOneWay());
    const fs::path backup = scratch.path() / "backup.wlt";
    fs::copy_file(runtest::pathOf(a.copy), backup);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    fs::copy_file(backup, runtest::pathOf(a.copy), fs::copy_options::overwrite_existing);
    const runtest::Content source = synctesting::contentOf(GetParam() == 1 ? a.home : a.copy, L"secret");
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    expectCopied(source, runtest::newestRun().toStdString());
}

// The folder's file lost and made anew by B's run from B's wallet (a copy of the same wallet).
TEST_P(OneWaySameWallet, FolderFileMadeAnewByAnotherComputerIsCopied)
{
    ASSERT_NO_FATAL_FAILURE(makeOneWay());
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    fs::remove(runtest::pathOf(a.copy));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Amex", L"on B"));
    ASSERT_NE(b.sync(true), SyncResult::Failed) << runtest::newestRun().toStdString();
    ASSERT_TRUE(fs::exists(runtest::pathOf(a.copy)));
    const runtest::Content source = synctesting::contentOf(GetParam() == 1 ? a.home : a.copy, L"secret");
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    expectCopied(source, runtest::newestRun().toStdString());
}

// The source wallet given a new password directly (the newest set): still the same wallet.
TEST_P(OneWaySameWallet, SourceGivenANewPasswordIsCopied)
{
    ASSERT_NO_FATAL_FAILURE(makeOneWay());
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const std::wstring& changed = GetParam() == 1 ? a.home : a.copy;
    {
        TestWallet wallet(changed, 13, nullptr);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(wallet.changePassword(L"renewed", static_cast<uint32_t>(std::time(nullptr)) + 3600), 0u);
    }
    if (GetParam() == 1)
        a.knowPassword(L"renewed");
    const runtest::Content source = synctesting::contentOf(changed, L"renewed");
    TestSyncDelegate typing;
    for (int i = 0; i < 4; ++i)
        typing.passwordAnswers.push_back(std::wstring(L"renewed"));
    EXPECT_EQ(a.sync(typing), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const std::string log = runtest::newestRun().toStdString();
    EXPECT_EQ(synctesting::contentOf(a.home, L"renewed"), source) << log;
    EXPECT_EQ(synctesting::contentOf(a.copy, L"renewed"), source) << log;
}

INSTANTIATE_TEST_SUITE_P(Direction, OneWaySameWallet, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "WalletOverFolder" : "FolderOverWallet");
                         });

// A adds Apple; A's run (two-way, or one-way A's wallet over the folder's) is killed at each flush and
// rename in turn; the link is removed and added again (two-way); A adds Berry, then A, B, A sync. No
// wallet was copied or put back: no line says so, and every card stays.
class KilledRunThenLinkAddedAgain : public InStep, public ::testing::WithParamInterface<int> {};

TEST_P(KilledRunThenLinkAddedAgain, TellsNoCopiedWallet)
{
    if (GetParam() != 3) {
        WalletTargetLink link = a.setup->walletTargetLinks().getAll()[0];
        ASSERT_EQ(a.setup->walletTargetLinks().setDirection(GetParam(), &link, nullptr), 0);
    }
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.home, L"Apple"));
    std::map<std::wstring, std::wstring> expected;
    for (const auto& [name, values] : synctesting::contentOf(a.home, L"secret"))
        expected[name] = values.second;
    expected[L"Berry"] = L"new";

    const runtest::SavedFolders saved({scratch.path() / "A", scratch.path() / "B", scratch.path() / "shared",
                                       runtest::syncDataOf(a), runtest::syncDataOf(b)},
                                      scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    constexpr auto counted = synctesting::KillingPlatform::Counted::FlushesAndRenames;
    const uint64_t flushes = runtest::runCountingFlushes(run, 0, counted);
    ASSERT_GT(flushes, 2u);
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "killed at flush or rename " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when, counted));
        // The same computer with the link set up anew: the killed link's sync data is gone.
        runtest::Computer again{scratch.path(), "A", shared};
        ASSERT_NO_FATAL_FAILURE(again.relink());
        ASSERT_NO_FATAL_FAILURE(runtest::addCard(again.home, L"Berry"));
        EXPECT_NE(again.sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        const QString log = runtest::newestRun();
        EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPIEDWALLETSYNCEDSINCE)) << when << "\n"
                                                                                        << log.toStdString();
        EXPECT_NE(b.sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        EXPECT_NE(again.sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        for (const auto& [where, path] : everyWallet())
            runtest::expectExactly(path, expected, when + ", " + where);
    }
}

INSTANTIATE_TEST_SUITE_P(Direction, KilledRunThenLinkAddedAgain, ::testing::Values(3, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 3 ? "TwoWay" : "WalletOverFolder");
                         });

} // namespace onewayandrelinkattack
