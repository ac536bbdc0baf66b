#include "sync/CopyMarks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Sync::CopyMarks;

TEST(CopyMarks, EachWriteIsRememberedByItsSuccessors)
{
    CopyMarks marks;
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(marks.newest(), 0u);
    EXPECT_FALSE(marks.contains(0));

    const uint64_t first = CopyMarks::newMark(), second = CopyMarks::newMark();
    ASSERT_NE(first, second);
    const CopyMarks once = marks.after(first);
    const CopyMarks twice = once.after(second);
    EXPECT_EQ(twice.newest(), second);
    EXPECT_TRUE(twice.contains(first));
    // A copy written apart from the first write never holds it.
    EXPECT_FALSE(marks.after(second).contains(first));

    const std::vector<uint8_t> bytes = twice.toBytes();
    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.newest(), second);
    EXPECT_TRUE(read.contains(first));
}

TEST(CopyMarks, KeepTheNewestOnly)
{
    CopyMarks marks;
    const uint64_t oldest = CopyMarks::newMark();
    marks = marks.after(oldest);
    for (size_t i = 0; i < CopyMarks::kKept; ++i)
        marks = marks.after(CopyMarks::newMark());
    EXPECT_FALSE(marks.contains(oldest));
    EXPECT_EQ(marks.toBytes().size(), CopyMarks::kMaxMarkBytes);
}

TEST(CopyMarks, OtherBytesAreNoMarks)
{
    // What a last-sync copy keeps in the same place: two commit counts.
    const uint8_t counts[8] = {4, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_TRUE(CopyMarks::fromBytes(counts, sizeof counts).empty());
    // Marks cut short, or more than are ever kept.
    std::vector<uint8_t> bytes = CopyMarks().after(7).after(9).toBytes();
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).empty());
    bytes[4] = 0xff;
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).empty());
}
