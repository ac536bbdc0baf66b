#include "sync/descent/LineReads.h"
#include "sync/descent/CopyMarks.h"
#include "sync/descent/WriteDigests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::LineReads;
using Sync::WriteDigests;

namespace {

const std::map<int64_t, uint32_t> kRecords{{5, 1}}, kHeaders{{5, 2}}, kFiles{{5, 3}};

// Write 0x21 of a file whose line read writes 0x10 and 0x11 changed without a mark.
LineReads twoReads()
{
    return LineReads().joinedWith(LineReads().joinedWith({}, LineReads::Read{0x11, 2}),
                                  LineReads::Read{0x10, 0x1122334455667788});
}

CopyMarks writtenWith(const LineReads& reads, bool listsCards = true)
{
    CopyWrite write{0x21, 77, 1, {}, {}};
    write.lineReads = reads;
    const CopyMarks marks = CopyMarks().after(write).committedAs(7);
    return listsCards ? marks.withWriteDigests(kRecords, kHeaders, kFiles) : marks;
}

} // namespace

TEST(LineReads, AreStoredLastWithTheNewestMarkAndOlderReadersStopBeforeThem)
{
    const std::vector<uint8_t> part{'K',  'C',  'L',  '1',  0x21, 0,    0,    0,    0, 0, 0, 0, 2, 0, //
                                    0x10, 0,    0,    0,    0,    0,    0,    0,                      //
                                    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,                   //
                                    0x11, 0,    0,    0,    0,    0,    0,    0,                      //
                                    2,    0,    0,    0,    0,    0,    0,    0};
    const std::vector<uint8_t> bytes = writtenWith(twoReads()).toBytes();
    ASSERT_GT(bytes.size(), part.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.end() - long(part.size())));
    const CopyMarks stored = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(stored.lineReads(), twoReads());
    EXPECT_TRUE(stored.lineReads().holds({0x10, 0x1122334455667788}));
    EXPECT_FALSE(stored.lineReads().holds({0x10, 2}));

    // A version before the part reads every list before it, as written, and none of these.
    const size_t partAt = bytes.size() - part.size();
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_EQ(*older.writeDigests(), WriteDigests(0x21, kRecords, kHeaders, kFiles));
    EXPECT_EQ(older.committedAt(), 7u);
    EXPECT_TRUE(older.lineReads().empty());
    // Cut short, tied to another write (left behind by one that keeps only marks), a read listed twice
    // or one without its digest: none, the rest as it was.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> other = bytes;
        other[partAt + at] = value;
        return other;
    };
    const std::vector<uint8_t> twice = [&] {
        std::vector<uint8_t> other = bytes;
        std::copy(part.begin() + 14, part.begin() + 30, other.begin() + long(partAt) + 30);
        return other;
    }();
    std::vector<uint8_t> noDigest = bytes;
    std::fill(noDigest.end() - 8, noDigest.end(), 0);
    for (const std::vector<uint8_t>& other :
         {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), changed(4, 0x22), twice, noDigest}) {
        const CopyMarks read = CopyMarks::fromBytes(other.data(), other.size());
        EXPECT_TRUE(read.lineReads().empty());
        EXPECT_EQ(*read.writeDigests(), WriteDigests(0x21, kRecords, kHeaders, kFiles));
    }
    // A write that listed no cards (too many) puts the part right after its commit count.
    const std::vector<uint8_t> unlisted = writtenWith(twoReads(), false).toBytes();
    EXPECT_TRUE(std::equal(part.begin(), part.end(), unlisted.end() - long(part.size())));
    EXPECT_EQ(CopyMarks::fromBytes(unlisted.data(), unlisted.size()).lineReads(), twoReads());
    // A line that read nothing changed stores nothing.
    EXPECT_EQ(writtenWith({}).toBytes().size(), bytes.size() - part.size());
}

TEST(LineReads, PassAlongTheLineTheNewestFirstAndAtMostTheKeptNumber)
{
    const CopyMarks first = writtenWith(twoReads());
    // The next write of the line lists what the wallet that wrote it held, and a read of its own.
    CopyWrite next{0x23, 78, 1, {}, {}};
    next.lineReads =
        LineReads().joinedWith(LineReads().joinedWith({}, LineReads::Read{0x11, 2}), LineReads::Read{0x12, 9});
    const LineReads joined = first.after(next).lineReads();
    EXPECT_EQ(joined.reads(), (std::vector<LineReads::Read>{{0x12, 9}, {0x11, 2}, {0x10, 0x1122334455667788}}));
    // A file written whole (a one-way copy) holds only what its writer's line read.
    next.lineReadsWhole = true;
    EXPECT_EQ(first.after(next).lineReads(), next.lineReads);
    CopyWrite over{0x24, 78, 2, {}, {}};
    over.replaces = true;
    EXPECT_TRUE(first.after(over).lineReads().empty());
    // A long line keeps its newest reads.
    CopyMarks marks = first;
    for (uint64_t write = 0x100; write < 0x100 + LineReads::kKept; ++write) {
        CopyWrite more{write + 0x1000, 78, write, {}, {}};
        more.lineReads = LineReads().joinedWith({}, LineReads::Read{write, write});
        marks = marks.after(more).committedAs(uint32_t(write));
    }
    const std::vector<uint8_t> bytes = marks.toBytes();
    const LineReads kept = CopyMarks::fromBytes(bytes.data(), bytes.size()).lineReads();
    ASSERT_EQ(kept.reads().size(), LineReads::kKept);
    EXPECT_EQ(kept.reads().front(), (LineReads::Read{0x100 + LineReads::kKept - 1, 0x100 + LineReads::kKept - 1}));
    EXPECT_FALSE(kept.holds({0x10, 0x1122334455667788}));
}

TEST(LineReads, TellOneReadOfTheCardsFromAnother)
{
    const WriteDigests asRead(0x30, {{5, 1}, {9, 4}}, std::map<int64_t, uint32_t>{{5, 2}, {9, 5}},
                              std::map<int64_t, uint32_t>{{5, 3}, {9, 6}});
    const std::optional<LineReads::Read> read = LineReads::of(0x30, asRead);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->write, 0x30u);
    EXPECT_NE(read->cards, 0u);
    EXPECT_EQ(LineReads::of(0x30, asRead), read);
    // Another save of a card, a card moved or renamed, another file, a card more: another read.
    const std::vector<WriteDigests> others{
        WriteDigests(0x30, {{5, 1}, {9, 7}}, asRead.headers(), asRead.files()),
        WriteDigests(0x30, asRead.digests(), std::map<int64_t, uint32_t>{{5, 2}, {9, 7}}, asRead.files()),
        WriteDigests(0x30, asRead.digests(), asRead.headers(), std::map<int64_t, uint32_t>{{5, 7}, {9, 6}}),
        WriteDigests(0x30, {{5, 1}, {9, 4}, {11, 1}}, std::map<int64_t, uint32_t>{{5, 2}, {9, 5}, {11, 1}},
                     std::map<int64_t, uint32_t>{{5, 3}, {9, 6}, {11, 1}})};
    for (const WriteDigests& other : others)
        EXPECT_NE(LineReads::of(0x30, other)->cards, read->cards);
    // Cards as read without their headers or files prove nothing.
    EXPECT_FALSE(LineReads::of(0x30, WriteDigests(0x30, asRead.digests(), asRead.headers())));
    EXPECT_FALSE(LineReads::of(0x30, WriteDigests(0x30, asRead.digests())));
}
