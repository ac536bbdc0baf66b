// A wallet synced with two locations that another computer syncs too: that computer carries one
// location's states into the other's file, which no mark of that file shows. A merge there is made
// against the state both hold, not against this link's own older base.
#include "CardValues.h"
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/descent/CopyMarks.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace twolocations {

namespace {

namespace fs = std::filesystem;
using runtest::carry;
using runtest::carrySecond;
using runtest::Computer;
using runtest::Content;
using runtest::edit;
using runtest::listed;
using runtest::logTells;
using runtest::serviceKeeps;

// Cases that kill a run at each of its flushes, in parts of a process each: in one process they
// took longer than a test may on a machine loaded to six times its cores.
constexpr int kKilledRunParts = 3;
class TwoLocationsKilledAtEachFlush : public ::testing::TestWithParam<int> {};

// A and B linked with both locations; A's starting wallet makes both files, which the services carry
// to B's replicas.
void startAtBothLocations(Computer& a, Computer& b)
{
    a.linkSecond();
    b.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    carry(a, b);
    carrySecond(a, b);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Parts, TwoLocationsKilledAtEachFlush, ::testing::Range(0, kKilledRunParts));

// B edits a card and syncs both locations; A takes the edit from Shared and carries it into its
// Second, whose upload the service keeps in place of B's. B then sets the notes back and syncs: its
// Second copy holds the edit, and this link's own base before the race is older than it. Merged
// against that base the set-back was lost, under the line that every change was kept once; merged
// against B's base of Shared, which the copy holds, the set-back stays.
TEST(TwoLocations, AValueSetBackStaysWhenTheOtherComputerCarriedTheEditAcross)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startAtBothLocations(a, b));
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    carry(b, a);
    carrySecond(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    carrySecond(a, b);

    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"first"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKBASE)) << log.toStdString();
    for (const std::wstring& path : {b.home, b.copy, b.secondCopy}) {
        const Content content = synctesting::contentOf(path, L"secret");
        ASSERT_EQ(content.count(L"Visa"), 1u) << listed(content);
        EXPECT_EQ(content.at(L"Visa").second, L"first") << listed(content);
        EXPECT_EQ(content.count(L"Visa 2"), 0u) << listed(content);
    }
}

// A version that keeps only marks writes A's Second over its counts, changing no card, and A records
// the copy as read, with no counts. B's next write there carries its own base's counts forward, A's
// first write's count and mark among them: a count above A's record that A's wallet holds, yet the
// file's marks show it older than the copy A recorded. A's next run merges three ways, its deletion
// applied, and blames no sync data folder put back.
TEST(TwoLocations, ACountCarriedOverAMarksOnlyWriteIsNoWriteSinceTheRecord)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    a.linkSecond();
    b.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    carrySecond(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);

    syncmodel::writeAsMarksOnlyVersion(fs::path(a.secondCopy), L"secret");
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    carrySecond(a, b);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);
    carrySecond(b, a);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Library"));

    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_BASEOLDERTHANSIDES)) << log.toStdString();
    for (const std::wstring& path : {a.home, a.copy, a.secondCopy})
        runtest::expectExactly(path, {{L"Visa", L"edited on B"}, {L"Amex", L"first"}, {L"Gym", L"first"}},
                               QString::fromStdWString(path).toStdString());
}

