// A re-added link's first sync where the copy's line wrote twice since the newest state both sides
// hold (the service kept the other computer's upload): the copy's newest write listed only its own
// write before, so nothing named the shared state's cards and the run merged as the union, a card
// only one side changed kept twice. The copy now keeps the list of the state one write further back,
// as the folder held it, and a card with files (a record of its own in each file) is judged on the
// local side by the local wallet's own list of that state.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace relinkedtwowritessince {

namespace {

struct Case {
    const char* name;
    // The changes after both computers took the folder's first file; then `relinked`'s link is
    // removed and added again and the service keeps the other computer's upload.
    std::function<void(runtest::Computer& a, runtest::Computer& b)> changes;
    bool bRelinked;
    std::map<std::wstring, std::wstring> expected;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class RelinkedTwoWritesSince : public ::testing::Test, public ::testing::WithParamInterface<Case> {
protected:
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
};

void synced(runtest::Computer& computer)
{
    ASSERT_EQ(computer.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
}

} // namespace

TEST_P(RelinkedTwoWritesSince, TakesEachChangeOnceAndTheDeletion)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE,
                                             synctesting::sampleBytes(300, 7), L"gym.png"));
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(GetParam().changes(a, b));

    runtest::Computer& relinked = GetParam().bRelinked ? b : a;
    runtest::Computer& other = GetParam().bRelinked ? a : b;
    ASSERT_NO_FATAL_FAILURE(relinked.relink());
    runtest::carry(other, relinked);
    EXPECT_EQ(relinked.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    runtest::carry(relinked, other);
    EXPECT_EQ(other.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : std::vector<std::pair<const char*, std::wstring>>{
             {"on A", a.home}, {"on B", b.home}, {"the relinked replica", relinked.copy}})
        ASSERT_NO_FATAL_FAILURE(runtest::expectExactly(path, GetParam().expected, where + ("\n" + log.toStdString())));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelinkedTwoWritesSince,
    ::testing::Values(
        // A edits Visa and syncs, then deletes Library and syncs; B edits Amex and syncs, twice; A is
        // relinked: neither side's newest lists the state both hold.
        Case{"BothWroteTwiceSince",
             [](runtest::Computer& a, runtest::Computer& b) {
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
                 ASSERT_NO_FATAL_FAILURE(synced(a));
                 ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Library"));
                 ASSERT_NO_FATAL_FAILURE(synced(a));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Amex", L"on B"));
                 ASSERT_NO_FATAL_FAILURE(synced(b));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Amex", L"on B again"));
                 ASSERT_NO_FATAL_FAILURE(synced(b));
             },
             false,
             {{L"Visa", L"on A"}, {L"Amex", L"on B again"}, {L"Gym", L"first"}}},
        // The same, B's second edit of Gym (with a picture, a record of its own in each file).
        Case{"BothWroteTwiceSinceOtherEditedCardWithFiles",
             [](runtest::Computer& a, runtest::Computer& b) {
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
                 ASSERT_NO_FATAL_FAILURE(synced(a));
                 ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Library"));
                 ASSERT_NO_FATAL_FAILURE(synced(a));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Amex", L"on B"));
                 ASSERT_NO_FATAL_FAILURE(synced(b));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
                 ASSERT_NO_FATAL_FAILURE(synced(b));
             },
             false,
             {{L"Visa", L"on A"}, {L"Amex", L"on B"}, {L"Gym", L"on B"}}},
        // A deletes Gym (with a picture), not synced; B edits Gym and syncs, then Visa and syncs again;
        // A is relinked: B's edit kept over the deletion, Visa taken once.
        Case{"OtherSideEditedTheDeletedCardWithFilesAndWroteAgain",
             [](runtest::Computer& a, runtest::Computer& b) {
                 ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Gym"));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
                 ASSERT_NO_FATAL_FAILURE(synced(b));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
                 ASSERT_NO_FATAL_FAILURE(synced(b));
             },
             false,
             {{L"Visa", L"on B"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"on B"}}},
        // B's wallet was made from the folder's file (Gym a record of its own there) and deletes Gym;
        // A edits Gym and Visa and syncs; B is relinked: A's Gym kept over the deletion, Visa once.
        Case{"WalletMadeFromTheFolderDeletedTheCardWithFilesTheOtherEdited",
             [](runtest::Computer& a, runtest::Computer& b) {
                 ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"on A"));
                 ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
                 ASSERT_NO_FATAL_FAILURE(synced(a));
             },
             true,
             {{L"Visa", L"on A"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"on A"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace relinkedtwowritessince
