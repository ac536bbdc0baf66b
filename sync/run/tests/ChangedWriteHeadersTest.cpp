// A's replica is changed directly while it holds B's write, and A takes the change and uploads; B, whose replica
// never got it, moves a card with a picture, and the service keeps B's upload. A merges against that
// write's cards, rebuilt by the digests of their records and of their headers (name, category): A's
// card, unchanged since the write, is the write's, and B's move is a change of one side, taken once.
// By the records' digests alone the card was left out of that base, as its category differed between
// the sides, and was kept in both categories with no warning.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace changedwriteheaders {

using runtest::ReplicasInStep;

TEST_F(ReplicasInStep, ACardWithAPictureMovedOnOneSideIsTakenOnceAgainstARecordedChangedWrite)
{
    const std::vector<uint8_t> picture = synctesting::sampleBytes(300, 7);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Amex", DBWallet::DDCardRec::SLOT_PICTURE, picture, L"amex.png"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Gym", L"direct"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::moveTo(b.home, L"Amex", L"Mail"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps B's upload over A's replica.
    runtest::carry(b, a);

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITE)) << log.toStdString();
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.size(), 4u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(cards.count(L"Amex"), 1u) << where << "\n" << runtest::listed(cards);
        if (cards.contains(L"Amex"))
            EXPECT_EQ(cards.at(L"Amex").first, L"Mail") << where << "\n" << runtest::listed(cards);
        if (cards.contains(L"Gym"))
            EXPECT_EQ(cards.at(L"Gym").second, L"direct") << where << "\n" << runtest::listed(cards);
        if (cards.contains(L"Visa"))
            EXPECT_EQ(cards.at(L"Visa").second, L"on B") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(runtest::byName(runtest::valuesOf(path))[L"Amex"].picture, picture) << where;
    }
}

} // namespace changedwriteheaders