// A third computer (B) at Shared alone changes a card twice. Between the two, A takes B's first
// change from Shared and carries it into its Second, whose upload the service keeps in place of
// C's; B's second change then wins at Shared over C's upload there too. C, at both locations and
// with an edit of its own, takes A's Second (against the first state, the state both had then) and
// then B's Shared: both sides now hold B's first change, C only as carried from the other location,
// and no kept base is that state, so the merge against C's Shared base from before the race keeps
// B's replaced value beside B's newer one. Nothing tells which version is the newer: the run says
// so rather than that every change was kept once.
TEST(TwoLocations, AMergePastAStateCarriedAcrossWarns)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, c{scratch.path(), "C"};
    a.linkSecond();
    c.linkSecond();
    Computer b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    serviceKeeps(a.copy, b.copy);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    // C's wallet is Shared's file as it came (its first sync of Second would find no wallet yet).
    serviceKeeps(a.copy, c.copy);
    serviceKeeps(a.copy, c.home);
    ASSERT_EQ(c.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(c.home, L"Visa", L"edited on C"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B's first"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B's second"));
    // The service keeps A's Second and B's Shared over C's uploads.
    serviceKeeps(b.copy, a.copy);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    serviceKeeps(a.secondCopy, c.secondCopy);
    serviceKeeps(b.copy, c.copy);

    const SyncResult last = c.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(last, SyncResult::Failed) << log.toStdString();
    const Content content = synctesting::contentOf(c.home, L"secret");
    std::set<std::wstring> notes;
    for (const auto& [name, values] : content)
        if (name.starts_with(L"Visa"))
            notes.insert(values.second);
    for (const wchar_t* kept : {L"edited on C", L"B's second"})
        EXPECT_EQ(notes.count(kept), 1u) << listed(content);
    if (notes.count(L"B's first")) {
        EXPECT_EQ(last, SyncResult::FinishedWithMessages);
        EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_EARLIERBASEPASTNEWERSTATE)) << log.toStdString();
        EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE)) << log.toStdString();
    }
}

// C's first sync of a wallet at two locations, with no wallet of its own yet: it makes its wallet
// from A's Second, which holds a picture B gave a card at Shared; B has since removed it there. No
// record of Shared is kept here and no kept base is the state both hold, so the sync is a union,
// which takes a picture one side lacks: the removed picture is back, and the run must say so
// although it kept no card twice and both sides hold the same cards.
TEST(TwoLocations, AFirstSyncUnionThatTakesBackARemovedPictureWarns)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, c{scratch.path(), "C"};
    a.linkSecond();
    c.linkSecond();
    Computer b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    serviceKeeps(a.copy, b.copy);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(b.home, L"Visa", DBWallet::DDCardRec::SLOT_PICTURE,
                                             synctesting::sampleBytes(300, 7), L"receipt.png"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::removeFile(b.home, L"Visa", DBWallet::DDCardRec::SLOT_PICTURE));
    serviceKeeps(b.copy, a.copy);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    serviceKeeps(a.secondCopy, c.secondCopy);
    serviceKeeps(b.copy, c.copy);

    const SyncResult last = c.sync(true);
    const QString log = runtest::newestRun();
    ASSERT_NE(last, SyncResult::Failed) << log.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(c.home);
    const auto visa = std::find_if(cards.begin(), cards.end(), [](const auto& card) { return card.name == L"Visa"; });
    ASSERT_NE(visa, cards.end()) << runtest::listed(cards);
    if (!visa->picture.empty()) {
        EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_FIRSTSYNCSHAREDPAST)) << log.toStdString();
        EXPECT_EQ(last, SyncResult::FinishedWithMessages);
    }
}

