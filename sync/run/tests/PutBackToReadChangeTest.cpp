// B's replica, holding A's write of a card with a picture (a sync carries such a card as a record of
// its own, so no kept base holds the copy's version of it), is changed directly (no mark); the service carries it to A, whose run
// takes the change, and A's write to B, whose run takes it too. Then the service puts the directly
// changed file back. The copy is then just the state A's run read, which B's wallet (and A's) took, so
// a card one side changes since is that side's change: a value set back to the write's is kept, a
// deletion applied, an edit kept once. Merged against the write's own cards, the set-back read as no
// change and the direct change won (lost, no warning), the deletion came back and the edit was kept
// twice. So too on A's first sync after its link was removed and added again.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace putbacktoreadchange {

namespace {

enum class Change { SetBack, Delete, Edit };
enum class Who { B, RelinkedA };

struct Case {
    Who who;
    Change change;
};

class PutBackToReadChange : public runtest::ReplicasInStep, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(PutBackToReadChange, TheSidesChangeIsKeptOnce)
{
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE,
                                             synctesting::sampleBytes(300, 7), L"gym.png"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    const fs::path directlyChanged = scratch.path() / "directly-changed.wlt";
    fs::copy_file(b.copy, directlyChanged, fs::copy_options::overwrite_existing);
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(synctesting::contentOf(b.home, L"secret").at(L"Gym").second, L"direct");

    runtest::Computer& side = GetParam().who == Who::B ? b : a;
    if (GetParam().who == Who::RelinkedA)
        ASSERT_NO_FATAL_FAILURE(a.relink());
    // The service puts back the file as the direct change left it.
    fs::copy_file(directlyChanged, side.copy, fs::copy_options::overwrite_existing);
    std::optional<std::wstring> gym;
    switch (GetParam().change) {
    case Change::SetBack: gym = L"first"; break;
    case Change::Edit: gym = L"on the side"; break;
    case Change::Delete: break;
    }
    if (gym)
        ASSERT_NO_FATAL_FAILURE(runtest::edit(side.home, L"Gym", *gym));
    else
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(side.home, L"Gym"));

    const SyncResult result = side.sync();
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
    for (const std::wstring& path : {side.home, side.copy}) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym 2"), 0u) << runtest::listed(cards) << log.toStdString();
        ASSERT_EQ(cards.count(L"Gym"), gym ? 1u : 0u) << runtest::listed(cards) << log.toStdString();
        if (gym)
            EXPECT_EQ(cards.at(L"Gym").second, *gym) << runtest::listed(cards) << log.toStdString();
        for (const wchar_t* card : {L"Visa", L"Amex", L"Library"})
            EXPECT_EQ(cards.count(card), 1u) << runtest::listed(cards) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PutBackToReadChange,
                         ::testing::Values(Case{Who::B, Change::SetBack}, Case{Who::B, Change::Delete},
                                           Case{Who::B, Change::Edit}, Case{Who::RelinkedA, Change::SetBack},
                                           Case{Who::RelinkedA, Change::Delete}, Case{Who::RelinkedA, Change::Edit}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const char* change = info.param.change == Change::SetBack ? "SetBack"
                                                  : info.param.change == Change::Delete ? "Delete"
                                                                                        : "Edit";
                             return std::string(info.param.who == Who::B ? "B" : "RelinkedA") + change;
                         });

} // namespace putbacktoreadchange
