// B's replica, holding A's write, is changed directly; the service carries it to A, whose run takes
// the change; B's run takes it too and marks its replica. Then only B works on the card the direct edit
// changed (edits it, edits it twice, or deletes it) and the service brings B's upload to A. Only B
// changed the card since both took the direct edit: B's change is taken once, and no line says the
// card changed on both sides.
//
// Open, so kept out of the build (the tests' folder alone is built): on main every case fails. A's
// base for the copy is that write's cards; the card as read stands beside it only while the copy
// holds it just so, and a copy that changed it since shows nothing of whether its line held the direct
// edit first. So B's edit reads as a change on both sides (kept twice) and B's deletion as a deletion
// of a card A changed (back), under IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE. The model scripts
// as-read-then-other-side-*.txt in model-scripts-open show the same. Copy this file into sync/run/tests
// to run it.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace asreadthenotherside {

namespace {

enum class OnB { Edit, EditTwice, Delete, EditAndAEditsAnother };

class AsReadThenOtherSide : public runtest::ReplicasInStep, public ::testing::WithParamInterface<OnB> {};

} // namespace

TEST_P(AsReadThenOtherSide, KeepsOnlyTheOtherSidesChange)
{
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    std::optional<std::wstring> gym;
    switch (GetParam()) {
    case OnB::Edit:
    case OnB::EditAndAEditsAnother:
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
        gym = L"on B";
        break;
    case OnB::EditTwice:
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B again"));
        gym = L"on B again";
        break;
    case OnB::Delete: ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym")); break;
    }
    if (GetParam() == OnB::EditAndAEditsAnother)
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps B's upload over A's replica.
    runtest::carry(b, a);

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    for (const wchar_t* bothSides :
         {Sync::IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES, Sync::IDS_SYNCLOG_CARDCHANGEDONBOTHSIDESKEPTAS})
        EXPECT_FALSE(runtest::logTells(log, bothSides)) << log.toStdString();
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym 2"), 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
        ASSERT_EQ(cards.count(L"Gym"), gym ? 1u : 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
        if (gym)
            EXPECT_EQ(cards.at(L"Gym").second, *gym) << where << "\n" << runtest::listed(cards);
        if (GetParam() == OnB::EditAndAEditsAnother)
            EXPECT_EQ(cards.at(L"Visa").second, L"on A") << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(OnB, AsReadThenOtherSide,
                         ::testing::Values(OnB::Edit, OnB::EditTwice, OnB::Delete, OnB::EditAndAEditsAnother),
                         [](const ::testing::TestParamInfo<OnB>& info) {
                             switch (info.param) {
                             case OnB::Edit: return std::string("Edit");
                             case OnB::EditTwice: return std::string("EditTwice");
                             case OnB::Delete: return std::string("Delete");
                             case OnB::EditAndAEditsAnother: return std::string("EditAndAEditsAnother");
                             }
                             return std::string();
                         });

} // namespace asreadthenotherside