// As above, but C leaves the card alone and B's second change removes the picture its first gave
// the card: C takes the picture by way of Second, and merged against the older base it reads as
// C's own addition, so the one card kept has it back. Nothing was kept twice; the run must warn
// all the same.
TEST(TwoLocations, APictureRemovedPastAStateCarriedAcrossWarnsWhenBackInOneCard)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, c{scratch.path(), "C"};
    a.linkSecond();
    c.linkSecond();
    Computer b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    serviceKeeps(a.copy, b.copy);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    serviceKeeps(a.copy, c.copy);
    serviceKeeps(a.copy, c.home);
    ASSERT_EQ(c.sync(true), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(runtest::putFile(b.home, L"Visa", DBWallet::DDCardRec::SLOT_PICTURE,
                                             synctesting::sampleBytes(300, 7), L"receipt.png"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::removeFile(b.home, L"Visa", DBWallet::DDCardRec::SLOT_PICTURE));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B's second"));
    serviceKeeps(b.copy, a.copy);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    serviceKeeps(a.secondCopy, c.secondCopy);
    serviceKeeps(b.copy, c.copy);

    const SyncResult last = c.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(last, SyncResult::Failed) << log.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(c.home);
    const auto visa = std::find_if(cards.begin(), cards.end(), [](const auto& card) { return card.name == L"Visa"; });
    ASSERT_NE(visa, cards.end()) << runtest::listed(cards);
    EXPECT_EQ(visa->notes, L"B's second") << runtest::listed(cards);
    if (!visa->picture.empty()) {
        EXPECT_EQ(last, SyncResult::FinishedWithMessages) << log.toStdString();
        EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_MERGEDPASTNEWERSTATE) ||
                    logTells(log, Sync::IDS_SYNCLOG_EARLIERBASEPASTNEWERSTATE))
            << log.toStdString();
    }
}

// B, at Shared only, edits a card twice. A takes the first edit from Shared and writes it into
// Second, its wallet as that sync left it; C takes it from Second and meets the second edit at
// Shared. The state both hold there is B's first write, which C never read as a file: merged against
// nothing, or against C's own base of Shared from before it, the card was kept twice. A's write of
// Second says that it holds the cards of B's write, so C merges against its base of Second.
TEST(TwoLocations, AThirdComputersSecondEditIsTakenWhereItsFirstCameByTheOtherLocation)
{
    for (const bool firstSyncOfC : {true, false}) {
        SCOPED_TRACE(firstSyncOfC ? "C's first sync" : "C synced both before");
        ScratchFolder scratch;
        Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
        a.linkSecond();
        c.linkSecond();
        runtest::makeStartingWallet(a.home);
        ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
        carry(a, b);
        ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
        if (!firstSyncOfC) {
            carry(a, c);
            carrySecond(a, c);
            ASSERT_EQ(c.sync(true), SyncResult::Succeeded);
        }

        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        carry(b, a);
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited again on B"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        carry(b, c);
        carrySecond(a, c);

        const SyncResult result = c.sync(firstSyncOfC);
        const QString log = runtest::newestRun();
        EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
        EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKBASE)) << log.toStdString();
        const std::map<std::wstring, std::wstring> expected{
            {L"Visa", L"edited again on B"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}};
        for (const std::wstring& path : {c.home, c.copy, c.secondCopy})
            runtest::expectExactly(path, expected, QString::fromStdWString(path).toStdString());
    }
}

// B, at Shared alone, edits a card twice. A's replica of Shared takes the first edit; C takes the
// second from Shared and writes Second from it, having read B's first write never as a file. A then
// meets the second edit in Second and the first in Shared: the first is older than what Second holds,
// which only the marks C's wallet took along with the copy's newest one show. Merged as changed on
// both sides the card was kept twice with no warning, Second's write claiming Shared's very cards.
TEST(TwoLocations, AThirdComputersFirstEditMetAfterItsSecondIsTakenAsOlder)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
    a.linkSecond();
    c.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    carry(a, c);
    carrySecond(a, c);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(c.sync(true), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B's first"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B's second"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, c);
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);
    carrySecond(c, a);

    const SyncResult result = a.sync();
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"B's second"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}};
    for (const std::wstring& path : {a.home, a.copy, a.secondCopy})
        runtest::expectExactly(path, expected, QString::fromStdWString(path).toStdString());
}

