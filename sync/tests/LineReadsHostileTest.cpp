// A hostile or damaged list of the line's reads: counts past its end or past the kept number, a read
// without its write: none of it is taken as held, and every part before it reads as written.
#include "sync/descent/CopyMarks.h"
#include "sync/descent/LineReads.h"
#include "sync/descent/WriteDigests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace linereadshostile {

namespace {

const std::map<int64_t, uint32_t> kRecords{{5, 1}}, kHeaders{{5, 2}}, kFiles{{5, 3}};

// Write 0x21's marks, its cards listed, its line's reads `count` writes from 0x40 on.
std::vector<uint8_t> written(int count)
{
    Sync::LineReads reads;
    for (int i = 0; i < count; ++i)
        reads = reads.joinedWith({}, Sync::LineReads::Read{uint64_t(0x40 + i), uint64_t(0x1000 + i)});
    Sync::CopyWrite write{0x21, 77, 1, {}, {}};
    write.lineReads = reads;
    return Sync::CopyMarks().after(write).committedAs(7).withWriteDigests(kRecords, kHeaders, kFiles).toBytes();
}

} // namespace

TEST(LineReadsHostile, NoneHeldAndTheRestAsWritten)
{
    const std::vector<uint8_t> two = written(2);
    const size_t partAt = two.size() - (14 + 2 * 16);
    ASSERT_EQ(two[partAt], 'K');
    ASSERT_EQ(two[partAt + 3], '1');
    auto withCount = [&](uint16_t count) {
        std::vector<uint8_t> bytes = two;
        bytes[partAt + 12] = uint8_t(count);
        bytes[partAt + 13] = uint8_t(count >> 8);
        return bytes;
    };
    std::vector<uint8_t> noWrite = two;
    std::fill(noWrite.begin() + long(partAt) + 14, noWrite.begin() + long(partAt) + 22, 0);
    // The kept number's entries, one more written over the count's end: a count past the kept number.
    std::vector<uint8_t> pastKept = written(int(Sync::LineReads::kKept));
    const size_t keptAt = pastKept.size() - (14 + Sync::LineReads::kKept * 16);
    pastKept[keptAt + 12] = uint8_t(Sync::LineReads::kKept + 1);
    for (uint8_t b = 0; b < 16; ++b)
        pastKept.push_back(b == 0 ? 0x7f : b);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"one past its end", withCount(3)},
                 {"far past its end", withCount(0xffff)},
                 {"no write", noWrite},
                 {"past the kept number", pastKept}};
    for (const auto& [what, bytes] : cases) {
        const Sync::CopyMarks read = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(read.lineReads().empty()) << what;
        EXPECT_FALSE(read.lineReads().holds({0x40, 0x1000})) << what;
        ASSERT_TRUE(read.writeDigests()) << what;
        EXPECT_EQ(*read.writeDigests(), Sync::WriteDigests(0x21, kRecords, kHeaders, kFiles)) << what;
        EXPECT_EQ(read.committedAt(), 7u) << what;
    }
    // The list as written holds both reads.
    EXPECT_TRUE(Sync::CopyMarks::fromBytes(two.data(), two.size()).lineReads().holds({0x40, 0x1000}));
}

} // namespace linereadshostile
