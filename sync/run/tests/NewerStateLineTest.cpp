// The line that a merge went past a newer state both sides hold tells only what is so: a wallet
// synced with one location has no other location for that state to have come from.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

// Named apart: the test programs compile several sources as one.
namespace newerstateline {

using runtest::carry;
using runtest::edit;
using runtest::logTells;

// B edits Visa and, before it syncs, its home folder is copied to B2, whose user sets Visa back. B
// uploads; B2 merges that past the state both took from B's home, with the warning; B2 has one
// location, so the warning does not say the state was carried between its locations.
TEST(NewerStateLine, NamesNoOtherLocationOfAWalletSyncedWithOne)
{
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(edit(b2.home, L"Visa", L"first"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, b2);

    EXPECT_NE(b2.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    ASSERT_TRUE(logTells(log, Sync::IDS_SYNCLOG_MERGEDPASTNEWERSTATE)) << log.toStdString();
    EXPECT_FALSE(log.contains("between this wallet's locations")) << log.toStdString();
}

} // namespace newerstateline
