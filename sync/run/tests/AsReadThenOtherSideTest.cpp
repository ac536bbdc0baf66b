// B's replica, holding A's write, is changed directly; the service carries it to A, whose run takes
// the change; B's run takes it too and marks its replica. Then only B works on the card the direct edit
// changed (edits it, edits it twice, or deletes it) and the service brings B's upload to A. Only B
// changed the card since both took the direct edit: B's change is taken once, and no line says the
// card changed on both sides. B's write lists the direct change as it read it, which is just as A's
// run read it: A's base for the card is the card as read, not that write's. Without that list, B's edit
// read as a change on both sides (kept twice) and B's deletion as a deletion of a card A changed
// (back). So too a category set back by B after both took a direct move (restores seed 94011): it
// read as no change, and the direct move's category won everywhere.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
    const QString log = runtest::serviceKeepsBsUploadThenBothSync(a, b);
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

// A's replica is changed directly (Gym moved to Web; with `resaved`, its record saved again too, as the
// card window saves it); B, which never saw it, gives Gym a picture and syncs; the service keeps A's
// upload over B's. B and A each merge that changed file and take the move; B then moves Gym back to
// Bank. B's line held the direct move: the move back is B's change, kept everywhere with B's picture.
class DirectMoveSetBack : public runtest::ReplicasInStep, public ::testing::WithParamInterface<bool> {};

TEST_P(DirectMoveSetBack, IsKeptEverywhere)
{
    const std::vector<uint8_t> picture = synctesting::sampleBytes(300, 7);
    ASSERT_NO_FATAL_FAILURE(runtest::moveTo(a.copy, L"Gym", L"Web"));
    if (GetParam())
        ASSERT_NO_FATAL_FAILURE(
            runtest::changeCard(a.copy, L"Gym", [](DBWallet::Wallet&, DBWallet::DDCardRec&) { return 0u; }));
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(b.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE, picture, L"gym.png"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps A's upload over B's.
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(synctesting::contentOf(b.home, L"secret").at(L"Gym").first, L"Web");
    ASSERT_EQ(synctesting::contentOf(a.home, L"secret").at(L"Gym").first, L"Web");
    ASSERT_NO_FATAL_FAILURE(runtest::moveTo(b.home, L"Gym", L"Bank"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    const QString log = runtest::bothSyncOverBsUpload(a, b);
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym 2"), 0u) << where << "\n" << runtest::listed(cards) << log.toStdString();
        ASSERT_EQ(cards.count(L"Gym"), 1u) << where << "\n" << runtest::listed(cards) << log.toStdString();
        EXPECT_EQ(cards.at(L"Gym").first, L"Bank") << where << "\n" << runtest::listed(cards) << log.toStdString();
        EXPECT_EQ(runtest::byName(runtest::valuesOf(path))[L"Gym"].picture, picture) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Record, DirectMoveSetBack, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "SavedAgain" : "HeaderOnly");
});

// A's replica is changed directly before B's first sync, which makes B's wallet from that file one
// way and marks it; A's run then takes the same change. Only B edits the card since: the wallet the
// one-way copy made, and the file it marked, list that read, so A keeps B's edit once.
TEST(AsReadThenOtherSideOneWay, AnEditAfterAFirstSyncCopiedTheChangedFileIsKeptOnce)
{
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Gym", L"direct"));
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(b, a);

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(runtest::logTellsChangedOnBothSides(log)) << log.toStdString();
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const std::wstring& path : {a.home, b.home, a.copy}) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym 2"), 0u) << runtest::listed(cards) << log.toStdString();
        ASSERT_EQ(cards.count(L"Gym"), 1u) << runtest::listed(cards) << log.toStdString();
        EXPECT_EQ(cards.at(L"Gym").second, L"on B") << runtest::listed(cards) << log.toStdString();
    }
}

} // namespace asreadthenotherside

