// A location's file opened and edited directly (as a computer without a sync set-up does) keeps the
// newest mark of its last sync, as the engine carries its settings section through every commit;
// its cards are no longer that write's. Whatever the computers know of that write, the direct edit
// is a change of the location's file: every edit kept, the deletion applied, on every computer.
#include "CardValues.h"
#include "SyncComputers.h"

#include "base/qt/ErrorObject.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/WalletContent.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directedit {

namespace {

namespace fs = std::filesystem;
using runtest::Computer;
using runtest::InStep;
using runtest::pathOf;
using runtest::ReplicasInStep;

// Quince added, Visa's password and Amex's notes changed, Library deleted, in the wallet file at
// `path`, opened on its own.
void editDirectly(const std::wstring& path)
{
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(path, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(path, L"Visa", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(path, L"Amex", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(path, L"Library"));
}

// The starting wallet with the direct edit, and Gym's notes as `gym`: nothing back, nothing twice.
void expectDirectEdit(const std::wstring& path, const std::wstring& gym, const std::string& where)
{
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
    std::map<std::wstring, runtest::CardValues> byName = runtest::byName(cards);
    const std::set<std::wstring> expected = {L"Visa", L"Amex", L"Gym", L"Quince"};
    std::set<std::wstring> names;
    for (const auto& [name, card] : byName)
        names.insert(name);
    EXPECT_EQ(names, expected) << where << "\n" << runtest::listed(cards);
    EXPECT_EQ(cards.size(), expected.size()) << where << "\n" << runtest::listed(cards);
    if (byName.count(L"Visa"))
        EXPECT_EQ(byName[L"Visa"].password, L"direct") << where;
    if (byName.count(L"Amex"))
        EXPECT_EQ(byName[L"Amex"].notes, L"direct") << where;
    if (byName.count(L"Gym"))
        EXPECT_EQ(byName[L"Gym"].notes, gym) << where;
}

// Links the computer's wallet two-way with the wallet of that name in `folder` too.
void linkAlso(Computer& computer, const fs::path& folder)
{
    const auto target = std::make_shared<FolderTarget>(QString::fromStdString(folder.string()),
                                                       QString::fromStdString(folder.filename().string()));
    ErrorObject error;
    WalletTargetLink made = computer.setup->walletTargetLinks().createTargetLinkFromTarget(
        target, QString::fromStdWString(computer.home), nullptr, &error);
    ASSERT_TRUE(made.target);
    ASSERT_EQ(computer.setup->walletTargetLinks().setDirection(0, &made, nullptr), 0);
}

std::wstring walletIn(const fs::path& folder) { return folder.wstring() + L"/Home.wlt"; }

void syncEach(const std::vector<Computer*>& computers)
{
    for (Computer* computer : computers)
        ASSERT_EQ(computer->sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
}

// A makes the starting wallet and the folder's copy; B's replica of it is edited directly before B's
// first sync, which makes B's wallet from it; then A edits Gym and syncs (the service carries nothing).
void copyDirectEditOneWayThenEditOnA(Computer& a, Computer& b)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(editDirectly(b.copy));
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    expectDirectEdit(b.home, L"first", "on B, made from its replica");
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"A"));
    ASSERT_NO_FATAL_FAILURE(syncEach({&a}));
}

} // namespace

