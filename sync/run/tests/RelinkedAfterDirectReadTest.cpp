// B's replica is changed directly (Gym's notes, its category, or a picture given to it); the service
// carries it to A, and both runs take the change. A's link is then removed and added again, and only B
// works on Gym (edits its notes or deletes it) and syncs; the service keeps B's upload over A's replica,
// whose write of the change never left A. A's re-added link has no record, and the list its last write
// kept of the copy it took is of the write before the change, whose Gym neither side holds: Gym was
// kept twice, or B's deletion undone (a moved card or one given a picture, its values lost to the
// other version). A's write keeps the copy's cards as read, and B's write lists that very read: B's
// change is taken once, over the direct change.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace relinkedafterdirectread {

namespace {

enum class Direct { Notes, Move, Picture };
enum class OnB { Edit, Delete, EditWhileAEditsAnother };

struct Case {
    Direct direct;
    OnB onB;
};

class RelinkedAfterDirectRead : public runtest::ReplicasInStep, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(RelinkedAfterDirectRead, KeepsOnlyTheOtherSidesChange)
{
    const std::vector<uint8_t> picture = synctesting::sampleBytes(300, 7);
    switch (GetParam().direct) {
    case Direct::Notes: ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct")); break;
    case Direct::Move: ASSERT_NO_FATAL_FAILURE(runtest::moveTo(b.copy, L"Gym", L"Web")); break;
    case Direct::Picture:
        ASSERT_NO_FATAL_FAILURE(
            runtest::putFile(b.copy, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE, picture, L"gym.png"));
        break;
    }
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(a.relink());

    const OnB onB = GetParam().onB;
    if (onB == OnB::Delete)
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    else
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
    if (onB == OnB::EditWhileAEditsAnother)
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::serviceKeepsBsUploadThenBothSync(a, b);
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym 2"), 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
        ASSERT_EQ(cards.count(L"Gym"), onB == OnB::Delete ? 0u : 1u) << where << "\n"
                                                                     << runtest::listed(cards) << log.toStdString();
        if (onB == OnB::Delete)
            continue;
        EXPECT_EQ(cards.at(L"Gym").second, L"on B") << where << "\n" << runtest::listed(cards);
        if (GetParam().direct == Direct::Move)
            EXPECT_EQ(cards.at(L"Gym").first, L"Web") << where << "\n" << runtest::listed(cards);
        if (GetParam().direct == Direct::Picture)
            EXPECT_EQ(runtest::byName(runtest::valuesOf(path))[L"Gym"].picture, picture) << where;
        if (onB == OnB::EditWhileAEditsAnother)
            EXPECT_EQ(cards.at(L"Visa").second, L"on A") << where << "\n" << runtest::listed(cards);
    }
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info)
{
    static const char* const direct[] = {"Notes", "Move", "Picture"};
    static const char* const onB[] = {"ThenEdit", "ThenDelete", "ThenEditWhileAEditsAnother"};
    return std::string(direct[int(info.param.direct)]) + onB[int(info.param.onB)];
}

INSTANTIATE_TEST_SUITE_P(Cases, RelinkedAfterDirectRead,
                         ::testing::Values(Case{Direct::Notes, OnB::Edit}, Case{Direct::Notes, OnB::Delete},
                                           Case{Direct::Notes, OnB::EditWhileAEditsAnother},
                                           Case{Direct::Move, OnB::Edit}, Case{Direct::Move, OnB::Delete},
                                           Case{Direct::Picture, OnB::Edit}, Case{Direct::Picture, OnB::Delete}),
                         nameOf);

} // namespace relinkedafterdirectread
