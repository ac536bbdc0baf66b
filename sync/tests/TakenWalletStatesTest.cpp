#include "sync/descent/CopyMarks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::TakenWalletStates;

namespace {

void appendWord(std::vector<uint8_t>& bytes, uint64_t word)
{
    for (int b = 0; b < 8; ++b)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
}

} // namespace

TEST(TakenWalletStates, FollowEveryOtherPartAndAreSkippedByOlderReaders)
{
    // The location's write 0x21 over the copy 0x11 took in a wallet at mark 0x11, read at count 9, whose
    // cards, categories and password digest to 0xABCD; the wallet's own past state 0x11 at count 7 too.
    std::vector<uint8_t> tail{'K', 'C', 'S', '1'};
    appendWord(tail, 0x21);
    tail.push_back(1);
    tail.push_back(0);
    for (const uint64_t word : {0x11ull, 9ull, 0xABCDull, 0x21ull, 0x11ull})
        appendWord(tail, word);
    CopyWrite write{0x21, 0x58, 2, {}, {}};
    write.pastState = {0x11, 7};
    write.takenState = {0x11, 9, 0xABCD, 0x21, 0x11};
    const CopyMarks written = CopyMarks().after(CopyWrite{0x11, 0x58, 1, {}, {}}).after(write).committedAs(10);
    std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));

    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.takenStates().states(), (std::vector<TakenWalletStates::State>{{0x11, 9, 0xABCD, 0x21, 0x11}}));
    // An older version stops before it and finds every part before it as it was, the past states too.
    const size_t partAt = bytes.size() - tail.size();
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_TRUE(older.takenStates().states().empty());
    EXPECT_EQ(older.past().states(), read.past().states());
    EXPECT_EQ(older.committedAt(), 10u);
    EXPECT_EQ(older.marks(), read.marks());
    // Cut short, or left behind by a write that kept only marks (another newest mark): none.
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).takenStates().states().empty());
    bytes[partAt + 4] = 0x22;
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).takenStates().states().empty());
    // An entry with any word 0 (or a count past 32 bits) is no list.
    for (const size_t word : {0, 1, 2, 3, 4}) {
        std::vector<uint8_t> part = tail;
        for (size_t b = 0; b < 8; ++b)
            part[14 + word * 8 + b] = 0;
        EXPECT_TRUE(TakenWalletStates::fromBytes(part.data(), part.size(), 0x21).states().empty()) << word;
    }
    std::vector<uint8_t> wide = tail;
    wide[14 + 8 + 4] = 1;
    EXPECT_TRUE(TakenWalletStates::fromBytes(wide.data(), wide.size(), 0x21).states().empty());
}

TEST(TakenWalletStates, PassOnToLaterWritesAndGoWithAWriteThatReplacesTheCards)
{
    CopyWrite taking{0x21, 0x58, 2, {}, {}};
    taking.takenState = {0x11, 9, 0xABCD, 0x21, 0x11};
    const CopyMarks second = CopyMarks().after(CopyWrite{0x11, 0x58, 1, {}, {}}).after(taking);
    const CopyMarks third = second.after(CopyWrite{0x31, 0x59, 1, {}, {}});
    // The same wallet state, whichever write took it.
    EXPECT_TRUE(third.takenStates().holds({0x11, 9, 0xABCD, 0x77, 0x66}));
    EXPECT_FALSE(third.takenStates().holds({0x11, 10, 0xABCD, 0x21, 0x11}));
    EXPECT_FALSE(third.takenStates().holds({0x11, 9, 0xABCE, 0x21, 0x11}));
    EXPECT_EQ(third.takenStates().takenBy(0x21), (TakenWalletStates::State{0x11, 9, 0xABCD, 0x21, 0x11}));
    EXPECT_EQ(third.takenStates().takenBy(0x31), TakenWalletStates::State{});

    CopyWrite replacing{0x41, 0x5A, 1, {}, {}};
    replacing.replaces = true;
    EXPECT_TRUE(third.after(replacing).takenStates().states().empty());

    TakenWalletStates many;
    for (uint64_t n = 1; n <= TakenWalletStates::kKept + 2; ++n)
        many = many.with({n, n, n, n, n});
    ASSERT_EQ(many.states().size(), TakenWalletStates::kKept);
    EXPECT_EQ(many.states().front().mark, TakenWalletStates::kKept + 2);
    EXPECT_FALSE(many.holds({2, 2, 2, 2, 2}));
}
