#include "sync/descent/StoredDigests.h"

#include "base/testing/ScratchFolder.h"
#include "sync/testing/TestWallet.h"
#include "walletdb/DDCardRec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using Sync::StoredDigests;

namespace {

// "KSD1", the copy's newest mark, the count, then id, local digest, remote digest: one card, id 7.
std::vector<uint8_t> oneCard(uint64_t mark)
{
    std::vector<uint8_t> bytes{'K', 'S', 'D', '1'};
    for (int b = 0; b < 8; ++b)
        bytes.push_back(static_cast<uint8_t>(mark >> (8 * b)));
    for (const uint8_t byte : {1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})
        bytes.push_back(byte);
    return bytes;
}

} // namespace

TEST(StoredDigests, AreReadAsWrittenWithTheirCopysMark)
{
    const std::vector<uint8_t> bytes = oneCard(0x0102030405060708);
    const std::optional<StoredDigests> read = StoredDigests::fromBytes(bytes.data(), bytes.size(), 0x0102030405060708);
    ASSERT_TRUE(read);
    ASSERT_NE(read->find(7), nullptr);
    EXPECT_EQ(read->find(7)->local, 0x44332211u);
    EXPECT_EQ(read->find(7)->remote, 0x88776655u);
    EXPECT_EQ(read->find(8), nullptr);
    EXPECT_EQ(read->toBytes(0x0102030405060708), bytes);
}

// What another version, another copy or a damaged file left is no list: nothing is judged a save.
TEST(StoredDigests, AnythingElseReadsAsNone)
{
    const uint64_t mark = 0x0102030405060708;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t mark;
    };
    std::vector<Case> cases{{"another copy's mark", oneCard(mark), mark + 1},
                            {"no mark", oneCard(0), 0},
                            {"cut short", oneCard(mark), mark},
                            {"another tag", oneCard(mark), mark},
                            {"more cards than kept", oneCard(mark), mark},
                            {"one id twice", oneCard(mark), mark},
                            {"nothing", {}, mark}};
    cases[2].bytes.pop_back();
    cases[3].bytes[3] = '2';
    cases[4].bytes[12] = 0x01;
    cases[4].bytes[13] = 0x10; // 4097 cards
    cases[5].bytes[12] = 2;
    const std::vector<uint8_t> entry(cases[5].bytes.end() - 16, cases[5].bytes.end());
    cases[5].bytes.insert(cases[5].bytes.end(), entry.begin(), entry.end());
    for (const Case& c : cases)
        EXPECT_FALSE(StoredDigests::fromBytes(c.bytes.data(), c.bytes.size(), c.mark)) << c.what;
}

TEST(StoredDigests, KeepOnlyCardsBothSidesHoldAndNonePastTheBound)
{
    const std::optional<StoredDigests> digests = StoredDigests::ofSides({{1, 10}, {2, 20}}, {{2, 21}, {3, 31}});
    ASSERT_TRUE(digests);
    EXPECT_EQ(digests->find(1), nullptr);
    ASSERT_NE(digests->find(2), nullptr);
    EXPECT_EQ(digests->find(2)->local, 20u);
    EXPECT_EQ(digests->find(2)->remote, 21u);

    // The shipped bound, and one a test sets lower (one above the shipped bound is the bound).
    for (const auto& [set, bound] : {std::pair<size_t, size_t>{0, StoredDigests::kMaxCards},
                                     {3, 3},
                                     {StoredDigests::kMaxCards + 1, StoredDigests::kMaxCards}}) {
        Sync::setListedCardLimitForTesting(set);
        std::map<int64_t, uint32_t> many;
        for (int64_t id = 0; id < static_cast<int64_t>(bound); ++id)
            many[id] = 1;
        const std::optional<StoredDigests> full = StoredDigests::ofSides(many, many);
        many[static_cast<int64_t>(bound)] = 1;
        const std::optional<StoredDigests> past = StoredDigests::ofSides(many, many);
        Sync::setListedCardLimitForTesting(0);
        ASSERT_TRUE(full) << bound;
        EXPECT_NE(full->find(static_cast<int64_t>(bound) - 1), nullptr) << bound;
        EXPECT_FALSE(past) << bound;
    }
}

// A save carried to the other side holds the same protected part there, but the header says where
// the card's files lie in that wallet: the digest is the save's, so both sides are found holding it.
TEST(StoredDigests, TellASaveAndNotWhereTheCardsFilesLie)
{
    ScratchFolder scratch;
    synctesting::TestWallet wallet{scratch.file("Digests.wlt")};
    const uint64_t id = wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"first");
    ASSERT_NE(id, 0u);
    DBWallet::DDCardRec stored, elsewhere, saved;
    ASSERT_EQ(wallet.getCard(id, stored), 0u);
    ASSERT_EQ(elsewhere.DupRecord(stored.GetRecord()), 0u);
    ASSERT_EQ(elsewhere.SetShortField(DBWallet::DDCardRec::PICTURE_SECTION, 7), 0u);
    EXPECT_EQ(StoredDigests::of(elsewhere), StoredDigests::of(stored));

    ASSERT_EQ(wallet.editNotes(id, L"first"), 0u);
    ASSERT_EQ(wallet.getCard(id, saved), 0u);
    EXPECT_NE(StoredDigests::of(saved), StoredDigests::of(stored)) << "a save with the same values";
}

TEST(StoredDigests, TellANameOrCategoryTheRecordsDigestLeavesOut)
{
    ScratchFolder scratch;
    synctesting::TestWallet wallet{scratch.file("Headers.wlt")};
    const uint64_t id = wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"first");
    ASSERT_NE(id, 0u);
    DBWallet::DDCardRec stored;
    ASSERT_EQ(wallet.getCard(id, stored), 0u);
    auto changed = [&](const auto& change) {
        auto record = std::make_unique<DBWallet::DDCardRec>();
        EXPECT_EQ(record->DupRecord(stored.GetRecord()), 0u);
        EXPECT_EQ(change(*record), 0u);
        return record;
    };
    const auto renamed = changed([](DBWallet::DDCardRec& card) { return card.SetCharField(card.NAME, L"Visa 2"); });
    const auto moved = changed([](DBWallet::DDCardRec& card) { return card.SetLongLongField(card.PARENT_ID, 0x99); });
    const auto unnamed = changed([](DBWallet::DDCardRec& card) { return card.DeleteField(card.NAME); });
    const auto filesElsewhere =
        changed([](DBWallet::DDCardRec& card) { return card.SetShortField(card.PICTURE_SECTION, 7); });
    for (const DBWallet::DDCardRec* other : {renamed.get(), moved.get(), unnamed.get()}) {
        EXPECT_EQ(StoredDigests::of(*other), StoredDigests::of(stored));
        EXPECT_NE(StoredDigests::headerOf(*other), StoredDigests::headerOf(stored));
    }
    EXPECT_EQ(StoredDigests::headerOf(*filesElsewhere), StoredDigests::headerOf(stored));
}
