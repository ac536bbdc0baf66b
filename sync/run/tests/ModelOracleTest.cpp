// The sync model's oracle: what a wallet must hold and must not, from what its users did knowing
// what. A judge that calls a sound merge wrong, or a wrong one sound, makes the long run's figures
// worthless, so its rules are pinned here on wallets written out by hand.
#include "sync/run/model/ModelOracle.h"
#include "sync/run/model/ComputerRun.h"

#include <gtest/gtest.h>

namespace {

using syncmodel::Anomalies;
using syncmodel::Knowledge;
using syncmodel::ModelCard;
using syncmodel::Oracle;
using syncmodel::Removal;
using syncmodel::Slot;
using syncmodel::ValueKey;
using syncmodel::WalletContent;

ValueKey notes(const wchar_t* value) { return {1, Slot::Notes, value}; }
ValueKey password(const wchar_t* value) { return {1, Slot::Password, value}; }

// A wallet of cards of lineage 1, each its notes and password.
WalletContent wallet(std::vector<std::pair<const wchar_t*, const wchar_t*>> cards)
{
    WalletContent content;
    content.opened = true;
    uint64_t id = 0;
    for (const auto& [notesValue, passwordValue] : cards) {
        ModelCard card;
        card.id = ++id;
        card.lineage = 1;
        card.name = id == 1 ? L"L1n0" : L"L1n0 2";
        card.values = {{Slot::Name, L"L1n0"}, {Slot::Notes, notesValue}, {Slot::Password, passwordValue}};
        content.cards.push_back(card);
    }
    return content;
}

// A made the card (notes t0, password p0); both computers then knew it.
struct Made {
    Oracle oracle;
    int made = oracle.event({});
    Made()
    {
        oracle.gave(made, {1, Slot::Name, L"L1n0"});
        oracle.gave(made, notes(L"t0"));
        oracle.gave(made, password(L"p0"));
    }
    Anomalies judge(const WalletContent& content) { return anomaliesIn(content, oracle, oracle.liveValues()); }
};

TEST(ModelOracle, AValueEditedAwayKnowinglyIsGoneAndItsNewValueLive)
{
    Made seed;
    const int edit = seed.oracle.event({seed.made});
    seed.oracle.gave(edit, notes(L"t1"));
    seed.oracle.kept(edit, password(L"p0"));
    seed.oracle.removed(edit, notes(L"t0"), Removal::Edit);

    EXPECT_TRUE(seed.judge(wallet({{L"t1", L"p0"}})).empty());
    // The same card twice, one with the notes edited away: an edit doubled.
    EXPECT_EQ(seed.judge(wallet({{L"t1", L"p0"}, {L"t0", L"p0"}})).editedBack, std::set<ValueKey>{notes(L"t0")});
    // The new notes missing: a lost value.
    EXPECT_EQ(seed.judge(wallet({{L"t0", L"p0"}})).lost, std::set<ValueKey>{notes(L"t1")});
}

TEST(ModelOracle, AConflictCopyKeepsTheOtherSidesVersionWhole)
{
    // A edits the notes, B (not knowing it) the notes and the password: two versions, each whole.
    Made seed;
    const int onA = seed.oracle.event({seed.made});
    seed.oracle.gave(onA, notes(L"tA"));
    seed.oracle.kept(onA, password(L"p0"));
    seed.oracle.removed(onA, notes(L"t0"), Removal::Edit);
    const int onB = seed.oracle.event({seed.made});
    seed.oracle.gave(onB, notes(L"tB"));
    seed.oracle.gave(onB, password(L"pB"));
    seed.oracle.removed(onB, notes(L"t0"), Removal::Edit);
    seed.oracle.removed(onB, password(L"p0"), Removal::Edit);

    EXPECT_TRUE(seed.judge(wallet({{L"tB", L"pB"}, {L"tA", L"p0"}})).empty());
    const Anomalies oneLost = seed.judge(wallet({{L"tB", L"pB"}}));
    EXPECT_EQ(oneLost.lost, std::set<ValueKey>{notes(L"tA")});
}

TEST(ModelOracle, ADeletionComesBackOnlyWhereAChangeMadeWithoutKnowingItContestsIt)
{
    for (const bool contested : {false, true}) {
        Made seed;
        const int deletion = seed.oracle.event({seed.made});
        for (const ValueKey& key : {ValueKey{1, Slot::Name, L"L1n0"}, notes(L"t0"), password(L"p0")})
            seed.oracle.removed(deletion, key, Removal::Delete);
        if (contested) {
            const int edit = seed.oracle.event({seed.made});
            seed.oracle.gave(edit, password(L"p1"));
            seed.oracle.kept(edit, notes(L"t0"));
            seed.oracle.removed(edit, password(L"p0"), Removal::Edit);
        }
        const Anomalies found = seed.judge(wallet({{L"t0", contested ? L"p1" : L"p0"}}));
        EXPECT_EQ(found.deletedBack.empty(), contested) << (contested ? "contested" : "uncontested");
        EXPECT_TRUE(found.lost.empty());
    }
}

// A edits the notes and syncs (t1), edits them again (t2) and deletes the card; B, not knowing, had
// changed the password. The card comes back as the other side holds it: with the notes both last
// had, which A edited away only in its own wallet. Uncontested, those notes back are an edit doubled,
// and so are they where B, having taken them, edited them away apart from the deletion.
TEST(ModelOracle, ADeletedCardComesBackWithWhatItsComputerLastSynced)
{
    enum class Other { Nothing, ChangesPassword, EditsNotesAway };
    for (const Other other : {Other::Nothing, Other::ChangesPassword, Other::EditsNotesAway}) {
        Made seed;
        const int synced = seed.oracle.event({seed.made});
        seed.oracle.gave(synced, notes(L"t1"));
        seed.oracle.kept(synced, password(L"p0"));
        seed.oracle.removed(synced, notes(L"t0"), Removal::Edit);
        const int again = seed.oracle.event({seed.made, synced});
        seed.oracle.gave(again, notes(L"t2"));
        seed.oracle.kept(again, password(L"p0"));
        seed.oracle.removed(again, notes(L"t1"), Removal::Edit);
        const int deletion = seed.oracle.event({seed.made, synced, again});
        for (const ValueKey& key : {ValueKey{1, Slot::Name, L"L1n0"}, notes(L"t2"), password(L"p0")})
            seed.oracle.removed(deletion, key, Removal::Delete);
        seed.oracle.heldWhenSynced(deletion, notes(L"t1"));
        const wchar_t* passwordValue = L"p0";
        if (other == Other::ChangesPassword) {
            const int edit = seed.oracle.event({seed.made});
            seed.oracle.gave(edit, password(L"p1"));
            seed.oracle.kept(edit, notes(L"t0"));
            seed.oracle.removed(edit, password(L"p0"), Removal::Edit);
            passwordValue = L"p1";
        } else if (other == Other::EditsNotesAway) {
            const int edit = seed.oracle.event({seed.made, synced});
            seed.oracle.gave(edit, notes(L"tB"));
            seed.oracle.kept(edit, password(L"p0"));
            seed.oracle.removed(edit, notes(L"t1"), Removal::Edit);
        }
        const Anomalies found = seed.judge(wallet({{L"t1", passwordValue}}));
        EXPECT_EQ(found.editedBack.empty() && found.deletedBack.empty(), other == Other::ChangesPassword)
            << static_cast<int>(other);
        if (other != Other::EditsNotesAway)
            EXPECT_TRUE(found.lost.empty()) << static_cast<int>(other);
    }
}

TEST(ModelOracle, AFileIsJudgedByWhatItKnows)
{
    Made seed;
    const int edit = seed.oracle.event({seed.made});
    seed.oracle.gave(edit, notes(L"t1"));
    seed.oracle.removed(edit, notes(L"t0"), Removal::Edit);
    const WalletContent old = wallet({{L"t0", L"p0"}});

    // A file that has not taken the edit in yet holds the old notes rightly, and need not hold the new.
    const Knowledge before{seed.made};
    EXPECT_TRUE(anomaliesIn(old, seed.oracle, seed.oracle.liveValues(&before), &before).empty());
    const Knowledge after{seed.made, edit};
    const Anomalies found = anomaliesIn(old, seed.oracle, seed.oracle.liveValues(&after), &after);
    EXPECT_EQ(found.editedBack, std::set<ValueKey>{notes(L"t0")});
    EXPECT_EQ(found.lost, std::set<ValueKey>{notes(L"t1")});
}

TEST(ModelOracle, ASetBackValueIsLiveAgainAndAValueNoPlaceHoldsIsGoneForAll)
{
    Made seed;
    const int away = seed.oracle.event({seed.made});
    seed.oracle.gave(away, notes(L"t1"));
    seed.oracle.removed(away, notes(L"t0"), Removal::Edit);
    const int back = seed.oracle.event({seed.made, away});
    seed.oracle.gave(back, notes(L"t0"));
    seed.oracle.removed(back, notes(L"t1"), Removal::Edit);
    EXPECT_TRUE(seed.oracle.live(notes(L"t0")));
    EXPECT_FALSE(seed.oracle.live(notes(L"t1")));

    // Another computer that still had t0 replaced it, not knowing of the set-back: a merge sees that
    // side changed and the other as the base had it, so t0 may go, or stay.
    Made raced = Made();
    const int replaced = raced.oracle.event({raced.made});
    raced.oracle.gave(replaced, notes(L"t1"));
    raced.oracle.removed(replaced, notes(L"t0"), Removal::Edit);
    const int setBack = raced.oracle.event({raced.made, replaced});
    raced.oracle.gave(setBack, notes(L"t0"));
    raced.oracle.removed(setBack, notes(L"t1"), Removal::Edit);
    const int elsewhere = raced.oracle.event({raced.made});
    raced.oracle.gave(elsewhere, notes(L"t2"));
    raced.oracle.removed(elsewhere, notes(L"t0"), Removal::Edit);
    EXPECT_FALSE(raced.oracle.live(notes(L"t0")));
    EXPECT_TRUE(raced.oracle.keptSomewhere(notes(L"t0")));

    // The set-back value lost with a restore no other place survived: gone, whatever a file knows.
    const int vanished = seed.oracle.event({seed.made, away, back});
    seed.oracle.removed(vanished, notes(L"t0"), Removal::Restore);
    const Knowledge none{seed.made, away, back};
    EXPECT_FALSE(seed.oracle.live(notes(L"t0"), &none));
}

// B deletes the card while C renames it: a file that knows the rename holds the old name back as
// an edit undone, one that knows the deletion as a deletion undone. One value back all the same: a
// run that read it in the one file and wrote it to the other did not bring it back.
TEST(ModelOracle, AValueBackIsOneValueWhicheverRemovalAFileKnows)
{
    Made seed;
    const ValueKey name{1, Slot::Name, L"L1n0"};
    const int deletion = seed.oracle.event({seed.made});
    for (const ValueKey& key : {name, notes(L"t0"), password(L"p0")})
        seed.oracle.removed(deletion, key, Removal::Delete);
    const int rename = seed.oracle.event({seed.made});
    seed.oracle.gave(rename, {1, Slot::Name, L"L1n1"});
    seed.oracle.kept(rename, notes(L"t0"));
    seed.oracle.kept(rename, password(L"p0"));
    seed.oracle.removed(rename, name, Removal::Edit);
    const WalletContent back = wallet({{L"t0", L"p0"}});

    const Knowledge renamed{seed.made, rename};
    const Anomalies inRenamed = anomaliesIn(back, seed.oracle, {}, &renamed);
    const Knowledge deleted{seed.made, deletion};
    const Anomalies inDeleted = anomaliesIn(back, seed.oracle, {}, &deleted);
    EXPECT_EQ(inRenamed.editedBack, std::set<ValueKey>{name});
    EXPECT_TRUE(inRenamed.deletedBack.empty());
    EXPECT_TRUE(inDeleted.editedBack.empty());
    EXPECT_TRUE(inDeleted.deletedBack.count(name));
    EXPECT_TRUE(syncmodel::valuesBack(inDeleted).count(name));
    EXPECT_EQ(syncmodel::valuesBack(inRenamed), std::set<ValueKey>{name});
}

// A run is warned only by a line that tells what its merge may have brought back or kept twice; a
// line naming one card kept in two versions (a conflict) or renamed beside another of its name tells
// of that card alone, whatever its colour. A copy that stays a card of its own although its side
// changed its source is a warning: the version kept beside it may hold what that side changed.
TEST(ModelOracle, ALineAboutOneCardKeptTwiceIsNoWarning)
{
    auto runWith = [](const std::string& line) {
        const std::string log = "<span>Sync Starting at 15 Dec 2026 14:00:00</span><br/>"
                                "<span style=\"color:blue\">" +
                                line +
                                "</span><br/><span>SYNC RESULT: SUCCESS - Kestrin was able to sync all wallets to all "
                                "locations.</span><br/><span>Sync Ended at 15 Dec 2026 14:00:01</span><br/>\n";
        return syncmodel::newestRun(std::string(), log);
    };
    for (const char* line :
         {"The card \"L1n0\" was changed on both sides; one copy was renamed \"L1n0 2\".",
          "The card \"L1n0\" was changed on both sides; the other version was kept as the card \"L1n1\".",
          "The card \"L6n0\" differs between the two wallets, and without a last-sync copy of it neither version can "
          "be taken as the newer, so both were kept; one was renamed \"L6n0 2\".",
          "The card \"L2n0\" differs between the two wallets, and without a last-sync copy of it neither version can "
          "be taken as the newer, so the other version was kept as the card \"L2n1\".",
          "The card \"L6n0\" has the name of another card in its category; it was renamed \"L6n0 2\"."}) {
        const syncmodel::RunLog run = runWith(line);
        EXPECT_FALSE(run.warned) << line;
        EXPECT_EQ(run.warnings.size(), 1u) << line;
    }
    for (const char* line :
         {"The copy on Shared does not hold this computer's last upload there, made at 14:32 (another copy was kept in "
          "its place); it was merged as on a first sync, so nothing was deleted: a card deleted on either side since "
          "the last sync is back, and a card changed on either side since was kept in both versions.",
          "The card \"L3n0\" on the device will be ignored because it has the same card ID as another card \"L4n0\".",
          "The card \"L1n0\", the version of a card changed on both sides that Home.wlt had then, stays a card of its "
          "own, as it holds a value that no other card has, and it takes the changes made to that card there since."})
        EXPECT_TRUE(runWith(line).warned) << line;
}

// Where every base is what both sides last held, a card is changed on both sides only where each side
// knows a change of it (a value given, kept or removed) that the other does not.
TEST(ModelOracle, ACardChangedOnBothSidesIsOneEachSideChangedUnknownToTheOther)
{
    Made seed;
    const int onA = seed.oracle.event({seed.made});
    seed.oracle.gave(onA, notes(L"tA"));
    seed.oracle.removed(onA, notes(L"t0"), Removal::Edit);
    const int onB = seed.oracle.event({seed.made});
    seed.oracle.gave(onB, password(L"pB"));
    seed.oracle.removed(onB, password(L"p0"), Removal::Edit);
    const int otherCard = seed.oracle.event({});
    seed.oracle.gave(otherCard, {2, Slot::Name, L"L2n0"});
    const int deletedOnB = seed.oracle.event({seed.made});
    seed.oracle.removed(deletedOnB, notes(L"t0"), Removal::Delete);

    const int made = seed.made;
    const struct {
        Knowledge local, localAtMost, remote;
        bool oneSideOnly;
    } cases[] = {
        {{made, onA}, {made, onA}, {made}, true},
        {{made}, {made}, {made, onB}, true},
        {{made, onA}, {made, onA}, {made, onB}, false},
        // A change of another card is none of this one's.
        {{made, onA}, {made, onA}, {made, otherCard}, true},
        // A deletion is a change.
        {{made, onA}, {made, onA}, {made, deletedOnB}, false},
        // The local side may have taken in A's change from the pair before: both, as far as is known.
        {{made}, {made, onA}, {made, onB}, false},
        {{made}, {made, onB}, {made, onB}, true},
    };
    for (const auto& each : cases)
        EXPECT_EQ(seed.oracle.changedOnOneSideOnly(1, each.local, each.localAtMost, each.remote), each.oneSideOnly)
            << each.local.size() << " " << each.localAtMost.size() << " " << each.remote.size();
}

// A line that a card was changed on both sides, or that every change was kept once, is read with the
// location of its pair.
TEST(ModelOracle, ALineOfWhatAMergeKeptIsReadWithItsPairsLocation)
{
    const std::string log =
        "<span>Sync Starting at 15 Dec 2026 14:00:00</span><br/>"
        "<span>Syncing <span style=color:green>/m/A/home/wallet/Home.wlt</span> with <span "
        "style=color:green>Second</span></span><br/>"
        "<span style=\"color:blue\">The card \"L5n0\" was changed on both sides; one copy was renamed \"L5n0 "
        "2\".</span><br/>"
        "<span>Syncing <span style=color:green>/m/A/home/wallet/Home.wlt</span> with <span "
        "style=color:green>Shared</span></span><br/>"
        "<span style=\"color:blue\">The card \"L3n1\" was changed on both sides; the other version was kept as the "
        "card \"L3n2\".</span><br/>"
        "<span style=\"color:blue\">The card \"L4n0\" has the name of another card in its category; it was "
        "renamed \"L4n0 2\".</span><br/>"
        "<span>The copy on Shared does not hold this computer's last upload there but descends from the copy before "
        "it; it was merged against what both sides had then, so every change of both sides was kept once and "
        "deletions were applied.</span><br/>"
        "<span>SYNC RESULT: SUCCESS</span><br/><span>Sync Ended at 15 Dec 2026 14:00:01</span><br/>\n";
    const syncmodel::RunLog run = syncmodel::newestRun(std::string(), log);
    ASSERT_EQ(run.changedOnBothSides.size(), 2u);
    EXPECT_EQ(run.changedOnBothSides[0].location, "Second");
    EXPECT_EQ(run.changedOnBothSides[0].card, "L5n0");
    EXPECT_EQ(run.changedOnBothSides[1].location, "Shared");
    EXPECT_EQ(run.changedOnBothSides[1].card, "L3n1");
    EXPECT_EQ(run.keptOnceAt, std::vector<std::string>{"Shared"});
    // A merge that kept a card twice says so instead.
    const syncmodel::RunLog keptTwice = syncmodel::newestRun(
        std::string(), "<span>Syncing <span>/m/A/home/wallet/Home.wlt</span> with <span>Shared</span></span><br/>"
                       "<span>The copy on Shared does not hold this computer's last upload there but descends from "
                       "the copy before it; it was merged against what both sides had then, so deletions were "
                       "applied, a card changed on one side took that change, and a card changed on both sides was "
                       "kept in both versions.</span><br/><span>Sync Ended at 15 Dec 2026 14:00:01</span><br/>\n");
    EXPECT_TRUE(keptTwice.keptOnceAt.empty());
}

// A run killed before its end line leaves its lines above the run before it: the older run's lines,
// a card changed on both sides and its result among them, are not the killed run's (plain seed 30114).
TEST(ModelOracle, AKilledRunHasOnlyTheLinesAboveTheRunBeforeIt)
{
    const std::string killed =
        "<hr>\n<span>Sync Starting at 15 Dec 2026 14:02:00</span><br/>"
        "<span>Syncing <span>/m/A/home/wallet/Home.wlt</span> with <span>Shared</span></span><br/>"
        "<span>The wallet Home.wlt on Shared was updated.</span><br/>";
    const std::string finished =
        "<hr>\n<span>Sync Starting at 15 Dec 2026 14:00:00</span><br/>"
        "<span>Syncing <span>/m/A/home/wallet/Home.wlt</span> with <span>Shared</span></span><br/>"
        "<span style=\"color:blue\">The card \"L2n0\" was changed on both sides; one copy was renamed \"L2n0 "
        "2\".</span><br/><span>SYNC RESULT: SUCCESS</span><br/><span>Sync Ended at 15 Dec 2026 14:00:01</span><br/>\n";
    const syncmodel::RunLog run = syncmodel::newestRun(finished, killed + finished);
    EXPECT_TRUE(run.written);
    EXPECT_TRUE(run.changedOnBothSides.empty());
    EXPECT_TRUE(run.warnings.empty());
    EXPECT_TRUE(run.resultLine.empty());
    // The finished run as the newest keeps its own lines.
    EXPECT_EQ(syncmodel::newestRun(std::string(), finished).changedOnBothSides.size(), 1u);
}

// The warnings whose cause the model knows happened or not: another computer under this one's
// record, and an older version's write; other lines name neither.
TEST(ModelOracle, AWarningOfAnotherWriterOrAnOlderVersionIsKnownForWhatItNames)
{
    auto runWith = [](const std::string& line) {
        return syncmodel::newestRun(std::string(), "<span style=\"color:blue\">" + line +
                                                       "</span><br/><span>SYNC RESULT: SUCCESS</span><br/>"
                                                       "<span>Sync Ended at 15 Dec 2026 14:00:01</span><br/>\n");
    };
    const syncmodel::RunLog shared =
        runWith("The copy on Shared holds a sync made under this computer's sync record that this computer did not "
                "make (a home folder or sync data folder copied from this computer, or an older version of this "
                "program); this computer syncs under a record of its own from now on.");
    EXPECT_TRUE(shared.namesSharedWriter);
    EXPECT_FALSE(shared.namesOlderVersion);
    const syncmodel::RunLog older =
        runWith("The copy on Shared was written by an older version of this program, which does not record which "
                "sync set its counts, so whether a home folder or sync data folder copied from this computer synced "
                "it cannot be checked.");
    EXPECT_TRUE(older.namesOlderVersion);
    EXPECT_FALSE(older.namesSharedWriter);
    const syncmodel::RunLog pastTheMarks =
        runWith("The copy on Shared was written more often since this computer last synced it than the record of its "
                "writes reaches back, so whether a home folder or sync data folder copied from this computer, or an "
                "older version of this program, synced it in that time cannot be checked.");
    EXPECT_FALSE(pastTheMarks.namesOlderVersion);
    EXPECT_FALSE(pastTheMarks.namesSharedWriter);
}

// A killed run's file knows the locations the run had read when it last committed that file, by
// the run's own record: not by its last pair with the file (a later sweep may read another location
// and be killed before it commits the file again), nor by its log (a pair's lines reach the log only
// after the pair's commit, so a wallet that took a location's merge may stand before any line of it).
TEST(ModelOracle, AKilledRunsFileKnowsWhatTheRunHadReadWhenItLastCommittedIt)
{
    using syncmodel::FileSeen;
    namespace fs = std::filesystem;
    const fs::path wallet = "/m/A/home/wallet/Home.wlt", second = "/m/A/Second/Home.wlt",
                   shared = "/m/A/Shared/Home.wlt";
    const std::vector<FileSeen> killedInSecondSweep = {
        {true, wallet}, {true, second}, {false, wallet}, {false, second}, // first sweep: Second
        {true, wallet}, {true, shared}, {false, wallet}, {false, shared}, // Shared
        {true, wallet}, {true, second}, {false, wallet}};                 // second sweep, killed before Second's commit
    const std::vector<FileSeen> killedAfterFirstPairsCommit = {{true, wallet}, {true, shared}, {false, wallet}};
    const struct {
        const char* what;
        const std::vector<FileSeen>& seen;
        fs::path written;
        std::vector<fs::path> read;
    } cases[] = {
        {"committed in the first sweep only", killedInSecondSweep, second, {wallet, second}},
        {"committed again in the second sweep",
         killedInSecondSweep,
         wallet,
         {wallet, second, wallet, shared, wallet, second}},
        {"its pair's merge committed, no log line yet", killedAfterFirstPairsCommit, wallet, {wallet, shared}},
        {"never committed: all the run read", killedAfterFirstPairsCommit, second, {wallet, shared}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(syncmodel::readBeforeWriting(c.seen, c.written), c.read) << c.what;
}

} // namespace

// C's home was copied; the copy changed the password, and a merge of C's kept both versions, each
// computer's own, under a warning. The copy then edits the notes of its version: the notes it edited
// away live on in C's version, which its next run carries as read. That doubling is the earlier
// merge's, not the carrying run's; keeping the copy's own edited version beside its edit is the run's.
TEST(ModelOracle, AValueEditedAwayInOneOfTwoKeptVersionsIsCarriedNotDoubled)
{
    Made seed;
    const int copyPassword = seed.oracle.event({seed.made});
    seed.oracle.gave(copyPassword, password(L"p1"));
    seed.oracle.kept(copyPassword, {1, Slot::Name, L"L1n0"});
    seed.oracle.kept(copyPassword, notes(L"t0"));
    seed.oracle.removed(copyPassword, password(L"p0"), Removal::Edit);
    const int copyNotes = seed.oracle.event({seed.made, copyPassword});
    seed.oracle.gave(copyNotes, notes(L"t1"));
    seed.oracle.kept(copyNotes, {1, Slot::Name, L"L1n0"});
    seed.oracle.kept(copyNotes, password(L"p1"));
    seed.oracle.removed(copyNotes, notes(L"t0"), Removal::Edit);

    const WalletContent bothKept = wallet({{L"t0", L"p1"}, {L"t0", L"p0"}});
    const WalletContent copyAlone = wallet({{L"t0", L"p1"}});
    struct Case {
        const char* what;
        WalletContent read, written;
        std::set<ValueKey> carried;
    } cases[] = {
        {"the original's version carried beside the edit",
         bothKept,
         wallet({{L"t1", L"p1"}, {L"t0", L"p0"}}),
         {notes(L"t0")}},
        {"the copy's edited version kept too", bothKept, wallet({{L"t1", L"p1"}, {L"t0", L"p0"}, {L"t0", L"p1"}}), {}},
        {"the run made the second version", copyAlone, wallet({{L"t1", L"p1"}, {L"t0", L"p0"}}), {}},
    };
    for (const Case& each : cases) {
        const Anomalies found = seed.judge(each.written);
        ASSERT_TRUE(found.editedBack.count(notes(L"t0"))) << each.what;
        EXPECT_EQ(carriedInKeptVersion(seed.oracle, each.written, found.editedBack, {&each.read}), each.carried)
            << each.what;
    }
}
