/*
 * Checks the verdicts drawn about a merge against what the merge then does. Each test builds a
 * Trio, questions the unmerged sides and takes a SidesBefore snapshot, then calls merge() and
 * looks again. The order matters, because merge() changes the views that the verdicts read.
 */
#include "MergeFixture.h"

#include "sync/pair/MergeVerdicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mergetest;

namespace {

constexpr uint16_t kVerdictNumber = 0x8016;

WalletSpec verdictWallet(std::vector<CardSpec> cards) { return {{{1, L"Bank"}}, std::move(cards)}; }

// Has to be called before merge(), as it records the card ids each side holds at that moment.
Sync::SidesBefore sidesBeforeOf(Trio& trio)
{
    return {Sync::cardIdsOf(trio.local.cardIndex()), Sync::cardIdsOf(trio.remote.cardIndex()),
            Sync::cardIdsOf(trio.base.cardIndex())};
}

} // namespace

TEST(MergeVerdicts, ADeletionThereIsSeenUndoneOnlyWhereAChangeHereKeptTheCard)
{
    const CardSpec visa{10, 1, L"Visa", {{kVerdictNumber, L"1111"}}};
    const CardSpec edited{10, 1, L"Visa", {{kVerdictNumber, L"2222"}}};
    struct Case {
        std::string what;
        CardSpec local;
        bool keptHere;
    };
    for (const Case& each : {Case{"edited here", edited, true}, Case{"untouched here", visa, false}}) {
        SCOPED_TRACE(each.what);
        Trio trio(verdictWallet({each.local}), verdictWallet({}), verdictWallet({visa}));
        // Card 10 is in the base and here but not there, which reads as a deletion there. An edit
        // from 1111 to 2222 outweighs it and the card stays; an untouched 1111 lets it go.
        const Sync::CardIds deleted = Sync::deletedThere(trio.local, trio.remote, trio.base);
        EXPECT_EQ(deleted, Sync::CardIds{10});
        const Sync::SidesBefore before = sidesBeforeOf(trio);
        trio.merge();
        EXPECT_EQ(Sync::holdsAnyOf(trio.local, deleted), each.keptHere);
        EXPECT_EQ(before.broughtBack(trio.local), each.keptHere);
    }
}

TEST(MergeVerdicts, ACardBothHoldApartFromTheBaseIsSeenKeptTwice)
{
    // Both sides took card 20 from a state the base never held, then changed it differently.
    const CardSpec visa{10, 1, L"Visa", {{kVerdictNumber, L"1111"}}};
    Trio trio(verdictWallet({visa, {20, 1, L"Amex", {{kVerdictNumber, L"3333"}}}}),
              verdictWallet({visa, {20, 1, L"Amex", {{kVerdictNumber, L"4444"}}}}), verdictWallet({visa}));
    // Card 20 is on both sides but not in the base; card 10 is in all three and so is not listed.
    const Sync::CardIds apart = Sync::heldApartFromBase(trio.local, trio.remote, trio.base);
    ASSERT_EQ(apart, Sync::CardIds{20});
    EXPECT_FALSE(Sync::holdsCardsOnlyHere(trio.local, trio.remote, trio.base));
    const Sync::SidesBefore before = sidesBeforeOf(trio);
    EXPECT_TRUE(trio.merge());
    EXPECT_TRUE(Sync::keptTwiceOf(apart, trio.copies, before.local, before.remote));
    // A card neither side held apart is not blamed.
    EXPECT_FALSE(Sync::keptTwiceOf(Sync::CardIds{10}, trio.copies, before.local, before.remote));
}

TEST(MergeVerdicts, AUnionThatTakesAValueIntoACardBothHeldChangesIt)
{
    // No base: the union takes into the copy a value only the local wallet holds, which the copy may
    // have removed since.
    Trio trio(verdictWallet({{10, 1, L"Visa", {{kVerdictNumber, L"1111"}}}}),
              verdictWallet({{10, 1, L"Visa"}, {11, 1, L"Amex"}}), verdictWallet({}));
    const Sync::SidesBefore before = sidesBeforeOf(trio);
    EXPECT_TRUE(before.copyHeldMore());
    EXPECT_TRUE(Sync::holdsCardsOnlyHere(trio.remote, trio.local, trio.base));
    trio.merge();
    // Card 10 was in both wallets but had no number in the remote one, so taking 1111 into it
    // counts as a change.
    EXPECT_TRUE(before.changedACardBothHeld({&trio.local, &trio.remote}));
}
