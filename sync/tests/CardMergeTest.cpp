/*
 * Runs whole card merges on small wallets in memory and checks what ends up on the local side, the
 * remote side and in the base. A test describes the three wallets, passes them to Trio in the
 * order local, remote, base, calls merge and reads the sides back with cardsOf. The base decides
 * what a difference means: a side that departs from it has made a change, and a side that matches
 * it has not. The log is checked where a merge has to tell the user about a renamed or already
 * kept version. The last test calls resolveCardConflict directly to see the order of its writes.
 */
#include "MergeFixture.h"

#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/merge/ConflictCopies.h"

#include <gtest/gtest.h>

#include <set>

using namespace mergetest;

namespace {

// These two lie outside the header: 0x8016 & 0x0FFC is 0x014, while the header ids listed by
// BufferedCard stay below 0x14. 0x8007 gives 0x004, so the tests cover fields of both parts.
constexpr uint16_t kNumber = 0x8016;
constexpr uint16_t kExpiry = 0x8017;
constexpr uint16_t kUserText = 0x8007; // a header text field

// A category and no cards. As a side against a base that has a card, it stands for a deletion; as
// the base, it makes the cards of the sides new.
const WalletSpec kBank{{{1, L"Bank"}}, {}};

WalletSpec with(std::vector<CardSpec> cards) { return {{{1, L"Bank"}}, std::move(cards)}; }

// The cards of a side by name, for results whose ids are new.
std::map<std::wstring, CardView> byName(synctesting::MemoryWalletView& side)
{
    // Cards that share a name collapse into one entry, the last one read, so the number of cards
    // on a side has to come from cardsOf.
    std::map<std::wstring, CardView> cards;
    for (auto& [id, card] : cardsOf(side))
        cards[card.name] = card;
    return cards;
}

} // namespace

TEST(CardMerge, OneSidedCardsAreCopiedOrTheirDeletionCarriedOver)
{
    // The version in the base. When one side lacks the card, the other side is compared with this
    // one: 2222 against 1111 is an edit and outlives the deletion, 1111 against 1111 is untouched
    // and the deletion is carried over.
    const CardSpec visa{10, 1, L"Visa", {{kNumber, L"1111"}}};
    const CardSpec edited{10, 1, L"Visa", {{kNumber, L"2222"}}};
    {
        // Edited locally, deleted remotely: restored remotely with the edit.
        Trio trio(with({edited}), kBank, with({visa}));
        trio.merge();
        EXPECT_EQ(cardsOf(trio.remote).at(10).fields.at(kNumber), L"2222");
        EXPECT_EQ(cardsOf(trio.base).at(10).fields.at(kNumber), L"2222");
    }
    {
        // Untouched locally, deleted remotely: deleted locally and in the base.
        Trio trio(with({visa}), kBank, with({visa}));
        trio.merge();
        EXPECT_TRUE(cardsOf(trio.local).empty());
        EXPECT_TRUE(cardsOf(trio.base).empty());
    }
    {
        // New on the remote side: copied.
        Trio trio(kBank, with({visa}), kBank);
        trio.merge();
        EXPECT_EQ(cardsOf(trio.local).at(10).fields.at(kNumber), L"1111");
        // The base has to take the new card too. Otherwise, if one side deleted it later, the
        // other side's card would look new and be copied back.
        EXPECT_EQ(cardsOf(trio.base).count(10), 1u);
    }
}

TEST(CardMerge, AnUntouchedShortcutSurvivesWhenItsChangedSourceIsMissingRemotely)
{
    const CardSpec source{10, 1, L"Visa", {{kNumber, L"1111"}}};
    const CardSpec changedSource{10, 1, L"Visa", {{kNumber, L"2222"}}};
    // The shortcut equals its base version and is missing remotely, so taken by itself it would be
    // deleted. Its source was edited and is restored, and the shortcut has to come back with it.
    const CardSpec shortcut{11, 1, L"Visa link", {}, 10};
    Trio trio(with({changedSource, shortcut}), kBank, with({source, shortcut}));
    trio.merge();
    for (auto* side : {&trio.local, &trio.remote}) {
        const auto cards = cardsOf(*side);
        ASSERT_EQ(cards.count(11), 1u);
        EXPECT_EQ(cards.at(11).shortcutTo, 10);
        EXPECT_EQ(cards.at(10).fields.at(kNumber), L"2222");
    }
}

