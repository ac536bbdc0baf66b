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

// A run's log as the sync writes it: the newest run first, each line ended by "<br/>", a warning
// in blue.
std::string runLogWith(const std::string& line)
{
    return "<hr>\n<span>Sync Starting at 15 Dec 2026 10:00:00 with Tandrel 1.0.0.0</span><br/>\n"
           "&nbsp;<span style=\"color:blue\">" +
           line +
           "</span><br/>\n<span>SYNC RESULT: SUCCESS - Kestrin was able to sync the wallet.</span><br/>\n"
           "<span>Sync Ended at 15 Dec 2026 10:00:00</span><br/>\n<hr>\n";
}

// A card changed on both sides and kept in two versions tells of a conflict, and warns of nothing
// lost or brought back; a copy that stays a card of its own although its side changed its source
// is a warning (the version kept beside it may hold what that side changed), though its line names
// a card changed on both sides too.
TEST(ModelRunLog, AConflictIsNoWarningAndACopyKeptAsACardIsOne)
{
    const char* conflicts[] = {
        "The card \"Visa\" was changed on both sides; one copy was renamed \"Visa 2\".",
        "The card \"Visa\" was changed on both sides; the other version was kept as the card \"Visa 2\"."};
    for (const char* line : conflicts) {
        const syncmodel::RunLog run = syncmodel::newestRun("", runLogWith(line));
        EXPECT_EQ(run.warnings.size(), 1u) << line;
        EXPECT_FALSE(run.warned) << line;
    }
    const syncmodel::RunLog kept = syncmodel::newestRun(
        "", runLogWith("The card \"Visa\", the version of a card changed on both sides that Home.wlt had then, "
                       "stays a card of its own, as it holds a value that no other card has, and it takes the "
                       "changes made to that card there since."));
    EXPECT_TRUE(kept.warned);
}

} // namespace