// A and C sync one wallet with two folders, One and Two. C edits Gym and syncs both; then One's file
// is edited directly. A's run takes the edit from One, and meets Two, which holds C's write without
// it and carries C's write of One: that write's state is not the file A read.
TEST(DirectEdit, OfOneOfTwoFoldersIsKeptEverywhere)
{
    ScratchFolder scratch;
    const fs::path one = scratch.path() / "One", two = scratch.path() / "Two";
    fs::create_directories(one);
    fs::create_directories(two);
    Computer a(scratch.path(), "A", QString::fromStdString(one.string()));
    Computer c(scratch.path(), "C", a.folder);
    ASSERT_NO_FATAL_FAILURE(linkAlso(a, two));
    runtest::makeStartingWallet(a.home);
    synctesting::TestSyncDelegate makesBoth;
    makesBoth.createAnswers = {true, true};
    ASSERT_EQ(a.sync(makesBoth), SyncResult::Succeeded);
    // C's wallet is One's file as it came; then C syncs it with Two too.
    ASSERT_EQ(c.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(linkAlso(c, two));
    ASSERT_NO_FATAL_FAILURE(syncEach({&c, &a, &c}));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(c.home, L"Gym", L"C"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(editDirectly(a.copy));
    // Two holds C's write of One, which neither A's wallet nor any base here holds as it was: merged
    // against Two's older base, the run may warn that it could not tell more, but takes every edit.
    for (Computer* computer : {&a, &c, &a}) {
        const SyncResult result = computer->sync();
        const QString run = runtest::newestRun();
        EXPECT_NE(result, SyncResult::Failed) << run.toStdString();
        EXPECT_FALSE(run.contains(QRegularExpression(QStringLiteral("Quince[^<]*was deleted from"))))
            << run.toStdString();
    }
    for (const std::wstring& path : {a.home, c.home, a.copy, walletIn(two)})
        expectDirectEdit(path, L"C", QString::fromStdWString(path).toStdString());
}

// One folder that two computers reach; after the direct edit, A's record of its last sync there is
// not the one that sync left.
enum class RecordOnA {
    // The sync data folder lost (or the link removed and set up again).
    Lost,
    // The sync data folder put back from a backup one sync old.
    OneSyncOld,
};

// Who made A's last write of the folder's file before the direct edit.
enum class LastWriter {
    ThisVersion,
    // A version that keeps the counts without their marks, nor the file's commit count with its mark:
    // nothing then shows the file unchanged since that write, so the file is not the state both had.
    OlderVersion,
};

class DirectEditWithRecord : public InStep, public ::testing::WithParamInterface<std::tuple<RecordOnA, LastWriter>> {};

TEST_P(DirectEditWithRecord, IsKeptEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));
    ASSERT_NO_FATAL_FAILURE(syncEach({&b, &a}));
    const fs::path backup = scratch.path() / "backup";
    fs::create_directories(backup);
    fs::copy(runtest::syncDataOf(a), backup, fs::copy_options::recursive);
    // A writes the folder's file last.
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"A"));
    const std::vector<uint8_t> before = syncmodel::settingsSectionOf(fs::path(a.copy), L"secret");
    ASSERT_NO_FATAL_FAILURE(syncEach({&a}));
    if (std::get<LastWriter>(GetParam()) == LastWriter::OlderVersion)
        syncmodel::writeAsCountsOnlyVersion(fs::path(a.copy), L"secret", before);

    ASSERT_NO_FATAL_FAILURE(editDirectly(a.copy));
    fs::remove_all(runtest::syncDataOf(a));
    if (std::get<RecordOnA>(GetParam()) == RecordOnA::OneSyncOld)
        fs::copy(backup, runtest::syncDataOf(a), fs::copy_options::recursive);
    // The older version's write keeps no mark of its count: A's next run may warn that another
    // computer wrote under its record, as nothing tells them apart.
    const bool olderVersion = std::get<LastWriter>(GetParam()) == LastWriter::OlderVersion;
    for (Computer* computer : {&a, &b, &a}) {
        const SyncResult result = computer->sync();
        if (olderVersion)
            ASSERT_NE(result, SyncResult::Failed) << runtest::newestRun().toStdString();
        else
            ASSERT_EQ(result, SyncResult::Succeeded) << runtest::newestRun().toStdString();
    }
    for (const auto& [where, path] : everyWallet())
        expectDirectEdit(path, L"A", where);
}

INSTANTIATE_TEST_SUITE_P(DirectEdit, DirectEditWithRecord,
                         ::testing::Combine(::testing::Values(RecordOnA::Lost, RecordOnA::OneSyncOld),
                                            ::testing::Values(LastWriter::ThisVersion, LastWriter::OlderVersion)),
                         [](const ::testing::TestParamInfo<std::tuple<RecordOnA, LastWriter>>& info) {
                             return std::string(std::get<RecordOnA>(info.param) == RecordOnA::Lost ? "Lost"
                                                                                                   : "OneSyncOld") +
                                    (std::get<LastWriter>(info.param) == LastWriter::OlderVersion ? "AfterOlderVersion"
                                                                                                  : "");
                         });

// A second location made by copying the folder's file by hand, edited there, then linked.
TEST_F(InStep, DirectEditOfAHandMadeCopyLinkedAsASecondLocationIsKeptEverywhere)
{
    const fs::path two = scratch.path() / "Two";
    fs::create_directories(two);
    fs::copy_file(pathOf(a.copy), two / "Home.wlt");
    ASSERT_NO_FATAL_FAILURE(editDirectly(walletIn(two)));
    ASSERT_NO_FATAL_FAILURE(linkAlso(a, two));
    ASSERT_NO_FATAL_FAILURE(syncEach({&a, &b, &a}));
    for (const auto& [where, path] : everyWallet())
        expectDirectEdit(path, L"first", where);
    expectDirectEdit(walletIn(two), L"first", "in Two");
}