TEST(CardMerge, EditsToDifferentFieldsMeetInOneCard)
{
    const CardSpec base{10, 1, L"Visa", {{kNumber, L"1111"}, {kExpiry, L"01/25"}}};
    const CardSpec local{10, 1, L"Visa", {{kNumber, L"2222"}, {kExpiry, L"01/25"}}};
    const CardSpec remote{10, 1, L"Visa", {{kNumber, L"1111"}, {kExpiry, L"02/27"}}};
    Trio trio(with({local}), with({remote}), with({base}));
    trio.merge();
    // Each field is compared with the base by itself: the number changed only locally and the
    // expiry only remotely, so both changes fit into one card.
    const std::map<uint16_t, std::wstring> both{{kNumber, L"2222"}, {kExpiry, L"02/27"}};
    for (auto* side : {&trio.local, &trio.remote, &trio.base}) {
        const auto cards = cardsOf(*side);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards.at(10).fields, both);
    }
    // Changes that fit together are no conflict, so nothing is reported.
    EXPECT_TRUE(trio.log.lines.empty());
}

TEST(CardMerge, AFieldChangedDifferentlyOnBothSidesGivesTwoCards)
{
    for (const bool takenName : {false, true}) {
        const CardSpec base{10, 1, L"Visa", {{kNumber, L"1111"}}};
        std::vector<CardSpec> localCards{{10, 1, L"Visa", {{kNumber, L"2222"}}}};
        std::vector<CardSpec> remoteCards{{10, 1, L"Visa", {{kNumber, L"3333"}}}};
        std::vector<CardSpec> baseCards{base};
        if (takenName) {
            // The name is taken on all three sides, so this card itself gives the merge nothing to
            // do and only blocks a number.
            for (auto* cards : {&localCards, &remoteCards, &baseCards})
                cards->push_back({20, 1, L"visa 2"});
        }
        Trio trio(with(localCards), with(remoteCards), with(baseCards));
        trio.merge();
        // The first free number is used and letter case does not count: "visa 2" already blocks
        // "Visa 2", so the renamed card becomes "Visa 3".
        const std::wstring renamed = takenName ? L"Visa 3" : L"Visa 2";
        for (auto* side : {&trio.local, &trio.remote, &trio.base}) {
            const auto cards = cardsOf(*side);
            ASSERT_EQ(cards.size(), takenName ? 3u : 2u);
            // The local version keeps the id (and, being the smaller id, the new name).
            EXPECT_EQ(cards.at(10).fields.at(kNumber), L"2222");
            EXPECT_EQ(cards.at(10).name, renamed);
            const auto named = byName(*side);
            // The remote version is found by name because it was stored under a new id.
            EXPECT_EQ(named.at(L"Visa").fields.at(kNumber), L"3333");
        }
        ASSERT_EQ(trio.log.lines.size(), 1u);
        EXPECT_EQ(trio.log.lines[0].kind, Sync::kLogWarning);
        EXPECT_NE(trio.log.lines[0].text.find(L"\"Visa\""), std::wstring::npos);
        EXPECT_NE(trio.log.lines[0].text.find(L"\"" + renamed + L"\""), std::wstring::npos);
    }
}

TEST(CardMerge, SameNamedCardsAreRenamedInIdOrderAndOnlyWithinTheirCategory)
{
    // Three different "Visa" cards in one category, one more in another, and a "visa 2" that has
    // that name already: each card but the last of a name gets the first free number, in id order.
    const WalletSpec both{{{1, L"Bank"}, {2, L"Cards"}},
                          {{10, 1, L"Visa", {{kNumber, L"1111"}}},
                           {20, 1, L"VISA", {{kNumber, L"2222"}}},
                           {30, 1, L"visa", {{kNumber, L"3333"}}},
                           {40, 2, L"Visa", {{kNumber, L"4444"}}},
                           {50, 1, L"visa 2", {{kNumber, L"5555"}}}}};
    // All three wallets are the same, so no card has changed and the renaming alone is at work.
    Trio trio(both, both, both);
    trio.merge();
    for (auto* side : {&trio.local, &trio.remote}) {
        const auto cards = cardsOf(*side);
        // Card 10 finds 2 taken by card 50 and gets 3. Card 20 then finds 2 and 3 taken and gets
        // 4. Card 30 is the last of the name and keeps it, and card 40 has no rival in its
        // category.
        EXPECT_EQ(cards.at(10).name, L"Visa 3");
        EXPECT_EQ(cards.at(20).name, L"VISA 4");
        EXPECT_EQ(cards.at(30).name, L"visa");
        EXPECT_EQ(cards.at(40).name, L"Visa");
        EXPECT_EQ(cards.at(50).name, L"visa 2");
    }
    ASSERT_EQ(trio.log.lines.size(), 2u);
    EXPECT_NE(trio.log.lines[0].text.find(L"\"Visa 3\""), std::wstring::npos);
    EXPECT_NE(trio.log.lines[1].text.find(L"\"VISA 4\""), std::wstring::npos);
}