// A, at both locations, takes B's change of a card from Shared and, sweeping Second again, writes it
// there; the run is killed at each of its flushes. C then merges A's Second with B's next change of
// the card at Shared, and A takes C's Second. Where the kill left A's Second with the change, the
// second sweep's merge is the state both hold: had the run left its first sweep's copy as the merge
// it stopped in, that copy would be older than both files, merged as on a first sync (the card kept
// twice) with the untrue cause that the sync data folder was put back. Where it left Second as it
// was, C's Second carries Shared's state that A took before the kill, and that state holds A's
// Second base: merged against that base, older than both, the card was kept twice.
TEST_P(TwoLocationsKilledAtEachFlush, ARunKilledAtAnyFlushOfItsTwoSweepsLeavesTheStateBothHold)
{
    ScratchFolder scratch, kept;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
    a.linkSecond();
    c.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    carry(a, c);
    carrySecond(a, c);
    ASSERT_EQ(c.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);

    const fs::path syncFolder = runtest::syncDataOf(a).parent_path();
    const runtest::SavedFolders saved({scratch.path(), syncFolder}, kept.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    int secondTookIt = 0, secondLeft = 0;
    for (const uint64_t n : runtest::flushesOfPart(flushes, GetParam(), kKilledRunParts)) {
        if (HasFailure())
            break;
        saved.putBack();
        const std::string when = "after a kill at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        const Content second = synctesting::contentOf(a.secondCopy, L"secret");
        const bool tookIt = second.count(L"Visa") && second.at(L"Visa").second == L"edited on B";
        secondTookIt += tookIt ? 1 : 0;
        secondLeft += tookIt ? 0 : 1;
        carrySecond(a, c);
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited again on B"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded) << when;
        carry(b, c);
        ASSERT_NE(c.sync(), SyncResult::Failed) << when;
        carrySecond(c, a);

        EXPECT_NE(a.sync(), SyncResult::Failed) << when;
        const QString log = runtest::newestRun();
        EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_BASEOLDERTHANSIDES)) << when << "\n" << log.toStdString();
        const std::map<std::wstring, std::wstring> expected{
            {L"Visa", L"edited again on B"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}};
        for (const std::wstring& path : {a.home, a.copy, a.secondCopy})
            runtest::expectExactly(path, expected, when + " in " + QString::fromStdWString(path).toStdString());
    }
    EXPECT_GT(secondTookIt, 0);
    EXPECT_GT(secondLeft, 0);
}

// B, at both locations, changes a card twice: its password, then its notes. A, which changed
// nothing, takes B's Second from the first change and B's Shared from the second. Only B's write of
// Shared says that it held the cards of the Second state A has just taken; A's wallet holds no such
// pair. Merged against A's own base of Shared, older than both, the card read as changed on both
// sides and was kept twice, the password change beside the card that has both changes.
TEST(TwoLocations, AWriteOfTheCopysOwnThatHoldsTheOtherFilesStateAsItsWriterSaysIsTheBase)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startAtBothLocations(a, b));
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, L"Visa", L"changed on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carrySecond(b, a);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);

    const SyncResult result = a.sync();
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
    for (const std::wstring& path : {a.home, a.copy, a.secondCopy}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        const auto visas = std::count_if(cards.begin(), cards.end(), [](const runtest::CardValues& card) {
            return card.name.rfind(L"Visa", 0) == 0;
        });
        EXPECT_EQ(visas, 1) << runtest::listed(cards);
        const auto visa = std::find_if(cards.begin(), cards.end(),
                                       [](const runtest::CardValues& card) { return card.name == L"Visa"; });
        ASSERT_NE(visa, cards.end()) << runtest::listed(cards);
        EXPECT_EQ(visa->password, L"changed on B") << runtest::listed(cards);
        EXPECT_EQ(visa->notes, L"edited on B") << runtest::listed(cards);
    }
}

