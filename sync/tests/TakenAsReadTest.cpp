#include "sync/descent/CopyMarks.h"
#include "sync/descent/WriteDigests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::WriteDigests;

namespace {

const std::map<int64_t, uint32_t> kRecords{{5, 1}}, kHeaders{{5, 2}}, kFiles{{5, 3}};

// Write 0x21 of a local wallet, which took copy 0x10 changed without a mark, its cards as read given.
CopyMarks tookChangedCopy(const std::optional<WriteDigests>& asRead, uint64_t taken = 0x10)
{
    CopyWrite write{0x21, 77, 1, {}, {}};
    write.taken = taken;
    write.takenAsRead = asRead;
    return CopyMarks().after(write).committedAs(7).withWriteDigests(kRecords, kHeaders, kFiles);
}

// A list part: tag, the newest mark it is tied to, the copy's mark, one card (id 5) and its digest.
std::vector<uint8_t> listPart(uint8_t c1, uint8_t c2, uint8_t digest)
{
    return {'K', c1, c2, '1', 0x21, 0, 0, 0, 0,      0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, //
            5,   0,  0,  0,   0,    0, 0, 0, digest, 0, 0, 0};
}

} // namespace

TEST(TakenAsRead, IsStoredLastWithTheNewestMarkAndOlderReadersStopBeforeIt)
{
    std::vector<uint8_t> part = listPart('C', 'Q', 1);
    for (const auto& extra : {listPart('Q', 'H', 2), listPart('Q', 'F', 3)})
        part.insert(part.end(), extra.begin(), extra.end());
    const WriteDigests asRead(0x10, kRecords, kHeaders, kFiles);
    const std::vector<uint8_t> bytes = tookChangedCopy(asRead).toBytes();
    ASSERT_GT(bytes.size(), part.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.end() - long(part.size())));
    const CopyMarks stored = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(stored.takenAsRead(), asRead);

    // Every part before it is as a write without it stores them, so a version before it reads them all.
    const size_t partAt = bytes.size() - part.size();
    const std::vector<uint8_t> without = tookChangedCopy(std::nullopt).toBytes();
    EXPECT_EQ(without, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(partAt)));
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_EQ(*older.writeDigests(), WriteDigests(0x21, kRecords, kHeaders, kFiles));
    EXPECT_EQ(older.committedAt(), 7u);
    EXPECT_FALSE(older.takenAsRead());

    // Cut short, tied to another write (left behind by a writer that keeps only marks), of another
    // copy than the headers', or without its files: none, the rest as it was.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> other = bytes;
        other[partAt + at] = value;
        return other;
    };
    for (const std::vector<uint8_t>& other :
         {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), changed(4, 0x22), changed(36 + 12, 0x11),
          std::vector<uint8_t>(bytes.begin(), bytes.end() - 36)}) {
        const CopyMarks read = CopyMarks::fromBytes(other.data(), other.size());
        EXPECT_FALSE(read.takenAsRead());
        EXPECT_EQ(*read.writeDigests(), WriteDigests(0x21, kRecords, kHeaders, kFiles));
    }
}

TEST(TakenAsRead, IsKeptOnlyByTheWriteThatTookThatCopyWithItsHeadersAndFiles)
{
    // No copy taken, a list of another copy, or one without its headers or files: nothing stored.
    for (const CopyMarks& marks : {tookChangedCopy(WriteDigests(0x10, kRecords, kHeaders, kFiles), 0),
                                   tookChangedCopy(WriteDigests(0x30, kRecords, kHeaders, kFiles)),
                                   tookChangedCopy(WriteDigests(0x10, kRecords, kHeaders)),
                                   tookChangedCopy(WriteDigests(0x10, kRecords, std::nullopt, kFiles))}) {
        EXPECT_FALSE(marks.takenAsRead());
        EXPECT_FALSE(CopyMarks::fromBytes(marks.toBytes().data(), marks.toBytes().size()).takenAsRead());
    }
    // The next write does not carry it: it is of the copy that write took.
    const CopyMarks next = tookChangedCopy(WriteDigests(0x10, kRecords, kHeaders, kFiles))
                               .after(CopyWrite{0x22, 77, 2, {}, {}})
                               .committedAs(8);
    EXPECT_FALSE(next.takenAsRead());
}