TEST(CardMerge, AVersionAlikeANumberedCardOfItsNameIsNotKeptAgain)
{
    // One version of a card changed on both sides stands already as "Visa 2", a copy an earlier
    // merge made (the other side's record of that merge lost): numbered again, it would be the
    // same card twice.
    const CardSpec base{10, 1, L"Visa", {{kNumber, L"1111"}}};
    const CardSpec earlierCopy{20, 1, L"Visa 2", {{kNumber, L"3333"}}};
    struct Case {
        const char* what;
        std::vector<CardSpec> local, remote;
        std::wstring visa, visa2;
    };
    // In both cases 3333 is the version that already stands as card 20, once with the copy on the
    // local side and once on the remote. The outcome is the same: 2222 stays "Visa" and 3333
    // exists once.
    const Case cases[] = {
        {"the remote version",
         {{10, 1, L"Visa", {{kNumber, L"2222"}}}, earlierCopy},
         {{10, 1, L"Visa", {{kNumber, L"3333"}}}},
         L"2222",
         L"3333"},
        {"the local version",
         {{10, 1, L"Visa", {{kNumber, L"3333"}}}},
         {{10, 1, L"Visa", {{kNumber, L"2222"}}}, earlierCopy},
         L"2222",
         L"3333"},
    };
    for (const Case& c : cases) {
        Trio trio(with(c.local), with(c.remote), with({base}));
        // Records card 20 as a numbered copy of card 10. The record is what counts, not the name
        // or the content: the next test has a matching card without it, and there both versions
        // are kept.
        trio.copies.add({20, 10, {}, {}});
        EXPECT_TRUE(trio.merge()) << c.what;
        for (auto* side : {&trio.local, &trio.remote, &trio.base}) {
            const auto named = byName(*side);
            ASSERT_EQ(named.size(), 2u) << c.what;
            EXPECT_EQ(named.at(L"Visa").fields.at(kNumber), c.visa) << c.what;
            EXPECT_EQ(named.at(L"Visa 2").fields.at(kNumber), c.visa2) << c.what;
            // The earlier copy must keep its id as well as its name; a fresh card with the same
            // content would not do.
            ASSERT_EQ(cardsOf(*side).count(20), 1u) << c.what;
            EXPECT_EQ(cardsOf(*side).at(20).name, L"Visa 2") << c.what;
        }
        bool told = false;
        // The log may hold other lines too, so it is searched for a warning that names the copy.
        for (const auto& line : trio.log.lines)
            told = told || (line.kind == Sync::kLogWarning && line.text.find(L"\"Visa 2\"") != std::wstring::npos);
        EXPECT_TRUE(told) << c.what;
    }
}

TEST(CardMerge, ACardAUserNamedAsANumberedVersionIsNoCopy)
{
    // The user made "Visa 2" by hand with every value of the local version: no merge numbered it,
    // so both versions of "Visa" are kept beside it and every card keeps its id.
    const CardSpec base{10, 1, L"Visa", {{kNumber, L"1111"}}};
    const CardSpec handMade{20, 1, L"Visa 2", {{kNumber, L"2222"}}};
    // Nothing is added to trio.copies here, so card 20 is an ordinary new card that the remote
    // side has yet to receive.
    Trio trio(with({{10, 1, L"Visa", {{kNumber, L"2222"}}}, handMade}), with({{10, 1, L"Visa", {{kNumber, L"3333"}}}}),
              with({base}));
    EXPECT_TRUE(trio.merge());
    for (auto* side : {&trio.local, &trio.remote}) {
        const auto cards = cardsOf(*side);
        ASSERT_EQ(cards.size(), 3u);
        ASSERT_EQ(cards.count(10), 1u);
        ASSERT_EQ(cards.count(20), 1u);
        EXPECT_EQ(cards.at(10).fields.at(kNumber), L"2222");
        EXPECT_EQ(cards.at(20).name, L"Visa 2");
        EXPECT_EQ(cards.at(20).fields.at(kNumber), L"2222");
        // Three cards hold only two numbers, since card 20 repeats the 2222 of card 10. The set
        // shows that 3333 was kept as well, whatever id and name it was given.
        std::set<std::wstring> numbers;
        for (const auto& [id, card] : cards)
            numbers.insert(card.fields.at(kNumber));
        EXPECT_EQ(numbers, (std::set<std::wstring>{L"2222", L"3333"}));
    }
}