// A, at both locations, takes B's change of a card from Shared, and the run is killed at each of
// its flushes; B then changes the card again and A syncs. Shared, with nothing to change, was not
// written, and the pair dropped the copy it read before its record named it, while the merge it
// had committed named a write Shared never took: a stop there left nothing of the state both hold,
// and A's next run merged as on a first sync, kept the card twice and said the sync data folder
// had been put back.
TEST_P(TwoLocationsKilledAtEachFlush, ARunKilledBeforeTheLocationTookItsWriteLeavesTheCopyItRead)
{
    ScratchFolder scratch, kept;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    a.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);

    const fs::path syncFolder = runtest::syncDataOf(a).parent_path();
    const runtest::SavedFolders saved({scratch.path(), syncFolder}, kept.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    for (const uint64_t n : runtest::flushesOfPart(flushes, GetParam(), kKilledRunParts)) {
        if (HasFailure())
            break;
        saved.putBack();
        const std::string when = "after a kill at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited again on B"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded) << when;
        carry(b, a);

        EXPECT_NE(a.sync(), SyncResult::Failed) << when;
        const QString log = runtest::newestRun();
        EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_BASEOLDERTHANSIDES)) << when << "\n" << log.toStdString();
        const std::map<std::wstring, std::wstring> expected{
            {L"Visa", L"edited again on B"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}};
        for (const std::wstring& path : {a.home, a.copy, a.secondCopy})
            runtest::expectExactly(path, expected, when + " in " + QString::fromStdWString(path).toStdString());
    }
}

// The wallet deletes a card and then holds this many more writes of each link's writer since its
// last sync with both (a location out of reach meanwhile, say). Within the marks kept below the
// counts its descent is shown and the deletion stays; past them the union says the wallet holds
// more writes than its record reaches back through, not that it was put back from a backup.
TEST(TwoLocations, AWalletWrittenPastItsRecordSaysSoNotThatItWasPutBack)
{
    for (const size_t writes : {size_t{1000}, Sync::WriterCounts::kLineDepth}) {
        ScratchFolder scratch;
        Computer a{scratch.path(), "A"};
        a.linkSecond();
        runtest::makeStartingWallet(a.home);
        ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Amex"));
        std::vector<uint64_t> writers;
        {
            synctesting::TestWallet wallet(a.home);
            ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
            std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
            ASSERT_EQ(wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
            writers = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size()).counts().writers();
        }
        ASSERT_EQ(writers.size(), 2u);
        ASSERT_NO_FATAL_FAILURE(runtest::writtenMoreOften(a.home, writers, writes));

        const SyncResult result = a.sync();
        const QString log = runtest::newestRun();
        EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED)) << writes << log.toStdString();
        const bool proven = writes < Sync::WriterCounts::kLineDepth;
        EXPECT_EQ(logTells(log, Sync::IDS_SYNCLOG_LOCALPASTITSRECORD), !proven) << writes << log.toStdString();
        if (proven) {
            EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
            for (const std::wstring& path : {a.home, a.copy, a.secondCopy}) {
                const Content content = synctesting::contentOf(path, L"secret");
                EXPECT_EQ(content.count(L"Amex"), 0u) << listed(content);
            }
        }
    }
}

