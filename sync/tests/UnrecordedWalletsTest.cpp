#include "sync/descent/CopyMarks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::UnrecordedWallets;

TEST(UnrecordedWallets, FollowEveryOtherPartAndAreSkippedByOlderReaders)
{
    // Write 0x21 (writer 0x58), with no record, from a wallet whose newest mark 0x11 was committed at
    // count 7 and which changed since; the file left at count 9.
    const std::vector<uint8_t> tail{'K',  'C', 'U', '1', 0x21, 0, 0, 0, 0, 0, 0, 0, 1, 0,       //
                                    0x11, 0,   0,   0,   0,    0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, //
                                    0x58, 0,   0,   0,   0,    0, 0, 0};
    CopyWrite write{0x21, 0x58, 1, {}, {}};
    write.unrecorded = UnrecordedWallets().with({0x11, 7, 0x58});
    const CopyMarks written = CopyMarks().after(CopyWrite{0x11, 77, 1, {}, {}}).after(write).committedAs(9);
    std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));

    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.unrecorded().states(), (std::vector<UnrecordedWallets::State>{{0x11, 7, 0x58}}));
    EXPECT_EQ(read.committedAt(), 9u);
    // An older version stops before it, and finds every part before it as it was.
    const size_t partAt = bytes.size() - tail.size();
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_TRUE(older.unrecorded().states().empty());
    EXPECT_EQ(older.committedAt(), 9u);
    EXPECT_TRUE(older.contains(0x11));
    // Found wherever the parts before it end: after a part this version does not know.
    std::vector<uint8_t> later(bytes.begin(), bytes.begin() + long(partAt));
    later.insert(later.end(), {'K', 'C', 'Z', '9', 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    later.insert(later.end(), tail.begin(), tail.end());
    EXPECT_EQ(CopyMarks::fromBytes(later.data(), later.size()).unrecorded().states(), read.unrecorded().states());
    // Cut short, or left behind by a write that kept only marks (another newest mark): none.
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).unrecorded().states().empty());
    bytes[partAt + 4] = 0x22;
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).unrecorded().states().empty());
    // A state with no mark, no count or no writer is no list.
    for (const size_t zeroed : {size_t(14), size_t(22), size_t(30)}) {
        std::vector<uint8_t> part = tail;
        part[zeroed] = 0;
        EXPECT_TRUE(UnrecordedWallets::fromBytes(part.data(), part.size(), 0x21).states().empty()) << zeroed;
    }
}

TEST(UnrecordedWallets, PassOnThroughLaterWritesAndTellOnlyAnotherWritersState)
{
    CopyWrite unrecorded{0x21, 0x58, 1, {}, {}};
    unrecorded.unrecorded = UnrecordedWallets().with({0x11, 7, 0x58});
    const CopyMarks file = CopyMarks().after(CopyWrite{0x11, 77, 1, {}, {}}).after(unrecorded);
    // Another computer's later write keeps the list; one that puts other cards in the file's place drops it.
    const CopyMarks later = file.after(CopyWrite{0x22, 90, 1, {}, {}});
    EXPECT_EQ(later.unrecorded().states(), file.unrecorded().states());
    CopyWrite whole{0x23, 90, 2, {}, {}};
    whole.replaces = true;
    EXPECT_TRUE(later.after(whole).unrecorded().states().empty());
    // The state at that very count, of a writer that is none of this link's.
    const UnrecordedWallets& list = later.unrecorded();
    EXPECT_TRUE(list.holds(0x11, 7, {77}));
    EXPECT_FALSE(list.holds(0x11, 8, {77}));
    EXPECT_FALSE(list.holds(0x12, 7, {77}));
    EXPECT_FALSE(list.holds(0x11, 7, {77, 0x58}));
    // The newest first, each once, at most kKept.
    UnrecordedWallets many = list.with({0x11, 7, 0x58});
    EXPECT_EQ(many.states().size(), 1u);
    for (uint64_t mark = 100; mark < 100 + UnrecordedWallets::kKept; ++mark)
        many = many.with({mark, 3, 0x58});
    EXPECT_EQ(many.states().size(), UnrecordedWallets::kKept);
    EXPECT_EQ(many.states().front().mark, 100 + UnrecordedWallets::kKept - 1);
    EXPECT_EQ(many.toBytes(9).size(), UnrecordedWallets::kMaxBytes);
}
