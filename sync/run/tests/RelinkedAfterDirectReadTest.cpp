// B's replica is changed directly (Gym's notes); the service carries it to A, and both runs take the
// change. A's link is then removed and added again, and only B works on Gym (edits or deletes it) and
// syncs; the service keeps B's upload over A's replica, whose write of the change never left A. A's
// re-added link has no record, and the list its last write kept of the copy it took is of the write
// before the change, whose Gym neither side holds: Gym was kept twice, or B's deletion undone. A's
// own write kept just the cards as read, and B's write lists that very read: B's change is taken once.
#include "SyncComputers.h"

#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace relinkedafterdirectread {

namespace {

enum class OnB { Edit, Delete, EditWhileAEditsAnother };

class RelinkedAfterDirectRead : public runtest::ReplicasInStep, public ::testing::WithParamInterface<OnB> {};

} // namespace

TEST_P(RelinkedAfterDirectRead, KeepsOnlyTheOtherSidesChange)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(a.relink());

    std::optional<std::wstring> gym;
    if (GetParam() == OnB::Delete) {
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    } else {
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
        gym = L"on B";
    }
    if (GetParam() == OnB::EditWhileAEditsAnother)
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps B's upload over A's replica.
    runtest::carry(b, a);

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(runtest::logTellsChangedOnBothSides(log)) << log.toStdString();
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym 2"), 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
        ASSERT_EQ(cards.count(L"Gym"), gym ? 1u : 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
        if (gym)
            EXPECT_EQ(cards.at(L"Gym").second, *gym) << where << "\n" << runtest::listed(cards);
        if (GetParam() == OnB::EditWhileAEditsAnother)
            EXPECT_EQ(cards.at(L"Visa").second, L"on A") << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(OnB, RelinkedAfterDirectRead,
                         ::testing::Values(OnB::Edit, OnB::Delete, OnB::EditWhileAEditsAnother),
                         [](const ::testing::TestParamInfo<OnB>& info) {
                             switch (info.param) {
                             case OnB::Edit: return std::string("Edit");
                             case OnB::Delete: return std::string("Delete");
                             case OnB::EditWhileAEditsAnother: return std::string("EditWhileAEditsAnother");
                             }
                             return std::string();
                         });

} // namespace relinkedafterdirectread