// A, at both locations, changes a card's password; B, at Shared alone, renames the card and edits its
// notes (both in the protected part, so one conflict): B keeps both versions, its own under the card's
// id and A's as a copy that takes B's rename, and the same-name pass numbers the older id of the two.
// C, at both locations, takes A's Second, then B's Shared. Merged against C's own base of Shared, older
// than A's write that both hold, the source read as changed on both sides; where the pass had numbered
// it, it was numbered again ("Web B 2 2") beside the copy of A's version: that version twice. A's write
// of Shared, which B's file carries, holds the cards of A's Second that C took, so C merges against
// that state and keeps each version once, whichever id is the older (the card made on a computer whose
// clock ran a day behind, or a day ahead, of the one that made the copy).
TEST(TwoLocations, AVersionAThirdComputerNumberedIsKeptOnceByAComputerAtBoth)
{
    for (const std::time_t clockOff : {std::time_t{-86400}, std::time_t{86400}}) {
        SCOPED_TRACE(clockOff < 0 ? "the source's id the older" : "the copy's id the older");
        ScratchFolder scratch;
        Computer a{scratch.path(), "A"}, c{scratch.path(), "C"};
        a.linkSecond();
        Computer b{scratch.path(), "B"};
        {
            synctesting::TestWallet wallet(a.home);
            const uint64_t id = uint64_t(std::time(nullptr) + clockOff) << 32 | 1;
            ASSERT_EQ(wallet.addCard(L"Web", wallet.addCategory(L"Web"), L"first",
                                     [&](DBWallet::DDCardRec& card) {
                                         return card.SetLongLongField(DBWallet::DDCardRec::CARD_ID, id);
                                     }),
                      id);
        }
        ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
        serviceKeeps(a.copy, b.copy);
        ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
        // C's first sync makes its wallet from Shared; Second holds no wallet of C's replica yet.
        serviceKeeps(a.copy, c.copy);
        ASSERT_EQ(c.sync(true), SyncResult::Succeeded);
        c.linkSecond();

        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Web", L"changed on A"));
        ASSERT_NO_FATAL_FAILURE(runtest::rename(b.home, L"Web", L"Web B"));
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Web B", L"edited on B"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        serviceKeeps(a.copy, b.copy);
        ASSERT_EQ(b.sync(), SyncResult::FinishedWithMessages);
        // The pass numbered the older id: B's own version where the source's id is the older.
        const std::vector<runtest::CardValues> ofB = runtest::valuesOf(b.home);
        const auto numbered = std::find_if(ofB.begin(), ofB.end(),
                                           [](const runtest::CardValues& card) { return card.name == L"Web B 2"; });
        ASSERT_NE(numbered, ofB.end()) << runtest::listed(ofB);
        ASSERT_EQ(numbered->notes, clockOff < 0 ? L"edited on B" : L"first") << runtest::listed(ofB);
        serviceKeeps(b.copy, c.copy);
        serviceKeeps(a.secondCopy, c.secondCopy);

        const SyncResult result = c.sync();
        const QString log = runtest::newestRun();
        EXPECT_NE(result, SyncResult::Failed) << log.toStdString();
        using Version = std::pair<std::wstring, std::wstring>; // password, notes
        for (const std::wstring& path : {c.home, c.copy, c.secondCopy}) {
            const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
            std::set<std::wstring> names;
            std::set<Version> versions;
            for (const runtest::CardValues& card : cards) {
                names.insert(card.name);
                versions.insert({card.password, card.notes});
            }
            EXPECT_EQ(cards.size(), 2u) << runtest::listed(cards) << log.toStdString();
            EXPECT_EQ(names, (std::set<std::wstring>{L"Web B", L"Web B 2"})) << runtest::listed(cards);
            EXPECT_EQ(versions, (std::set<Version>{{L"changed on A", L"first"}, {L"", L"edited on B"}}))
                << runtest::listed(cards);
        }
    }
}

// Second is out of reach while the wallet deletes a card, edits another and syncs with Shared more
// often than the record of writes reaches back through. Back, Second merges as a union that says
// so, bringing the deletion back and keeping the edited card twice; Shared, unchanged since the
// wallet last synced with it, then takes that union's result. No other computer carried anything
// into Shared's copy: the line that one did is untrue. Second's old state, which Shared's copy
// carries from the first syncs, reads as taken after Shared's last sync, as the union puts that
// copy's mark in front of the wallet's marks, whose newest no longer list it.
TEST(TwoLocations, ALocationTakingTheOtherLocationsUnionSaysNoComputerCarriedIt)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"};
    a.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Amex"));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited while Second was away"));
    ASSERT_EQ(a.syncOnly(a.target), SyncResult::Succeeded);
    // Shared's many syncs: the wallet's writes under its writer, then one sync that records them.
    const uint64_t sharedWriter = runtest::writerOf(a);
    ASSERT_NE(sharedWriter, 0u);
    ASSERT_NO_FATAL_FAILURE(runtest::writtenMoreOften(a.home, {sharedWriter}, Sync::WriterCounts::kLineDepth));
    ASSERT_NE(a.syncOnly(a.target), SyncResult::Failed);

    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_LOCALPASTITSRECORD)) << log.toStdString();
    for (const wchar_t* untrue :
         {Sync::IDS_SYNCLOG_MERGEDPASTNEWERSTATE, Sync::IDS_SYNCLOG_EARLIERBASEPASTNEWERSTATE,
          Sync::IDS_SYNCLOG_OTHERLINKBASEPASTNEWERSTATE, Sync::IDS_SYNCLOG_MERGEDPASTUNKEPTSTATE})
        EXPECT_FALSE(logTells(log, untrue)) << QString::fromWCharArray(untrue).toStdString() << log.toStdString();
    const Content home = synctesting::contentOf(a.home, L"secret");
    EXPECT_EQ(home.count(L"Amex"), 1u) << listed(home);
    for (const std::wstring& path : {a.copy, a.secondCopy})
        EXPECT_EQ(synctesting::contentOf(path, L"secret"), home) << listed(home);
}