TEST(CardMerge, RemovedAndAddedFieldsCarryOver)
{
    // A field that one side lacks counts as removed only if the base has it, as with kUserText.
    // kExpiry is not in the base, so its presence on one side counts as added.
    const CardSpec base{10, 1, L"Visa", {{kUserText, L"note"}, {kNumber, L"1111"}}};
    {
        // Removed locally, unchanged remotely: removed on both; added remotely: added on both.
        const CardSpec local{10, 1, L"Visa", {{kNumber, L"1111"}}};
        const CardSpec remote{10, 1, L"Visa", {{kUserText, L"note"}, {kNumber, L"1111"}, {kExpiry, L"02/27"}}};
        Trio trio(with({local}), with({remote}), with({base}));
        trio.merge();
        const std::map<uint16_t, std::wstring> expected{{kNumber, L"1111"}, {kExpiry, L"02/27"}};
        for (auto* side : {&trio.local, &trio.remote, &trio.base})
            EXPECT_EQ(cardsOf(*side).at(10).fields, expected);
    }
    {
        // Removed locally but changed remotely: the change wins.
        const CardSpec local{10, 1, L"Visa", {{kNumber, L"1111"}}};
        const CardSpec remote{10, 1, L"Visa", {{kUserText, L"changed note"}, {kNumber, L"1111"}}};
        Trio trio(with({local}), with({remote}), with({base}));
        trio.merge();
        // As with whole cards, a change outlives a removal made on the other side.
        const std::map<uint16_t, std::wstring> expected{{kUserText, L"changed note"}, {kNumber, L"1111"}};
        for (auto* side : {&trio.local, &trio.remote, &trio.base})
            EXPECT_EQ(cardsOf(*side).at(10).fields, expected);
    }
}

TEST(CardMerge, ARemovedPictureGoesOnlyWhereFilesTravel)
{
    const uint16_t picture = Sync::BufferedCard::PICTURE_ID;
    const CardSpec withPicture{10, 1, L"Visa", {{kNumber, L"1111"}}, 0, {{picture, 0x8001}}};
    const CardSpec withoutPicture{10, 1, L"Visa", {{kNumber, L"1111"}}};
    for (const bool carries : {true, false}) {
        // The local card equals the base and the remote one lacks the picture, which by the rule
        // for fields would be a removal to carry over.
        Trio trio(with({withPicture}), with({withoutPicture}), with({withPicture}));
        // A side that does not keep files lacks the picture for that reason alone, so its absence
        // must not remove the local one: the count is 0 with true and 1 with false.
        trio.remote.keepsFiles = carries;
        trio.merge();
        EXPECT_EQ(cardsOf(trio.local).at(10).shorts.count(picture), carries ? 0u : 1u) << carries;
    }
}

TEST(CardMerge, ACardAndAShortcutOfOneIdRefuseThePair)
{
    // Id 10 is a plain card locally and a shortcut to card 99 remotely. The merge throws instead
    // of picking one of them.
    Trio trio(with({{10, 1, L"Card", {{kNumber, L"1"}}}}), with({{10, 1, L"Link", {}, 99}}), kBank);
    try {
        trio.merge();
        FAIL() << "no exception";
    } catch (const Sync::SyncException& exception) {
        EXPECT_TRUE(exception.isKey(Sync::IDS_SYNCEXCEPTION_CANTMERGECARDSANDSHORTCUTS));
        // The message has to name both cards, so that the user can find the pair.
        EXPECT_NE(std::wstring(exception.getMessage()).find(L"Card"), std::wstring::npos);
        EXPECT_NE(std::wstring(exception.getMessage()).find(L"Link"), std::wstring::npos);
    }
}

