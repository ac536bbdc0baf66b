#include "sync/descent/CopyMarks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::PastStates;

TEST(PastStates, FollowEveryOtherPartAndAreSkippedByOlderReaders)
{
    // The local wallet's write 0x21 past its state 0x11, committed at count 7 and changed since; the
    // file left at count 9.
    const std::vector<uint8_t> tail{'K',  'C', 'P', '1', 0x21, 0, 0, 0, 0, 0, 0, 0, 1, 0, //
                                    0x11, 0,   0,   0,   0,    0, 0, 0,                   //
                                    7,    0,   0,   0,   0,    0, 0, 0};
    CopyWrite write{0x21, 0x58, 2, {}, {}};
    write.pastState = {0x11, 7};
    const CopyMarks written = CopyMarks().after(CopyWrite{0x11, 0x58, 1, {}, {}}).after(write).committedAs(9);
    std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));

    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.past().states(), (std::vector<PastStates::State>{{0x11, 7}}));
    EXPECT_EQ(read.committedAt(), 9u);
    // An older version stops before it, and finds every part before it as it was.
    const size_t partAt = bytes.size() - tail.size();
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_TRUE(older.past().states().empty());
    EXPECT_EQ(older.committedAt(), 9u);
    EXPECT_EQ(older.marks(), read.marks());
    // Cut short, or left behind by a write that kept only marks (another newest mark): none.
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).past().states().empty());
    bytes[partAt + 4] = 0x22;
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).past().states().empty());
    // A state with no mark or no count is no list.
    for (const size_t zeroed : {size_t(14), size_t(22)}) {
        std::vector<uint8_t> part = tail;
        part[zeroed] = 0;
        EXPECT_TRUE(PastStates::fromBytes(part.data(), part.size(), 0x21).states().empty()) << zeroed;
    }
}

TEST(PastStates, KeptOnlyOfAStateChangedSinceAndCarriedThroughLaterWrites)
{
    const CopyMarks first = CopyMarks().after(CopyWrite{0x11, 0x58, 1, {}, {}}).committedAs(7);
    // Read as committed: nothing changed since that write, nothing to keep.
    EXPECT_EQ(first.pastStateToKeep(), PastStates::State{});
    const CopyMarks changed = first.readAt(8);
    EXPECT_EQ(changed.pastStateToKeep(), (PastStates::State{0x11, 7}));

    CopyWrite past{0x21, 0x58, 2, {}, {}};
    past.pastState = changed.pastStateToKeep();
    const CopyMarks second = changed.after(past).committedAs(9);
    // A later write with nothing to keep leaves the list; one with a state puts it in front.
    const CopyMarks third = second.after(CopyWrite{0x31, 0x58, 3, {}, {}});
    EXPECT_EQ(third.past().states(), (std::vector<PastStates::State>{{0x11, 7}}));
    CopyWrite fourth{0x41, 0x58, 4, {}, {}};
    fourth.pastState = {0x31, 12};
    EXPECT_EQ(third.after(fourth).past().states(), (std::vector<PastStates::State>{{0x31, 12}, {0x11, 7}}));
    // At most kKept, the newest first.
    PastStates many;
    for (uint64_t n = 1; n <= PastStates::kKept + 2; ++n)
        many = many.with({n, n + 100});
    ASSERT_EQ(many.states().size(), PastStates::kKept);
    EXPECT_EQ(many.states().front(), (PastStates::State{PastStates::kKept + 2, PastStates::kKept + 102}));
    EXPECT_TRUE(many.holds(3, 103));
    EXPECT_FALSE(many.holds(2, 102));
    EXPECT_FALSE(many.holds(3, 104));
}