// Another computer set a new password, which reaches this computer in Shared's file first: its user
// types it once, and the wallet takes it. The run's later pairs open the wallet with it too: asked
// for it again and given nothing, they failed to unlock the wallet, and the run ended FAILED, saying
// nothing was synchronized, after it had written the wallet and Shared's file.
TEST(TwoLocations, ANewPasswordTakenFromOneLocationOpensTheWalletForTheOther)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"};
    a.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (const auto& [copy, password, setAt] :
         {std::tuple{a.secondCopy, L"middle", now + 3600}, std::tuple{a.copy, L"newer", now + 7200}}) {
        synctesting::TestWallet file(copy, 13, nullptr);
        ASSERT_EQ(file.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(file.changePassword(password, setAt), 0u);
    }

    synctesting::TestSyncDelegate delegate;
    delegate.passwordAnswers = {std::wstring(L"newer"), std::wstring(L"middle"), std::wstring(L"secret")};
    const SyncResult result = a.sync(delegate);
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(delegate.mergeQuestions.empty());
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCEXCEPTION_LOCKEDFORCHECKS)) << log.toStdString();
    for (const std::wstring& path : {a.home, a.copy, a.secondCopy}) {
        EXPECT_TRUE(synctesting::opensWith(path, L"newer")) << runtest::pathOf(path);
        EXPECT_FALSE(synctesting::opensWith(path, L"secret")) << runtest::pathOf(path);
    }
}

// A's user copies the Shared file from A's replica into another folder by hand, adds, edits and
// deletes cards there directly (no sync), then links that folder, while A's wallet changes another
// card. The copy is this wallet's own data, past the state A's base of Shared holds: its first sync
// takes every change once and brings nothing back, and says no record was lost.
TEST(TwoLocations, AFileCopiedByHandFromTheOtherLocationKeepsEveryChangeOnce)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);

    fs::copy_file(runtest::pathOf(a.copy), runtest::pathOf(a.secondCopy));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.secondCopy, L"Added there"));
    ASSERT_NO_FATAL_FAILURE(edit(a.secondCopy, L"Visa", L"edited there"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.secondCopy, L"Library"));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited here"));
    a.linkSecond();
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_DESCENTNOTRECORDED)) << log.toStdString();

    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"edited there"}, {L"Amex", L"edited here"}, {L"Gym", L"first"}, {L"Added there", L"new"}};
    carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : {std::pair{"A", a.home}, std::pair{"A's Shared", a.copy},
                                      std::pair{"A's copy", a.secondCopy}, std::pair{"B", b.home}})
        runtest::expectExactly(path, expected, where);
}

