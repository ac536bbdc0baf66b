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

// Open (skipped): B's run merges as on a first sync ("The record of what this computer last wrote or read on
// Shared was lost …"), and Visa is kept twice ("Visa 2" with the value A's edit replaced) on every
// computer, though B's wallet holds just what its one write left and A's upload descends from it.
TEST_F(Relinked, AfterItsFirstSyncTakesAnEditOfTheOtherComputerOnce)
{
    GTEST_SKIP() << "open: a link added again after its first sync keeps the edit twice";
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    fs::remove_all(runtest::syncDataOf(b));
    for (runtest::Computer* computer : {&a, &b, &a}) {
        EXPECT_NE(computer->sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    }
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(
            path, {{L"Visa", L"on A"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}}, where);
}

} // namespace relinkedafterfirstsync