// A new computer given a copy of A's wallet (not of A's home) that links the folder.
TEST_F(InStep, DirectEditMetByANewComputerGivenACopyOfTheWalletIsKeptEverywhere)
{
    Computer d(scratch.path(), "D", shared);
    fs::copy_file(pathOf(a.home), pathOf(d.home));
    ASSERT_NO_FATAL_FAILURE(editDirectly(a.copy));
    ASSERT_NO_FATAL_FAILURE(syncEach({&d, &a, &b, &a, &d}));
    for (const auto& [where, path] : everyWallet())
        expectDirectEdit(path, L"first", where);
    expectDirectEdit(d.home, L"first", "on D");
}

namespace {

// One folder through a file-sync service: B's upload reaches A's replica, where the direct edit is
// made; A takes it. B, whose replica never got the edit, edits Gym and syncs nine times, making
// `alsoOnB` before the last, and the service keeps B's upload. Answers A's run and its result.
std::pair<SyncResult, QString> directEditThenServiceKeepsB(Computer& a, Computer& b,
                                                           const std::function<void()>& alsoOnB)
{
    // B's replica takes A's last upload.
    runtest::carry(a, b);
    syncEach({&b});
    runtest::edit(b.home, L"Gym", L"B 0");
    syncEach({&b});
    runtest::carry(b, a);
    editDirectly(a.copy);
    syncEach({&a});
    expectDirectEdit(a.home, L"B 0", "on A, the edit taken");
    for (int n = 1; n <= 9; ++n) {
        runtest::edit(b.home, L"Gym", L"B " + std::to_wstring(n));
        if (n == 9)
            alsoOnB();
        syncEach({&b});
    }
    runtest::carry(b, a);
    const SyncResult result = a.sync();
    return {result, runtest::newestRun()};
}

} // namespace

// No kept base is B's write as it was (A read it with the edit), but that write kept the digests of
// its cards, and A's run recorded them: merged against that write's cards, every direct change is
// kept, the direct deletion applied, and B's edits taken, on every computer.
TEST_F(ReplicasInStep, DirectEditOnAReplicaTheServiceThenReplacesIsKeptEverywhere)
{
    const auto [result, run] = directEditThenServiceKeepsB(a, b, [] {});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(result, SyncResult::Succeeded) << run.toStdString();
    EXPECT_TRUE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITE)) << run.toStdString();
    for (const wchar_t* untrue : {Sync::IDS_SYNCLOG_COPYMISSEDOURCHANGES, Sync::IDS_SYNCLOG_BASEOLDERTHANSIDES,
                                  Sync::IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITEKEPTTWICE})
        EXPECT_FALSE(runtest::logTells(run, untrue)) << run.toStdString();
    expectDirectEdit(a.home, L"B 9", "on A");
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(syncEach({&b}));
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(syncEach({&a}));
    for (const auto& [where, path] : std::vector<std::pair<const char*, std::wstring>>{
             {"A", a.home}, {"B", b.home}, {"A's replica", a.copy}, {"B's replica", b.copy}})
        expectDirectEdit(path, L"B 9", where);
}

// B also changes Amex's notes, which the direct edit changed too, and Library's, which it deleted:
// that write's record of either is on neither side, so Amex is kept in both versions, as the run
// says, and Library with B's change; the rest as above.
TEST_F(ReplicasInStep, DirectEditOnAReplicaKeepsBothVersionsOfACardBothChanged)
{
    const auto [result, run] = directEditThenServiceKeepsB(a, b, [this] {
        runtest::edit(b.home, L"Amex", L"B");
        runtest::edit(b.home, L"Library", L"B");
    });
    ASSERT_FALSE(HasFatalFailure());
    // The card kept twice is told as such.
    EXPECT_EQ(result, SyncResult::FinishedWithMessages) << run.toStdString();
    EXPECT_TRUE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITEKEPTTWICE)) << run.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(a.home);
    std::multiset<std::wstring> notes;
    for (const runtest::CardValues& card : cards)
        notes.insert(card.name.substr(0, card.name.find(L' ')) + L"=" + card.notes);
    EXPECT_EQ(notes, (std::multiset<std::wstring>{L"Amex=B", L"Amex=direct", L"Gym=B 9", L"Library=B", L"Quince=new",
                                                  L"Visa=first"}))
        << runtest::listed(cards);
}

