// B makes its wallet from the folder's file, then its link is removed and added again (its sync data
// goes with the removal) before A's next upload: the re-added link's first sync meets A's edit of a
// card B never changed, which is taken once.
#include "SyncComputers.h"

#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace relinkedafterfirstsync {

namespace fs = std::filesystem;
using Relinked = runtest::AtOneFolder;

// B's wallet holds just what its one write left and A's upload descends from it: B's run merges against
// its wallet and says so, not as on a first sync, which kept Visa twice ("Visa 2" with the value A's
// edit replaced) on every computer.
TEST_F(Relinked, AfterItsFirstSyncTakesAnEditOfTheOtherComputerOnce)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    fs::remove_all(runtest::syncDataOf(b));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, L"IDS_SYNCLOG_MERGEDAGAINSTLOCALUNRECORDED")) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, L"IDS_SYNCLOG_DESCENTNOTRECORDED")) << log.toStdString();
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(
            path, {{L"Visa", L"on A"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}}, where);
}

} // namespace relinkedafterfirstsync
