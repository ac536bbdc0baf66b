// A wallet with more cards than a write lists the digests of: the replica's file edited directly,
// then replaced by the other computer's later upload, which never held the edit. No write's cards
// can be rebuilt, so no deletion may be taken on the folder's word alone: whatever the merge keeps
// twice or brings back, it says so, and nothing either side added or last edited is lost. The
// lists stop at a few dozen cards there, so the path is the same with as many in place of thousands;
// a real write's lists stop at the shipped limit.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/descent/CopyMarks.h"
#include "sync/descent/ListedCards.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace manycards {

namespace {

using runtest::ReplicasInStep;

constexpr size_t kListed = 24;
constexpr size_t kMany = kListed + 4;

// No list of cards past kListed, for the test's length.
class FewListed {
public:
    FewListed() { Sync::setListedCardLimitForTesting(kListed); }
    ~FewListed() { Sync::setListedCardLimitForTesting(0); }
    FewListed(const FewListed&) = delete;
    FewListed& operator=(const FewListed&) = delete;
};

std::wstring manyName(size_t i) { return L"Many " + std::to_wstring(i); }

// In one transaction (a save each would take minutes at the shipped limit).
void addManyCards(const std::wstring& path, size_t count = kMany)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t category = wallet.addCategory(L"Many");
    ASSERT_NE(category, 0u);
    ASSERT_EQ(wallet.change([&]() -> uint32_t {
        for (size_t i = 0; i < count; ++i) {
            DBWallet::DDCardRec card;
            if (const uint32_t made = card.CreateCard(manyName(i).c_str(), category, 0, ~uint64_t(0)))
                return made;
            if (const uint32_t added = wallet.wallet.addCard(card, true))
                return added;
        }
        return 0;
    }),
              0u);
}

// Every value a user set is there, every one of the many cards once; a card kept twice or brought
// back only where the run that did it did not say all went well.
void expectNothingLost(const std::wstring& path, SyncResult merge, const std::string& where)
{
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
    // A card kept in two versions has one renamed "<name> 2".
    const auto hasOne = [&](const std::wstring& name, auto matches) {
        for (const runtest::CardValues& card : cards)
            if ((card.name == name || card.name.starts_with(name + L" ")) && matches(card))
                return true;
        return false;
    };
    EXPECT_TRUE(hasOne(L"Quince", [](const auto&) { return true; })) << where;
    EXPECT_TRUE(hasOne(L"Visa", [](const auto& card) { return card.password == L"direct"; })) << where;
    EXPECT_TRUE(hasOne(L"Amex", [](const auto& card) { return card.notes == L"direct"; })) << where;
    EXPECT_TRUE(hasOne(L"Gym", [](const auto& card) { return card.notes == L"B 9"; })) << where;
    size_t many = 0;
    for (const runtest::CardValues& card : cards)
        many += card.name.starts_with(L"Many ");
    EXPECT_EQ(many, kMany) << where;
    const size_t expected = kMany + 4; // Visa, Amex, Gym, Quince
    if (cards.size() != expected)
        EXPECT_NE(merge, SyncResult::Succeeded)
            << where << ": " << cards.size() << " cards, " << expected << " expected, and the run said all went well";
}

// The write's own list in the file's marks, if it kept one.
std::optional<Sync::WriteDigests> writeListOf(const std::wstring& path)
{
    const std::vector<uint8_t> bytes = syncmodel::settingsSectionOf(runtest::pathOf(path), L"secret");
    return Sync::CopyMarks::fromBytes(bytes.data(), bytes.size()).writeDigests();
}

} // namespace

TEST_F(ReplicasInStep, AWriteListsItsCardsUpToTheShippedLimitAndNoneBeyond)
{
    ASSERT_EQ(Sync::listedCardLimit(), Sync::kMaxListedCards);
    // The starting wallet's four cards and these make the limit.
    ASSERT_NO_FATAL_FAILURE(addManyCards(a.home, Sync::kMaxListedCards - 4));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    const std::optional<Sync::WriteDigests> full = writeListOf(a.copy);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->digests().size(), Sync::kMaxListedCards);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.home, L"Quince"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    EXPECT_FALSE(writeListOf(a.copy));
}

TEST_F(ReplicasInStep, DirectEditOfAWalletTooLargeToListItsCardsIsTakenWithNothingLostOrUnsaid)
{
    const FewListed fewListed;
    ASSERT_NO_FATAL_FAILURE(addManyCards(a.home));
    ASSERT_NO_FATAL_FAILURE(syncInTurn({&a, &b, &a}, true));
    ASSERT_FALSE(writeListOf(a.copy));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::edit(b.home, L"Gym", L"B 0");
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    // Another tool edits A's replica; A takes the edit.
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.copy, L"Visa", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Amex", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Library"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // B, whose replica never got the edit, writes on past every base A keeps; the service keeps B's.
    for (int n = 1; n <= 9; ++n) {
        runtest::edit(b.home, L"Gym", L"B " + std::to_wstring(n));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    }
    runtest::carry(b, a);
    const SyncResult merge = a.sync();
    const std::string run = runtest::newestRun().toStdString();
    ASSERT_NE(merge, SyncResult::Failed) << run;
    expectNothingLost(a.home, merge, "on A\n" + run);
    syncInTurn({&a, &b, &a});
    for (const auto& [where, path] : everyWallet())
        expectNothingLost(path, merge, where);
}

} // namespace manycards
