// B's replica, holding A's write, gets a new picture (or attachment) for Gym directly; both runs take it, and B's line
// lists that read. Then B deletes Gym and the service brings B's upload to A. A's local Gym took the
// picture or attachment, its record left as the write's: that is no card that never took the change.
// A's base holds Gym as read, so B's deletion is applied everywhere, with no doubt to tell. Before, Gym
// read as A's own change, came back, and the run said every deletion was applied.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directfilethenotherside {

namespace {

class DirectFileThenOtherSide : public runtest::ReplicasInStep, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(DirectFileThenOtherSide, DeletionIsAppliedEverywhere)
{
    const std::vector<uint8_t> direct = synctesting::sampleBytes(300, 9);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(b.copy, L"Gym", GetParam(), direct, L"direct.bin"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps B's upload over A's replica.
    runtest::carry(b, a);

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE)) << log.toStdString();
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym"), 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Slot, DirectFileThenOtherSide,
                         ::testing::Values(int(DBWallet::DDCardRec::SLOT_PICTURE),
                                           int(DBWallet::DDCardRec::SLOT_ATTACHMENT)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == DBWallet::DDCardRec::SLOT_PICTURE ? "Picture"
                                                                                                : "Attachment");
                         });

// A's home is copied to A2; then B's replica gets a new picture (or attachment) for Gym directly, and A,
// A2 and B (its first sync) each read that file: A's and A2's writes list the very read B's record
// holds. B deletes Gym; the service keeps A2's upload over A's, A merges it, and B meets A's write,
// whose Gym is the line's merge of the change (the write's own record, the new file). That card is Gym
// as read, so B's deletion stands. Before, it read as changed over B's deletion and came back, and
// the run said every deletion was applied.
class DirectFileReadOnFirstSync : public ::testing::TestWithParam<int> {
protected:
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, a2{scratch.path(), "A2"};
};

TEST_P(DirectFileReadOnFirstSync, DeletionOverACopiedHomesMergeOfTheChangeIsApplied)
{
    const std::vector<uint8_t> direct = synctesting::sampleBytes(300, 9);
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    runtest::copyHome(a, a2);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(b.copy, L"Gym", GetParam(), direct, L"direct.bin"));
    runtest::carry(b, a);
    runtest::carry(b, a2);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(a2.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    // The service keeps A2's upload over A's; A's merge of it over B's.
    runtest::carry(a2, a);
    // It says the copied home synced under this computer's record.
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    runtest::carry(a, b);

    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    runtest::carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] :
         {std::pair{"A", a.home}, std::pair{"B", b.home}, std::pair{"A's replica", a.copy}}) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym"), 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Slot, DirectFileReadOnFirstSync,
                         ::testing::Values(int(DBWallet::DDCardRec::SLOT_PICTURE),
                                           int(DBWallet::DDCardRec::SLOT_ATTACHMENT)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == DBWallet::DDCardRec::SLOT_PICTURE ? "Picture"
                                                                                                : "Attachment");
                         });

} // namespace directfilethenotherside
