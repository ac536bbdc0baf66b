// A card renamed directly in B's replica (no mark added) reaches A's replica, where the name is set
// back directly before A's run reads it. B's run reads its own replica: two changed reads of one
// write, neither shown to hold the other. B deletes the card and the service keeps B's upload over
// A's: taken against the write both read, A's name (as the write left it) read as unchanged there, and
// the card went with no word, though the set-back was a change B never saw.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace tworeadsofonewrite {

using runtest::CardValues;

class TwoReadsOfOneWrite : public runtest::ReplicasInStep {};

TEST_F(TwoReadsOfOneWrite, ASetBackTheOtherReadNeverHeldKeepsTheCard)
{
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(runtest::rename(b.copy, L"Visa", L"Visa2"));
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.copy, L"Visa2", L"Visa"));
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Visa2"));
    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    // The service keeps B's upload over A's.
    runtest::carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::FinishedWithMessages) << runtest::newestRun().toStdString();
    const QString run = runtest::newestRun();
    EXPECT_FALSE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDPASTUNKEPTSTATE)) << run.toStdString();
    runtest::carry(a, b);
    syncInTurn({&b, &a});
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        EXPECT_EQ(runtest::byName(cards).count(L"Visa"), 1u) << where << "\n" << runtest::listed(cards);
    }
}

} // namespace tworeadsofonewrite
