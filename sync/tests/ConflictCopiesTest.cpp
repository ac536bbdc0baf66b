#include "MergeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mergetest;

namespace {

constexpr uint16_t kCardNumber = 0x8016; // of the protected part
constexpr uint16_t kHeaderText = 0x8007; // of the plain part

WalletSpec walletWith(std::vector<CardSpec> cards) { return {{{1, L"Bank"}}, std::move(cards)}; }

CardSpec visa(int64_t id, const wchar_t* number) { return {id, 1, L"Visa", {{kCardNumber, number}}}; }

WalletSpec specOf(synctesting::MemoryWalletView& side)
{
    WalletSpec spec{{{1, L"Bank"}}, {}};
    for (const auto& [id, card] : cardsOf(side))
        spec.cards.push_back({id,
                              card.category,
                              card.name,
                              {card.fields.begin(), card.fields.end()},
                              card.shortcutTo,
                              {card.shorts.begin(), card.shorts.end()}});
    return spec;
}

// The numbers a side holds, sorted: what a user sees of the merge, whatever ids and names it gave.
std::vector<std::wstring> numbersOf(synctesting::MemoryWalletView& side)
{
    std::vector<std::wstring> numbers;
    for (const auto& [id, card] : cardsOf(side))
        numbers.push_back(card.fields.at(kCardNumber));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Computer A set the number to 2222 and uploaded; computer B, which had set 3333, merged that upload:
// B's version keeps card 10, A's is kept as a copy under a new id.
struct ConflictMergedByB {
    ConflictMergedByB() : ConflictMergedByB(visa(10, L"2222")) {}
    // A's version of card 10 as given.
    explicit ConflictMergedByB(const CardSpec& ofA, const CardSpec& ofB = visa(10, L"3333"))
        : trio(walletWith({ofB}), walletWith({ofA}), walletWith({visa(10, L"1111")}))
    {
        trio.merge();
        uploaded = specOf(trio.remote);
        for (const auto& card : uploaded.cards)
            if (card.id != 10)
                copyId = card.id;
    }
    Trio trio;
    WalletSpec uploaded;
    int64_t copyId = 0;
};

// What both sides of A's merge hold, checked to agree (and the base to be the merged card set).
std::vector<std::wstring> agreedNumbers(Trio& trio)
{
    const auto numbers = numbersOf(trio.local);
    EXPECT_EQ(numbersOf(trio.remote), numbers);
    EXPECT_EQ(numbersOf(trio.base), numbers);
    return numbers;
}

} // namespace

TEST(ConflictCopies, TheMergeRecordsWhatACopyKeeps)
{
    ConflictMergedByB b;
    ASSERT_NE(b.copyId, 0);
    ASSERT_EQ(b.trio.copies.entries().size(), 1u);
    const Sync::CopyOrigin& origin = b.trio.copies.entries()[0];
    EXPECT_EQ(origin.copyId, b.copyId);
    EXPECT_EQ(origin.sourceId, 10);
    // The version kept is A's card as A had it; the copy is the same value (the name pass renamed the
    // source, whose id is the smaller).
    EXPECT_EQ(origin.kept, makeCard(visa(10, L"2222"))->versionDigest());
    EXPECT_EQ(origin.copy, origin.kept);
    EXPECT_EQ(cardsOf(b.trio.local).at(10).name, L"Visa 2");
}

TEST(ConflictCopies, ACopyFollowsALaterChangeOfItsSourceOnTheSideItCameFrom)
{
    // A merges B's upload against its base {10: 2222}, after it did what the row says to card 10.
    struct Case {
        const char* what;
        std::vector<CardSpec> localCards;
        bool copyEditedByAUser = false;
        bool sourceDeletedByB = false;
        bool fieldAddedByB = false;
        bool listLost = false;
        bool copyOnTheLocalSide = false;
        std::vector<std::wstring> expected;
    };
    const std::vector<Case> cases{
        {.what = "edited after the copy was made", .localCards = {visa(10, L"4444")}, .expected = {L"3333", L"4444"}},
        {.what = "deleted after the copy was made", .localCards = {}, .expected = {L"3333"}},
        {.what = "left alone: both versions stay", .localCards = {visa(10, L"2222")}, .expected = {L"2222", L"3333"}},
        {.what = "another field edited: the copy still holds a number nobody edited away",
         .localCards = {{10, 1, L"Visa", {{kCardNumber, L"2222"}, {kHeaderText, L"changed on A"}}}},
         .expected = {L"2222", L"3333"}},
        {.what = "a user changed the copy: the user's card",
         .localCards = {visa(10, L"4444")},
         .copyEditedByAUser = true,
         .expected = {L"3333", L"4444", L"5555"}},
        {.what = "deleted by B, edited by A",
         .localCards = {visa(10, L"4444")},
         .sourceDeletedByB = true,
         .expected = {L"4444"}},
        {.what = "a field B added to its card since, which the copy lacks: no value of the copy's",
         .localCards = {visa(10, L"4444")},
         .fieldAddedByB = true,
         .expected = {L"3333", L"4444"}},
        {.what = "renamed by A: the copy still holds a number nobody edited away",
         .localCards = {{10, 1, L"Visa Gold", {{kCardNumber, L"2222"}}}},
         .expected = {L"2222", L"3333"}},
        {.what = "no list names the card: an ordinary card",
         .localCards = {visa(10, L"4444")},
         .listLost = true,
         .expected = {L"2222", L"3333", L"4444"}},
        {.what = "the copy on the local side, the source edited on the remote",
         .localCards = {visa(10, L"4444")},
         .copyOnTheLocalSide = true,
         .expected = {L"3333", L"4444"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConflictMergedByB b;
        WalletSpec uploaded = b.uploaded;
        for (auto& card : uploaded.cards)
            if (card.id == b.copyId && c.copyEditedByAUser)
                card.fields = {{kCardNumber, L"5555"}};
        if (c.sourceDeletedByB)
            std::erase_if(uploaded.cards, [](const CardSpec& card) { return card.id == 10; });
        for (auto& card : uploaded.cards)
            if (card.id == 10 && c.fieldAddedByB)
                card.fields.emplace_back(kHeaderText, L"added on B");
        const WalletSpec mine = walletWith(c.localCards);
        const WalletSpec base = walletWith({visa(10, L"2222")});
        Trio a(c.copyOnTheLocalSide ? uploaded : mine, c.copyOnTheLocalSide ? mine : uploaded, base);
        if (!c.listLost)
            a.copies = b.trio.copies;
        a.merge();
        EXPECT_EQ(agreedNumbers(a), c.expected);
        // The list both keep names only copies the merged wallet holds.
        for (const Sync::CopyOrigin& origin : a.copies.entries())
            EXPECT_EQ(cardsOf(a.local).count(origin.copyId), 1u);
        if (c.copyEditedByAUser)
            EXPECT_FALSE(a.copies.find(b.copyId));
    }
}

// A changed another field of card 10 since B kept A's version as a copy: the copy still holds A's
// number, which B's card replaced, so it stays; it is A's version, and takes A's change, while card
// 10 stays B's version without it (the change is held once, with the values it was made beside).
TEST(ConflictCopies, ACopyThatStaysTakesTheChangeItsSideOfOriginMadeSince)
{
    ConflictMergedByB b;
    const WalletSpec mine = walletWith({{10, 1, L"Visa", {{kCardNumber, L"2222"}, {kHeaderText, L"changed on A"}}}});
    Trio a(mine, b.uploaded, walletWith({visa(10, L"2222")}));
    a.copies = b.trio.copies;
    a.merge();
    ASSERT_EQ(agreedNumbers(a), (std::vector<std::wstring>{L"2222", L"3333"}));
    for (synctesting::MemoryWalletView* side : {&a.local, &a.remote}) {
        const auto cards = cardsOf(*side);
        EXPECT_EQ(cards.at(10).fields.count(kHeaderText), 0u);
        EXPECT_EQ(cards.at(10).fields.at(kCardNumber), L"3333");
        EXPECT_EQ(cards.at(b.copyId).fields.at(kHeaderText), L"changed on A");
        EXPECT_EQ(cards.at(b.copyId).fields.at(kCardNumber), L"2222");
    }
    // An ordinary card from now on.
    EXPECT_FALSE(a.copies.find(b.copyId));
}

// B replaced card 10's picture and header text and changed its number; A changed only the number
// and uploaded. B keeps both versions, and each holds what one side alone changed: a copy of A's
// version with the picture and text B replaced would bring back what no user kept. A then merges
// that, having left card 10 alone (the copy stays) or changed its number again (the copy, of the
// version A replaced, goes).
TEST(ConflictCopies, FaultEachVersionKeptHoldsWhatOneSideAloneChanged)
{
    const uint16_t picture = Sync::BufferedCard::PICTURE_ID;
    const auto card = [&](const wchar_t* number, uint16_t file, const wchar_t* text) {
        return CardSpec{10, 1, L"Visa", {{kCardNumber, number}, {kHeaderText, text}}, 0, {{picture, file}}};
    };
    Trio b(walletWith({card(L"3333", 0x8002, L"B's")}), walletWith({card(L"2222", 0x8001, L"first")}),
           walletWith({card(L"1111", 0x8001, L"first")}));
    b.merge();
    ASSERT_EQ(agreedNumbers(b), (std::vector<std::wstring>{L"2222", L"3333"}));
    for (synctesting::MemoryWalletView* side : {&b.local, &b.remote})
        for (const auto& [id, kept] : cardsOf(*side)) {
            EXPECT_EQ(kept.shorts.at(picture), 0x8002) << kept.fields.at(kCardNumber);
            EXPECT_EQ(kept.fields.at(kHeaderText), L"B's") << kept.fields.at(kCardNumber);
        }
    // The copy keeps A's version as A has it: A's base finds it.
    ASSERT_EQ(b.copies.entries().size(), 1u);
    EXPECT_EQ(b.copies.entries()[0].kept, makeCard(card(L"2222", 0x8001, L"first"))->versionDigest());

    for (const bool changedByA : {false, true}) {
        SCOPED_TRACE(changedByA ? "changed by A since" : "left alone by A");
        Trio a(walletWith({card(changedByA ? L"4444" : L"2222", 0x8001, L"first")}), specOf(b.remote),
               walletWith({card(L"2222", 0x8001, L"first")}));
        a.copies = b.copies;
        a.merge();
        EXPECT_EQ(agreedNumbers(a), changedByA ? (std::vector<std::wstring>{L"3333", L"4444"})
                                               : (std::vector<std::wstring>{L"2222", L"3333"}));
        for (synctesting::MemoryWalletView* side : {&a.local, &a.remote})
            for (const auto& [id, kept] : cardsOf(*side)) {
                EXPECT_EQ(kept.shorts.at(picture), 0x8002) << kept.fields.at(kCardNumber);
                EXPECT_EQ(kept.fields.at(kHeaderText), L"B's") << kept.fields.at(kCardNumber);
            }
    }
}

// C gave card 10 a picture and uploaded; A changed the number and merged that; B, which had given the
// card a picture of its own, kept A's version as a copy. C, having removed its picture since, merges
// B's upload: the copy's version is none C had, but C knew each of its values B's card lacks, and
// removed the one it put there. One card is left, with A's number and B's picture.
TEST(ConflictCopies, FaultACopyOfAnUploadMergedElsewhereGoesWithWhatItsSideReplaced)
{
    const uint16_t picture = Sync::BufferedCard::PICTURE_ID;
    const auto card = [&](const wchar_t* number, uint16_t file) {
        CardSpec spec = visa(10, number);
        if (file)
            spec.shorts = {{picture, file}};
        return spec;
    };
    Trio b(walletWith({card(L"1111", 0x8002)}), walletWith({card(L"2222", 0x8001)}), walletWith({card(L"1111", 0)}));
    b.merge();
    ASSERT_EQ(agreedNumbers(b), (std::vector<std::wstring>{L"2222", L"2222"}));

    Trio c(walletWith({card(L"1111", 0)}), specOf(b.remote), walletWith({card(L"1111", 0x8001)}));
    c.copies = b.copies;
    c.merge();
    EXPECT_EQ(agreedNumbers(c), std::vector<std::wstring>{L"2222"});
    for (synctesting::MemoryWalletView* side : {&c.local, &c.remote})
        EXPECT_EQ(cardsOf(*side).at(10).shorts.at(picture), 0x8002);
}

TEST(ConflictCopies, AThirdComputerThatTookTheCopyFirstLetsItGo)
{
    ConflictMergedByB b;
    // C took B's merge as it was; then A, having edited card 10 again, merged it.
    Trio a(walletWith({visa(10, L"4444")}), b.uploaded, walletWith({visa(10, L"2222")}));
    a.copies = b.trio.copies;
    a.merge();
    ASSERT_EQ(agreedNumbers(a), (std::vector<std::wstring>{L"3333", L"4444"}));
    // C merges A's upload against the copy it took.
    Trio c(b.uploaded, specOf(a.remote), b.uploaded);
    c.copies = b.trio.copies.joinedWith(a.copies);
    c.merge();
    EXPECT_EQ(agreedNumbers(c), (std::vector<std::wstring>{L"3333", L"4444"}));
}

namespace {

// A and B each edited card 10 (3333, 4444) while C's upload (2222) was on its way, and each merged
// that upload first, keeping C's version as a copy of its own.
class TwoCopiesOfOneVersion : public ::testing::Test {
protected:
    void SetUp() override
    {
        a.merge();
        b.merge();
        ASSERT_EQ(a.copies.entries().size(), 1u);
        ASSERT_EQ(b.copies.entries().size(), 1u);
        ASSERT_NE(a.copies.entries()[0].copyId, b.copies.entries()[0].copyId);
    }

    const WalletSpec before = walletWith({visa(10, L"1111")});
    const WalletSpec fromC = walletWith({visa(10, L"2222")});
    Trio a{walletWith({visa(10, L"3333")}), fromC, before};
    Trio b{walletWith({visa(10, L"4444")}), fromC, before};
};

} // namespace

// B merges A's upload against C's, which both read: each side changed card 10 since 2222, but neither
// from it; each keeps it as a copy. 2222 is no value either side superseded: it stays, once.
TEST_F(TwoCopiesOfOneVersion, FaultTwoComputersThatEachKeptTheSameVersionAsACopyKeepIt)
{
    Trio merged(specOf(b.local), specOf(a.remote), fromC);
    merged.copies = b.copies.joinedWith(a.copies);
    merged.merge();
    EXPECT_EQ(agreedNumbers(merged), (std::vector<std::wstring>{L"2222", L"3333", L"4444"}));
}

// The computer whose copy has the smaller id (X) merged first, and a third computer then folded X's
// copy into a card of the same value and deleted it; Y, whose copy has the larger id, had uploaded
// since. X merges Y's upload: its copy, unchanged here, goes as deleted there, so Y's copy is no twin
// that stays, and must not go with it: 2222 stays, once.
TEST_F(TwoCopiesOfOneVersion, FaultACopyWhoseTwinTheMergeDeletesStays)
{
    const bool aFirst = a.copies.entries()[0].copyId < b.copies.entries()[0].copyId;
    Trio& x = aFirst ? a : b;
    Trio& y = aFirst ? b : a;
    const int64_t twinId = x.copies.entries()[0].copyId;
    WalletSpec deletedThere = specOf(y.local);
    ASSERT_EQ(deletedThere.cards.size(), 2u);

    Trio merged(specOf(x.local), deletedThere, specOf(x.local));
    merged.copies = x.copies.joinedWith(y.copies);
    merged.merge();
    EXPECT_EQ(agreedNumbers(merged), (std::vector<std::wstring>{L"2222", aFirst ? L"4444" : L"3333"}));
    EXPECT_EQ(cardsOf(merged.local).count(twinId), 0u);
}

namespace {

// C took A's first upload (card 10 at 2222); B then merged A's next upload, which added a note to
// it, and kept it as a copy beside its own 3333 with a note of its own. C, whose number is
// `numberOfC`, merges that.
struct CopyReachesC {
    explicit CopyReachesC(const wchar_t* numberOfC)
        : c(walletWith({visa(10, numberOfC)}), b.uploaded, walletWith({visa(10, L"2222")}))
    {
        c.copies = b.trio.copies;
        c.merge();
    }
    ConflictMergedByB b{{10, 1, L"Visa", {{kCardNumber, L"2222"}, {kHeaderText, L"note of A"}}},
                        {10, 1, L"Visa", {{kCardNumber, L"3333"}, {kHeaderText, L"note of B"}}}};
    Trio c;
};

constexpr wchar_t kBackInCopy[] = L"since the last sync; it is a card of its own";

} // namespace

// The copy is of a version C never had (the note), so it stays, and with it the number 2222 that C's
// user replaced: the run says so.
TEST(ConflictCopies, FaultACopyThatBringsBackAValueThisSideReplacedIsToldOf)
{
    CopyReachesC reach(L"5555");
    EXPECT_EQ(reach.c.log.count(kBackInCopy), 1u);
    EXPECT_TRUE(cardsOf(reach.c.local).count(reach.b.copyId));
}

TEST(ConflictCopies, ACopyHoldingNoValueThisSideReplacedIsNoWarning)
{
    CopyReachesC reach(L"2222");
    EXPECT_EQ(reach.c.log.count(kBackInCopy), 0u);
    EXPECT_TRUE(cardsOf(reach.c.local).count(reach.b.copyId));
}

// C took B's 3333 and deleted card 10; B's merge of A's upload then numbered it ("Visa 2") beside
// A's copy. The number is the sync's: card 10 is as C last had it, so C's deletion takes it, and A's
// version, which C never saw, stays.
TEST(ConflictCopies, FaultADeletionTakesASourceChangedOnlyByTheSyncsNumber)
{
    ConflictMergedByB b;
    ASSERT_EQ(cardsOf(b.trio.local).at(10).name, L"Visa 2");
    Trio c(walletWith({}), b.uploaded, walletWith({visa(10, L"3333")}));
    c.copies = b.trio.copies;
    c.merge();
    EXPECT_EQ(agreedNumbers(c), (std::vector<std::wstring>{L"2222"}));
    EXPECT_EQ(cardsOf(c.local).count(10), 0u);
}

// Two lines of merges kept both versions of card 10 in opposite roles: here card 10 is 3333, numbered,
// beside copy 20 of 2222; there card 10 is 2222 beside copy 30 of 3333, numbered. Merged, card 10
// takes one version and meets the copy of the other under its name, while the copy of its own
// version stands under the number: that copy takes its place, and each version is kept once.
TEST(ConflictCopies, FaultTwoLinesThatKeptBothVersionsInOppositeRolesKeepEachOnce)
{
    const auto origin = [](int64_t copyId, const wchar_t* number) {
        const Sync::CardDigest kept = makeCard(visa(10, number))->versionDigest();
        return Sync::CopyOrigin{copyId, 10, kept, kept};
    };
    const WalletSpec here =
        walletWith({{10, 1, L"Visa 2", {{kCardNumber, L"3333"}}}, {20, 1, L"Visa", {{kCardNumber, L"2222"}}}});
    const WalletSpec there = walletWith({visa(10, L"2222"), {30, 1, L"Visa 2", {{kCardNumber, L"3333"}}}});
    for (const bool hereLocal : {true, false}) {
        SCOPED_TRACE(hereLocal ? "this line local" : "this line remote");
        Trio c(hereLocal ? here : there, hereLocal ? there : here, walletWith({visa(10, L"1111")}));
        c.copies.add(origin(20, L"2222"));
        c.copies.add(origin(30, L"3333"));
        c.merge();
        EXPECT_EQ(agreedNumbers(c), (std::vector<std::wstring>{L"2222", L"3333"}));
    }
}

// A home folder was copied while card 10 held 2222, a change since the base's 1111. The original set
// it back to 1111 and merged the copy's upload of 2222, keeping both versions: card 10 (1111,
// numbered) beside copy 20 of 2222. A second copy of the home, whose base still holds 1111, merges
// that: its 2222 is no change over a file that keeps that very version as a copy, so the set-back
// stays beside it, whichever side holds the file.
TEST(ConflictCopies, FaultAVersionTheOtherSideKeepsAsACopyIsNoChangeOverItsSetBack)
{
    const Sync::CardDigest kept = makeCard(visa(10, L"2222"))->versionDigest();
    const WalletSpec merged =
        walletWith({{10, 1, L"Visa 2", {{kCardNumber, L"1111"}}}, {20, 1, L"Visa", {{kCardNumber, L"2222"}}}});
    const WalletSpec copied = walletWith({visa(10, L"2222")});
    for (const bool mergedLocal : {true, false}) {
        SCOPED_TRACE(mergedLocal ? "merged file local" : "merged file remote");
        Trio c(mergedLocal ? merged : copied, mergedLocal ? copied : merged, walletWith({visa(10, L"1111")}));
        c.copies.add(Sync::CopyOrigin{20, 10, kept, kept});
        c.merge();
        EXPECT_EQ(agreedNumbers(c), (std::vector<std::wstring>{L"1111", L"2222"}));
    }
}

// A renamed card 10 and changed its number; B, which had changed the number too, took the rename and
// kept A's version as a copy: the same-name pass numbered B's card ("Visa Gold 2") beside the copy.
// C, which had A's number from the start and took A's rename by another location, merges B's upload:
// the number the pass gave is no rename of its own, so only the number differs, which B alone
// changed. One card of each number, whichever side holds B's upload.
TEST(ConflictCopies, FaultARenameBothSidesTookIsNoConflictWhereThePassNumberedOne)
{
    const CardSpec renamedByA{10, 1, L"Visa Gold", {{kCardNumber, L"2222"}}};
    ConflictMergedByB b(renamedByA);
    ASSERT_EQ(cardsOf(b.trio.local).at(10).name, L"Visa Gold 2");
    for (const bool uploadLocal : {false, true}) {
        SCOPED_TRACE(uploadLocal ? "B's upload on the local side" : "B's upload on the remote side");
        const WalletSpec ofC = walletWith({renamedByA});
        Trio c(uploadLocal ? b.uploaded : ofC, uploadLocal ? ofC : b.uploaded, walletWith({visa(10, L"2222")}));
        c.copies = b.trio.copies;
        EXPECT_FALSE(c.merge());
        EXPECT_EQ(agreedNumbers(c), (std::vector<std::wstring>{L"2222", L"3333"}));
        for (synctesting::MemoryWalletView* side : {&c.local, &c.remote}) {
            const auto cards = cardsOf(*side);
            EXPECT_EQ(cards.at(10).name, L"Visa Gold 2");
            EXPECT_EQ(cards.at(b.copyId).name, L"Visa Gold");
        }
    }
}
