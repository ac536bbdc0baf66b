/*
 * Compares key records with 16-bit words written out by hand, in both directions: the Init calls
 * must produce exactly these words, and the getters must read them back. Word 0 holds the total
 * length, and each field follows as an id word and its value. The last test covers byte blocks
 * that cannot be stored or read.
 */
#include "RecordWordsOf.h"

#include "walletdb/DDKeyRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DBWallet;
using Words = std::vector<uint16_t>;

namespace {

ByteBuffer bytes(std::vector<uint8_t> values) { return ByteBuffer(values.data(), uint32_t(values.size())); }

// 64-bit values lowest word first.
constexpr uint16_t kId[4] = {0x4444, 0x3333, 0x2222, 0x1111};
constexpr uint16_t kLink[4] = {0x8888, 0x7777, 0x6666, 0x5555};
constexpr uint64_t kIdValue = 0x1111222233334444;
constexpr uint64_t kLinkValue = 0x5555666677778888;

} // namespace

TEST(DDKeyRecord, RecordsOfTheThreeKindsAreLaidOutFieldByField)
{
    // Bytes are packed in pairs, the first in the low half: 0x01, 0x02 become 0x0201. The length
    // word counts itself, so these four bytes give 3.
    const ByteBuffer key = bytes({0x01, 0x02, 0x03, 0x04});
    const ByteBuffer second = bytes({0xAA, 0xBB});
    DDKeyRecord wrapped;
    ASSERT_EQ(wrapped.InitWrappedKeyRecord(kIdValue, kLinkValue, key, &second), 0u);
    // Fields stand in the order of their numbers: the id (1) before the kind (2).
    EXPECT_EQ(wordsOf(wrapped),
              (Words{20,       0xA001,   kId[0],   kId[1], kId[2], kId[3], 0x0002, 1,      0xA003, kLink[0],
                     kLink[1], kLink[2], kLink[3], 0xC006, 3,      0x0201, 0x0403, 0xC007, 2,      0xBBAA}));

    const ByteBuffer salt = bytes({0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    DDKeyRecord password;
    // 20000 is 0x4E20 and fits the low word, so the high word behind it is 0.
    ASSERT_EQ(password.InitPasswordKeyRecord(kIdValue, kLinkValue, salt, 20000), 0u);
    EXPECT_EQ(wordsOf(password),
              (Words{21,       0xA001,   kId[0], kId[1], kId[2], kId[3], 0x0002, 2,      0xA003, kLink[0], kLink[1],
                     kLink[2], kLink[3], 0xC004, 4,      0x2010, 0x4030, 0x6050, 0x4005, 0x4E20, 0}));

    DDKeyRecord linked;
    // No second block is passed, and the record ends after 0xC006.
    ASSERT_EQ(linked.InitLinkedKeyRecord(kIdValue, kLinkValue, key), 0u);
    EXPECT_EQ(wordsOf(linked), (Words{17, 0xA001, kId[0], kId[1], kId[2], kId[3], 0x0002, 3, 0xA003, kLink[0], kLink[1],
                                      kLink[2], kLink[3], 0xC006, 3, 0x0201, 0x0403}));
}

TEST(DDKeyRecord, ReadsAHandBuiltRecordWithoutOwningIt)
{
    // The last two words are a long, low word first: 0x4E20 and 0x0001 give 0x00014E20, or 85536.
    // The nonzero high word proves that both are read.
    const Words stored{21,       0xA001,   kId[0], kId[1], kId[2], kId[3], 0x0002, 2,      0xA003, kLink[0], kLink[1],
                       kLink[2], kLink[3], 0xC004, 4,      0x2010, 0x4030, 0x6050, 0x4005, 0x4E20, 0x0001};
    DDKeyRecord record(stored.data());
    EXPECT_EQ(record.GetKind(), DDKeyRecord::KIND_PASSWORD_KEY);
    EXPECT_EQ(record.GetKeyRecordId(), kIdValue);
    EXPECT_EQ(record.GetPasswordKeyLinkId(), kLinkValue);
    EXPECT_EQ(record.GetIterations(), 0x00014E20u);
    ByteBuffer salt;
    ASSERT_TRUE(record.GetSalt(salt));
    EXPECT_EQ(salt, bytes({0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
    // The buffer starts filled to show that a failed read empties it.
    ByteBuffer none = bytes({1});
    EXPECT_FALSE(record.GetKeyBlob(none));
    EXPECT_TRUE(none.empty());

    // The record only views the caller's words, so a setter is refused and leaves them as they
    // were.
    EXPECT_EQ(record.SetLongField(DDKeyRecord::ITERATIONS, 1), DDR_NON_DYNAMIC);
    EXPECT_EQ(Words(record.GetRecord(), record.GetRecord() + 21), stored);
    ASSERT_EQ(record.InitLinkedKeyRecord(1, 2, bytes({9, 9})), 0u) << "Init makes the record its own";
    EXPECT_EQ(record.GetKind(), DDKeyRecord::KIND_LINKED_KEY);
    // Index 7 is the value of the kind field, still 2 although the record itself is now of kind 3.
    EXPECT_EQ(stored[7], 2) << "the foreign words stay untouched";
}

TEST(DDKeyRecord, ByteBlocksHaveAnEvenLength)
{
    DDKeyRecord record;
    // Three bytes do not fill whole words; the call fails and leaves no key block in the record.
    EXPECT_EQ(record.InitLinkedKeyRecord(1, 2, bytes({1, 2, 3})), DDR_INVALID_VALUE);
    EXPECT_EQ(record.FindField(DDKeyRecord::KEY_BLOB), 0u);

    // A block whose length word runs past the record is not read.
    const Words broken{4, 0xC006, 9, 0x1234};
    // The length word 9 stands at index 2 and would reach index 11, but the record has only 4
    // words.
    DDKeyRecord view(broken.data());
    ByteBuffer blob;
    EXPECT_FALSE(view.GetKeyBlob(blob));
}