// A file copied by hand from the other location before that location's later writes: no kept base
// holds the write both files share, so the first sync there is a union; its warning names the cause,
// two files holding the same writes, not a record lost or a wallet copied from another computer.
TEST(TwoLocations, AFileCopiedByHandBeforeTheOtherLocationsLaterWritesNamesItsUnionsCause)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"};
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    const fs::path aside = scratch.path() / "aside.wlt";
    fs::copy_file(runtest::pathOf(a.copy), aside);
    // Past every base the other link keeps.
    for (int write = 1; write <= 10; ++write) {
        ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"write " + std::to_wstring(write)));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    }

    fs::copy_file(aside, runtest::pathOf(a.secondCopy));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.secondCopy, L"Added there"));
    a.linkSecond();
    ASSERT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_COPYSHARESOTHERLOCATIONSWRITES)) << log.toStdString();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_DESCENTNOTRECORDED)) << log.toStdString();
    const Content cards = synctesting::contentOf(a.home, L"secret");
    EXPECT_TRUE(cards.contains(L"Added there")) << listed(cards);
    // The union keeps both versions of Amex; the last write's is one of them.
    EXPECT_TRUE(std::ranges::any_of(cards, [](const auto& card) { return card.second.second == L"write 10"; }))
        << listed(cards);
}

// B's user changes Visa directly in B's replica of Shared; A's user copies that file by hand into
// another folder, deletes Visa there directly and links the folder, while the service brings the
// change to A's replica of Shared. A's run takes the deletion from the copy, then meets Shared's
// changed Visa: nothing on disk orders the two changes (here the deletion was made on a file that
// held the change), so Visa may stay only under a line that says a deletion may be back.
TEST(TwoLocations, ADeletionMadeOnACopyOfADirectlyChangedFileIsNeverUndoneUnwarned)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));

    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.copy, L"Visa", L"direct"));
    fs::copy_file(runtest::pathOf(b.copy), runtest::pathOf(a.secondCopy));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.secondCopy, L"Visa"));
    a.linkSecond();
    carry(b, a);
    const SyncResult result = a.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(result, SyncResult::Failed) << log.toStdString();
    const Content cards = synctesting::contentOf(a.home, L"secret");
    EXPECT_TRUE(cards.contains(L"Amex") && cards.contains(L"Library") && cards.contains(L"Gym")) << listed(cards);
    if (!cards.contains(L"Visa"))
        return;
    EXPECT_NE(result, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE)) << log.toStdString();
}

// Whether A writes Shared again (an edit of Visa) before B's first sync: Shared then no longer is
// the state both hold, only its writer's line names it.
class TwoLocationsDirectChangeBeforeAFirstSync : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(SharedWrittenAgain, TwoLocationsDirectChangeBeforeAFirstSync, ::testing::Bool());

// B's replica of Second is changed directly (a card deleted, another's notes set) before B's first
// sync, which makes B's wallet from it and then meets Shared, as A wrote it from a wallet that held
// Second's state unchanged (and maybe wrote it again since). No record of Shared is kept here, yet
// Shared's writer says which write holds that state's very cards, and B's wallet keeps the list of
// the write its changed file came from: merged against that state, the direct changes are B's and
// are taken, not undone by a union in the very run that took them.
TEST_P(TwoLocationsDirectChangeBeforeAFirstSync, IsTakenOnce)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startAtBothLocations(a, b));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.secondCopy, L"Library"));
    ASSERT_NO_FATAL_FAILURE(edit(b.secondCopy, L"Amex", L"direct"));
    const std::wstring visa = GetParam() ? L"A" : L"first";
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", visa));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        carry(a, b);
    }

    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_FIRSTSYNCSHAREDPAST)) << log.toStdString();
    const std::map<std::wstring, std::wstring> expected{{L"Visa", visa}, {L"Amex", L"direct"}, {L"Gym", L"first"}};
    for (const auto& [where, path] :
         {std::pair{"B", b.home}, std::pair{"B's Shared", b.copy}, std::pair{"B's Second", b.secondCopy}})
        runtest::expectExactly(path, expected, where);
    carry(b, a);
    carrySecond(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::expectExactly(a.home, expected, "A");
}

} // namespace twolocations
