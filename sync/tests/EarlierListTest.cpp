#include "sync/descent/CopyMarks.h"
#include "sync/descent/WriteDigests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace earlierlist {

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::WriteDigests;

namespace {

const std::map<int64_t, uint32_t> kRecords{{5, 1}}, kHeaders{{5, 2}}, kFiles{{5, 3}};

// Write 0x21 of a location's copy whose line holds writes 0x08 and 0x10, keeping the list the copy it
// took (0x10) had kept of write 0x08.
CopyMarks wroteOver(const std::optional<WriteDigests>& earlier)
{
    CopyWrite write{0x21, 77, 3, {}, {}};
    write.taken = 0x10;
    write.earlier = earlier;
    return CopyMarks().after(0x08).after(0x10).after(write).committedAs(9).withWriteDigests(kRecords, kHeaders, kFiles);
}

// A list part: tag, the newest mark it is tied to (0x21), the write's mark (0x08), one card (id 5) and
// its digest.
std::vector<uint8_t> listPart(uint8_t c1, uint8_t c2, uint8_t digest)
{
    return {'K', c1, c2, '1', 0x21, 0, 0, 0, 0,      0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, //
            5,   0,  0,  0,   0,    0, 0, 0, digest, 0, 0, 0};
}

} // namespace

TEST(EarlierList, IsStoredLastWithTheNewestMarkAndOlderReadersStopBeforeIt)
{
    std::vector<uint8_t> part = listPart('C', 'E', 1);
    for (const auto& extra : {listPart('E', 'H', 2), listPart('E', 'F', 3)})
        part.insert(part.end(), extra.begin(), extra.end());
    const WriteDigests earlier(0x08, kRecords, kHeaders, kFiles);
    const std::vector<uint8_t> bytes = wroteOver(earlier).toBytes();
    ASSERT_GT(bytes.size(), part.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.end() - long(part.size())));
    EXPECT_EQ(CopyMarks::fromBytes(bytes.data(), bytes.size()).earlier(), earlier);

    // Every part before it is as a write without it stores them, so a version before it reads them all.
    const size_t partAt = bytes.size() - part.size();
    const std::vector<uint8_t> without = wroteOver(std::nullopt).toBytes();
    EXPECT_EQ(without, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(partAt)));
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_EQ(*older.writeDigests(), WriteDigests(0x21, kRecords, kHeaders, kFiles));
    EXPECT_EQ(older.committedAt(), 9u);
    EXPECT_FALSE(older.earlier());

    // Cut short, tied to another write (left behind by a writer that keeps only marks), with headers of
    // another write, or without its files: none, the rest as it was.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> other = bytes;
        other[partAt + at] = value;
        return other;
    };
    for (const std::vector<uint8_t>& other :
         {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), changed(4, 0x22), changed(36 + 12, 0x09),
          std::vector<uint8_t>(bytes.begin(), bytes.end() - 36)}) {
        const CopyMarks read = CopyMarks::fromBytes(other.data(), other.size());
        EXPECT_FALSE(read.earlier());
        EXPECT_EQ(*read.writeDigests(), WriteDigests(0x21, kRecords, kHeaders, kFiles));
        EXPECT_EQ(read.marks(), (std::vector<uint64_t>{0x21, 0x10, 0x08}));
    }
}

TEST(EarlierList, IsKeptOnlyOfAWriteInTheLineWithItsHeadersAndFilesAndNotCarriedOn)
{
    // A write the line does not hold, or a list without its headers or files: nothing stored.
    for (const CopyMarks& marks :
         {wroteOver(WriteDigests(0x30, kRecords, kHeaders, kFiles)), wroteOver(WriteDigests(0x08, kRecords, kHeaders)),
          wroteOver(WriteDigests(0x08, kRecords, std::nullopt, kFiles))}) {
        EXPECT_FALSE(marks.earlier());
        const std::vector<uint8_t> bytes = marks.toBytes();
        EXPECT_FALSE(CopyMarks::fromBytes(bytes.data(), bytes.size()).earlier());
    }
    // The next write keeps only what it is given: the list is of the state before the one it took.
    const CopyMarks next =
        wroteOver(WriteDigests(0x08, kRecords, kHeaders, kFiles)).after(CopyWrite{0x22, 77, 4, {}, {}}).committedAs(10);
    EXPECT_FALSE(next.earlier());
}

} // namespace earlierlist
