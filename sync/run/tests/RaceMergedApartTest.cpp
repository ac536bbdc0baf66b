// Three computers, each with a replica of its own. A and B hold B's write; C's upload, made from the
// copy before it, replaces it at the service. A and B each merge C's upload (A having edited a card
// B's write changed, B having deleted another), and the service keeps B's upload over A's. Both
// sides then hold B's write and C's, neither of which holds the other: A's next merge must not take
// a card only one of them changed for a change of both sides.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace racemergedapart {

using runtest::carry;
using runtest::Computer;

namespace {

class RaceMergedApart : public ::testing::Test {
protected:
    // A makes the wallet (Visa, Amex, Library, Gym); B and C take it; B edits Visa and Library (and
    // `alsoOnB`, when given), and A takes B's upload; C edits Amex from the copy before B's write, and
    // its upload replaces B's at the service.
    void raceAfterSharedWrite(const wchar_t* alsoOnB = nullptr)
    {
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b, &c}));

        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Library", L"on B"));
        if (alsoOnB)
            ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, alsoOnB, L"on B"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        carry(b, a);
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);

        ASSERT_NO_FATAL_FAILURE(runtest::edit(c.home, L"Amex", L"on C"));
        ASSERT_EQ(c.sync(), SyncResult::Succeeded);
        carry(c, a);
        carry(c, b);
    }

    // A edits Visa again, B deletes Library; each merges C's upload; B's upload replaces A's; A syncs.
    SyncResult mergeApartThenTakeB()
    {
        runtest::edit(a.home, L"Visa", L"on A");
        runtest::deleteCard(b.home, L"Library");
        EXPECT_NE(a.sync(), SyncResult::Failed);
        EXPECT_NE(b.sync(), SyncResult::Failed);
        carry(b, a);
        return a.sync();
    }

    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
};

} // namespace

TEST_F(RaceMergedApart, EachChangeIsKeptOnceAndTheDeletionApplied)
{
    ASSERT_NO_FATAL_FAILURE(raceAfterSharedWrite());
    const SyncResult taken = mergeApartThenTakeB();
    const QString log = runtest::newestRun();
    EXPECT_EQ(taken, SyncResult::Succeeded) << log.toStdString();
    runtest::expectExactly(a.home, {{L"Visa", L"on A"}, {L"Amex", L"on C"}, {L"Gym", L"first"}}, "on A");
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE)) << log.toStdString();
    carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::expectExactly(b.home, {{L"Visa", L"on A"}, {L"Amex", L"on C"}, {L"Gym", L"first"}}, "on B");
}

// B's write and C's changed one card apart: the state both sides hold kept both versions, and no
// kept base is it. What the merge then keeps twice or brings back is warned of.
TEST_F(RaceMergedApart, WhereTheTwoWritesChangedOneCardTheMergeWarns)
{
    ASSERT_NO_FATAL_FAILURE(raceAfterSharedWrite(L"Amex"));
    const SyncResult taken = mergeApartThenTakeB();
    const QString log = runtest::newestRun();
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_EARLIERBASEPASTNEWERSTATE)) << log.toStdString();
    for (const wchar_t* exact :
         {Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE})
        EXPECT_FALSE(runtest::logTells(log, exact)) << log.toStdString();
}

} // namespace racemergedapart