namespace asreadbyotherstwo {

// A, B and C share the wallet. B's replica is changed directly, A and B take the change (both lines list
// that read), and C takes it only from B's upload. A deletes Gym; the service keeps A's upload over C's,
// so C, which never read the write changed, keeps that write only as it was left. Against it, Gym read
// as C's change over A's deletion and stayed, under the line that every change was kept once. Both
// lines list the same read of that write: C finds the cards as read whose digest they list (the merges
// carried the change's record), and A's deletion is applied.
class LinesReadChanged : public ::testing::Test {
protected:
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
};

TEST_F(LinesReadChanged, AnotherSidesDeletionOverTheChangeIsApplied)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b, &c}));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(b, c);
    ASSERT_EQ(c.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Gym"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps A's upload over C's.
    runtest::carry(a, c);

    EXPECT_EQ(c.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_EQ(synctesting::contentOf(c.home, L"secret").count(L"Gym"), 0u) << log.toStdString();
    for (const wchar_t* card : {L"Visa", L"Amex", L"Library"})
        EXPECT_EQ(synctesting::contentOf(c.home, L"secret").count(card), 1u) << log.toStdString();
}

// So too where A sets Gym's value back to the write's after both took a direct change of it. Against
// the write as it was left, A's save read as no change and C's value, the direct change it took from B,
// as C's own: the direct change's value replaced A's everywhere, under the line that every change was
// kept once. Where the sides hold the read's own records (a merge that takes a change of values carries
// its record; a rename in the card list keeps the record), C finds the cards as read whose digest both
// lines list, and A's set-back is taken once. Where they do not (a rename saved with the card anew, which
// the merges take keeping the write's record), the card is kept in both versions, told as past the change.
enum class Kind { Notes, ListRename, SavedRename };

struct SetBack {
    Kind kind;
    const wchar_t* changed;
    bool exact;
};

class LinesReadSetBack : public LinesReadChanged, public ::testing::WithParamInterface<SetBack> {};

void change(Kind kind, const std::wstring& path, const wchar_t* from, const wchar_t* to)
{
    switch (kind) {
    case Kind::Notes: ASSERT_NO_FATAL_FAILURE(runtest::edit(path, L"Gym", to)); break;
    case Kind::ListRename: ASSERT_NO_FATAL_FAILURE(runtest::renameInList(path, from, to)); break;
    case Kind::SavedRename: ASSERT_NO_FATAL_FAILURE(runtest::rename(path, from, to)); break;
    }
}

TEST_P(LinesReadSetBack, TheValueSetBackIsKept)
{
    const Kind kind = GetParam().kind;
    const wchar_t* first = kind == Kind::Notes ? L"first" : L"Gym";
    const wchar_t* changed = GetParam().changed;
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b, &c}));
    ASSERT_NO_FATAL_FAILURE(change(kind, b.copy, L"Gym", changed));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(b, c);
    ASSERT_EQ(c.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(change(kind, a.home, changed, first));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps A's upload over C's.
    runtest::carry(a, c);

    const SyncResult result = c.sync();
    const QString log = runtest::newestRun();
    size_t setBack = 0, direct = 0;
    for (const auto& [name, values] : synctesting::contentOf(c.home, L"secret")) {
        if (kind == Kind::Notes && !name.starts_with(L"Gym"))
            continue;
        const std::wstring& value = kind == Kind::Notes ? values.second : name;
        setBack += value == first;
        direct += value == changed;
    }
    EXPECT_EQ(setBack, 1u) << log.toStdString();
    if (GetParam().exact) {
        EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
        EXPECT_EQ(direct, 0u) << log.toStdString();
    } else {
        EXPECT_EQ(result, SyncResult::FinishedWithMessages) << log.toStdString();
        EXPECT_EQ(direct, 1u) << log.toStdString();
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDPASTLINESCHANGEDWRITE)) << log.toStdString();
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGE) ||
                    runtest::logTells(log, Sync::IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGEAS))
            << log.toStdString();
    }
    for (const wchar_t* card : {L"Visa", L"Amex", L"Library"})
        EXPECT_EQ(synctesting::contentOf(c.home, L"secret").count(card), 1u) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinesReadSetBack,
                         ::testing::Values(SetBack{Kind::Notes, L"direct", true},
                                           SetBack{Kind::ListRename, L"Gym club", true},
                                           SetBack{Kind::SavedRename, L"Gym club", false}),
                         [](const ::testing::TestParamInfo<SetBack>& info) {
                             return std::string(info.param.kind == Kind::Notes        ? "Notes"
                                                : info.param.kind == Kind::ListRename ? "ListRename"
                                                                                      : "SavedRename");
                         });

} // namespace asreadbyotherstwo