// A's write is left as a version that keeps only marks leaves it (no commit count kept with its
// mark), and B's replica of it is then edited directly. B takes the edit; the service then keeps A's
// upload, which never held it. Nothing showed the file B read still held just A's write, yet B kept
// it as that write's state: A's file then read as having undone the direct edit, which was lost on
// every computer. B now marks the file it took from, and A's file descends from no base B kept: the
// union keeps the edit, and says what came back or was kept twice.
TEST_F(ReplicasInStep, DirectEditAfterAnOlderVersionsWriteIsNotUndoneByThatWritesOwnFile)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    syncmodel::writeAsMarksOnlyVersion(fs::path(a.copy), L"secret");
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(editDirectly(b.copy));
    ASSERT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    // A syncs on, its replica's commit count past the one B read.
    for (const wchar_t* gym : {L"A 1", L"A 2", L"A 3", L"A 4", L"A 5", L"on A"}) {
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", gym));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        syncmodel::writeAsMarksOnlyVersion(fs::path(a.copy), L"secret");
    }
    runtest::carry(a, b);

    const SyncResult result = b.sync();
    const QString run = runtest::newestRun();
    EXPECT_NE(result, SyncResult::Failed) << run.toStdString();
    runtest::carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        std::multiset<std::wstring> values;
        for (const runtest::CardValues& card : cards)
            values.insert(card.name.substr(0, card.name.find(L' ')) + L"=" + card.notes + L"/" + card.password);
        EXPECT_TRUE(values.contains(L"Amex=direct/")) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(values.contains(L"Visa=first/direct")) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(values.contains(L"Quince=new/")) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(values.contains(L"Gym=on A/")) << where << "\n" << runtest::listed(cards);
        // What came back or was kept twice is told.
        if (cards.size() != 4)
            EXPECT_EQ(result, SyncResult::FinishedWithMessages) << where << "\n"
                                                                << runtest::listed(cards) << run.toStdString();
    }
}

// B's replica is edited directly before B's first sync, which makes B's wallet from it. A, whose
// replica never held the edit, edits Gym and syncs, and the service keeps A's upload: B's wallet
// holds A's first write only as the edit changed it, so A's line never undid the edit. Every direct
// change is kept, the direct deletion applied, and A's edit taken, on every computer, with no
// warning.
TEST(DirectEdit, BeforeAFirstSyncThatCopiesTheFileIsKeptAgainstTheOtherComputersLine)
{
    ScratchFolder scratch;
    Computer a(scratch.path(), "A"), b(scratch.path(), "B");
    ASSERT_NO_FATAL_FAILURE(copyDirectEditOneWayThenEditOnA(a, b));
    runtest::carry(a, b);
    // Each run succeeds, deletes nothing the edit added and calls no file older than the last sync.
    const auto syncTruly = [&a, &b](Computer& computer) {
        const SyncResult result = computer.sync();
        const QString run = runtest::newestRun();
        EXPECT_EQ(result, SyncResult::Succeeded) << run.toStdString();
        EXPECT_FALSE(run.contains(QRegularExpression(QStringLiteral("Quince[^<]*was deleted from"))))
            << run.toStdString();
        EXPECT_FALSE(runtest::logTells(run, Sync::IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC)) << run.toStdString();
        runtest::carry(computer, &computer == &a ? b : a);
        return run;
    };
    // B meets A's line: merged against the cards A's first write held, as that write listed them.
    const QString run = syncTruly(b);
    EXPECT_TRUE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITE)) << run.toStdString();
    syncTruly(a);
    syncTruly(b);
    for (const auto& [where, path] : std::vector<std::pair<const char*, std::wstring>>{
             {"A", a.home}, {"B", b.home}, {"A's replica", a.copy}, {"B's replica", b.copy}})
        expectDirectEdit(path, L"A", where);
}

// How B's record of the link goes.
enum class RecordGoes { LinkReAdded, SyncDataLost };

class DirectEditBeforeAFirstSyncThenRecordLost : public ::testing::TestWithParam<RecordGoes> {};

INSTANTIATE_TEST_SUITE_P(Record, DirectEditBeforeAFirstSyncThenRecordLost,
                         ::testing::Values(RecordGoes::LinkReAdded, RecordGoes::SyncDataLost));

