// The cards of a changed write as a merge read them, kept beside a base after that write's own lists:
// three lists of the same layout, each with its own tag, which only their own reader takes.
#include "sync/descent/WriteDigests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

using Sync::WriteDigests;

namespace {

using Bytes = std::vector<uint8_t>;

void putWord(Bytes& bytes, uint64_t value, int size)
{
    for (int b = 0; b < size; ++b)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

// Tag, the mark it is tied to, the write's mark, how many, then each card's id and digest.
Bytes listPart(const char* tag, uint64_t tie, uint64_t mark, const std::map<int64_t, uint32_t>& digests)
{
    Bytes bytes(tag, tag + 4);
    putWord(bytes, tie, 8);
    putWord(bytes, mark, 8);
    putWord(bytes, digests.size(), 4);
    for (const auto& [id, digest] : digests) {
        putWord(bytes, static_cast<uint64_t>(id), 8);
        putWord(bytes, digest, 4);
    }
    return bytes;
}

constexpr uint64_t kTie = 0x0123456789abcdef, kWrite = 0x5566778899aabbcc;

} // namespace

TEST(CardsAsRead, AreReadFromTheirOwnTagsOnlyAndWrittenBackAlike)
{
    const std::map<int64_t, uint32_t> records{{7, 0xa1a2a3a4}, {0x100000009, 0xb1b2b3b4}};
    const std::map<int64_t, uint32_t> headers{{7, 0xc1}, {0x100000009, 0xc2}};
    const std::map<int64_t, uint32_t> files{{7, 0xd1}, {0x100000009, 0xd2}};
    const Bytes stored = listPart("KSR1", kTie, kWrite, records);
    const Bytes storedHeaders = listPart("KRH1", kTie, kWrite, headers);
    const Bytes storedFiles = listPart("KRF1", kTie, kWrite, files);

    std::optional<WriteDigests> read =
        WriteDigests::fromBytes(stored.data(), stored.size(), WriteDigests::Kept::ReadWithBase, kTie);
    ASSERT_TRUE(read);
    read = read->withExtraFrom(WriteDigests::Extra::Headers, storedHeaders.data(), storedHeaders.size(),
                               WriteDigests::Kept::ReadWithBase, kTie);
    read = read->withExtraFrom(WriteDigests::Extra::Files, storedFiles.data(), storedFiles.size(),
                               WriteDigests::Kept::ReadWithBase, kTie);
    EXPECT_EQ(*read, WriteDigests(kWrite, records, headers, files));
    EXPECT_EQ(read->toBytes(WriteDigests::Kept::ReadWithBase, kTie), stored);
    EXPECT_EQ(read->extraToBytes(WriteDigests::Extra::Headers, WriteDigests::Kept::ReadWithBase, kTie), storedHeaders);
    EXPECT_EQ(read->extraToBytes(WriteDigests::Extra::Files, WriteDigests::Kept::ReadWithBase, kTie), storedFiles);

    // Neither the changed write's own list beside the base nor any other reads them, nor they it.
    for (const WriteDigests::Kept other :
         {WriteDigests::Kept::WithMarks, WriteDigests::Kept::WithBase, WriteDigests::Kept::Taken})
        EXPECT_FALSE(WriteDigests::fromBytes(stored.data(), stored.size(), other, kTie));
    const Bytes written = listPart("KSW1", kTie, kWrite, records);
    EXPECT_FALSE(WriteDigests::fromBytes(written.data(), written.size(), WriteDigests::Kept::ReadWithBase, kTie));
    // Tied to another base, or cut short: none.
    EXPECT_FALSE(WriteDigests::fromBytes(stored.data(), stored.size(), WriteDigests::Kept::ReadWithBase, kWrite));
    EXPECT_FALSE(WriteDigests::fromBytes(stored.data(), stored.size() - 1, WriteDigests::Kept::ReadWithBase, kTie));
}