TEST(CardMerge, EqualCardsWhoseNamesDifferInCaseBecomeOne)
{
    // Made apart on both sides: "visa" (id 10) locally, "Visa" (id 20) remotely, same content.
    const CardSpec lower{10, 1, L"visa", {{kNumber, L"1111"}}};
    const CardSpec upper{20, 1, L"Visa", {{kNumber, L"1111"}}};
    // The shortcut exists locally and points at card 20, which only the remote side has and which
    // is the one to go. It has to be redirected to card 10, or it would point at nothing.
    const CardSpec shortcut{30, 1, L"Link", {}, 20};
    Trio trio(with({lower, shortcut}), with({upper}), kBank);
    trio.merge();
    for (auto* side : {&trio.local, &trio.remote}) {
        const auto cards = cardsOf(*side);
        // "Visa" sorts first and goes; the shortcut follows the survivor.
        EXPECT_EQ(cards.count(20), 0u);
        EXPECT_EQ(cards.count(10), 1u);
        EXPECT_EQ(cards.at(30).shortcutTo, 10);
    }
}

TEST(CardMerge, TheBaseBecomesTheLocalCardSetExceptRefusedTypes)
{
    const CardSpec visa{10, 1, L"Visa", {{kNumber, L"1111"}}};
    const CardSpec changed{10, 1, L"Visa", {{kNumber, L"9999"}}};
    {
        // All three kinds of difference at once: the base has to take over 9999 for card 10, gain
        // card 11 and lose card 12.
        Trio trio(with({changed, {11, 1, L"New"}}), with({changed}), with({visa, {12, 1, L"Gone"}}));
        trio.merge();
        EXPECT_EQ(cardsOf(trio.base), cardsOf(trio.local));
    }
    {
        // A remote that refuses the card type leaves the base's card as it was.
        Trio trio(with({changed}), with({changed}), with({visa}));
        // Local and remote agree on 9999, so only the refusal can keep 1111 in the base.
        trio.remote.refusedCardTypes = {1};
        trio.merge();
        EXPECT_EQ(cardsOf(trio.base).at(10).fields.at(kNumber), L"1111");
    }
}

TEST(CardMerge, WritesHappenInTheOrderOfTheSteps)
{
    const CardSpec base{10, 1, L"Visa", {{kNumber, L"1111"}, {kExpiry, L"01/25"}}};
    {
        Trio trio(with({{10, 1, L"Visa", {{kNumber, L"2222"}, {kExpiry, L"01/25"}}}}),
                  with({{10, 1, L"Visa", {{kNumber, L"1111"}, {kExpiry, L"02/27"}}}}), with({base}));
        // Clears the calls recorded so far, so that the lists hold only what resolveCardConflict
        // writes.
        for (auto* side : {&trio.local, &trio.remote, &trio.base})
            side->calls.clear();
        Sync::ConflictCopies copies{{}};
        Sync::resolveCardConflict(10, trio.local, trio.remote, trio.base, copies, trio.afterCommit);
        // The merged card is written once to each of the three, as a whole card under its old id.
        EXPECT_EQ(trio.base.calls, std::vector<std::string>{"addCard 10"});
        EXPECT_EQ(trio.local.calls, std::vector<std::string>{"addCard 10"});
        EXPECT_EQ(trio.remote.calls, std::vector<std::string>{"addCard 10"});
    }
    {
        // Both changed one field: remote's version under a new id on both sides, then the local
        // version under the old id on both sides.
        Trio trio(with({{10, 1, L"Visa", {{kNumber, L"2222"}}}}), with({{10, 1, L"Visa", {{kNumber, L"3333"}}}}),
                  with({base}));
        for (auto* side : {&trio.local, &trio.remote, &trio.base})
            side->calls.clear();
        Sync::ConflictCopies copies{{}};
        Sync::resolveCardConflict(10, trio.local, trio.remote, trio.base, copies, trio.afterCommit);
        // The sizes are asserted first because the checks below index into both lists.
        ASSERT_EQ(trio.remote.calls.size(), 2u);
        ASSERT_EQ(trio.local.calls.size(), 2u);
        EXPECT_NE(trio.remote.calls[0], "addCard 10");
        // Both sides must get the remote version under the same new id. With two ids, the next
        // merge would see two separate cards.
        EXPECT_EQ(trio.local.calls[0], trio.remote.calls[0]);
        EXPECT_EQ(trio.remote.calls[1], "addCard 10");
        EXPECT_EQ(trio.local.calls[1], "addCard 10");
        // This call leaves the base alone when it keeps two versions. After a full merge the base
        // does hold both cards, so a later step of the merge puts them there.
        EXPECT_TRUE(trio.base.calls.empty());
    }
}