// B's replica is edited directly before B's first sync, which makes B's wallet from it; A edits Gym
// and syncs, and the service keeps A's upload over B's. B's record of the link then goes (the link
// removed and added again, or the sync data folder lost), and B edits Gym too. The re-added link's
// first sync merges against A's first write, whose list the wallet made from the changed file
// keeps: the direct edit kept once and the direct deletion applied, Gym alone kept in both versions. Merged as the union, every card the direct edit changed
// was kept twice too, and Library was back.
TEST_P(DirectEditBeforeAFirstSyncThenRecordLost, IsKeptOnceAgainstTheOtherComputersLine)
{
    ScratchFolder scratch;
    Computer a(scratch.path(), "A"), b(scratch.path(), "B");
    ASSERT_NO_FATAL_FAILURE(copyDirectEditOneWayThenEditOnA(a, b));
    runtest::carry(a, b);
    if (GetParam() == RecordGoes::LinkReAdded)
        ASSERT_NO_FATAL_FAILURE(b.relink());
    else
        fs::remove_all(runtest::syncDataOf(b));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));

    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_DESCENTNOTRECORDED)) << log.toStdString();
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(syncEach({&a}));
    for (const auto& [where, path] :
         std::vector<std::pair<const char*, std::wstring>>{{"A", a.home}, {"B", b.home}, {"A's replica", a.copy}}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        std::multiset<std::wstring> gyms, others;
        for (const runtest::CardValues& card : cards)
            (card.name.starts_with(L"Gym") ? gyms : others)
                .insert(card.name.starts_with(L"Gym") ? card.notes : card.name);
        EXPECT_EQ(gyms, (std::multiset<std::wstring>{L"A", L"B"})) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(others, (std::multiset<std::wstring>{L"Visa", L"Amex", L"Quince"})) << where << "\n"
                                                                                      << runtest::listed(cards);
        std::map<std::wstring, runtest::CardValues> named = runtest::byName(cards);
        EXPECT_EQ(named[L"Visa"].password, L"direct") << where;
        EXPECT_EQ(named[L"Amex"].notes, L"direct") << where;
    }
}

// B's replica is edited directly before B's first sync, which makes B's wallet from it and marks the
// replica; B then deletes the card, and the replica is put back as it was before that first sync (a
// home restored with its replica, the sync data as it is). The replica holds just the cards B's last
// sync left there, so the deletion is applied: merged against the cards A's write held, the direct
// edit read as the replica's own change, and the card came back with no warning.
TEST(DirectEdit, AReplicaPutBackToTheFileAFirstSyncCopiedKeepsADeletionMadeSince)
{
    ScratchFolder scratch;
    Computer a(scratch.path(), "A"), b(scratch.path(), "B");
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Visa", L"edited directly"));
    const fs::path beforeFirstSync = scratch.path() / "replica-before-first-sync.wlt";
    fs::copy_file(pathOf(b.copy), beforeFirstSync);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Visa"));
    fs::copy_file(beforeFirstSync, pathOf(b.copy), fs::copy_options::overwrite_existing);

    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : {std::pair{"B", b.home}, std::pair{"B's replica", b.copy}})
        runtest::expectExactly(path, {{L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}}, where);
}

// B takes a direct edit of its replica, then deletes the card; B's sync data folder and replica are put
// back together from a backup made before that sync (its wallet kept elsewhere, current). The record
// no longer names the sync that took the edit, and the replica never held that sync's write: merged
// against the older record, the edit reads as the replica's own change against B's deletion. The card
// may come back only with a warning that says why.
TEST_F(ReplicasInStep, ADeletionAfterADirectEditTakenBeforeTheSyncDataAndReplicaWerePutBackIsNeverBackUnwarned)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Visa", L"edited directly"));
    const fs::path backup = scratch.path() / "backup";
    fs::create_directories(backup);
    fs::copy(runtest::syncDataOf(b), backup / "data", fs::copy_options::recursive);
    fs::copy_file(pathOf(b.copy), backup / "replica.wlt");
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Visa"));
    fs::remove_all(runtest::syncDataOf(b));
    fs::copy(backup / "data", runtest::syncDataOf(b), fs::copy_options::recursive);
    fs::copy_file(backup / "replica.wlt", pathOf(b.copy), fs::copy_options::overwrite_existing);

    const SyncResult result = b.sync();
    const QString run = runtest::newestRun();
    EXPECT_NE(result, SyncResult::Failed) << run.toStdString();
    const runtest::Content content = synctesting::contentOf(b.home, L"secret");
    for (const wchar_t* kept : {L"Amex", L"Library", L"Gym"})
        EXPECT_EQ(content.count(kept), 1u) << runtest::listed(content);
    if (content.count(L"Visa"))
        EXPECT_TRUE(runtest::logTells(run, Sync::IDS_SYNCLOG_RECORDOLDERTHANLOCAL)) << run.toStdString();
}

} // namespace directedit
