// A first sync killed while it makes a wallet leaves nothing that keeps later runs from making it.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>

// Named apart: the test programs compile several sources as one.
namespace killedfirstsync {

using runtest::Computer;

// A first sync that makes the folder's copy, killed at each of its flushes: the next Sync Now makes
// the copy whole, and no line calls the user's own wallet one made by an older version or another
// wallet.
TEST(KilledFirstSync, TheNextSyncMakesTheFolderCopy)
{
    uint64_t flushes = 0;
    {
        ScratchFolder scratch;
        Computer a{scratch.path(), "A"};
        runtest::makeStartingWallet(a.home);
        flushes = runtest::runCountingFlushes([&] { EXPECT_EQ(a.sync(true), SyncResult::Succeeded); });
    }
    ASSERT_GT(flushes, 1u);
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        const std::string when = "after a kill at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ScratchFolder scratch;
        Computer a{scratch.path(), "A"};
        runtest::makeStartingWallet(a.home);
        const runtest::Content made = synctesting::contentOf(a.home, L"secret");
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush([&] { a.sync(true); }, n, when));
        EXPECT_EQ(a.sync(true), SyncResult::Succeeded) << when << "\n" << runtest::newestRun().toStdString();
        EXPECT_EQ(synctesting::contentOf(a.copy, L"secret"), made) << when;
        EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), made) << when;
    }
}

} // namespace killedfirstsync
