/*
 * Checks a card record whose four printed keys, XORed with a pad stored on the same card, give 32
 * bytes of key material. Some tests read a card laid out word by word, so that reading is checked
 * without the code that writes; others write keys through the record and read them back. The rest
 * cover fresh pads, labels, the kind of a card and newly created cards. One test swaps the crypto
 * system of the test platform, and it has to put it back before a later test asks for random
 * bytes.
 */
#include "walletdb/DDResetRecord.h"
#include "TestPlatform.h"
#include "base/testing/RecordWords.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace DBWallet;
using walletfixture::RecordWords;
using Key = std::array<uint8_t, 32>;

namespace {

// The printed keys of the hand-built card, and its pad: bytes 0, 1, ..., 31.
const char16_t* const kPrintedKeys[4] = {u"0123456789abcdef", u"fedcba9876543210", u"00ff00ff00ff00ff",
                                         u"a5a5a5a5a5a5a5a5"};
// The same four keys as raw bytes, eight to a key: bytes 0 to 7 belong to the first key and 24 to
// 31 to the last. A change to one table needs the same change in the other.
const uint8_t kPrintedBytes[32] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba,
                                   0x98, 0x76, 0x54, 0x32, 0x10, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff,
                                   0x00, 0xff, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5};

std::vector<uint8_t> padBytes()
{
    std::vector<uint8_t> pad(32);
    for (uint8_t i = 0; i < 32; ++i)
        pad[i] = i;
    return pad;
}

// The key material the printed keys stand for: printed bytes XOR pad.
Key expectedKey()
{
    // Two bytes worked through: byte 9 is 0xdc ^ 0x09 = 0xd5, and byte 17 is 0xff ^ 0x11 = 0xee.
    Key key;
    for (uint8_t i = 0; i < 32; ++i)
        key[i] = uint8_t(kPrintedBytes[i] ^ i);
    return key;
}

// A reset card laid out word by word: card type 17, kind 101, the pad, the key id and keys.
std::vector<uint16_t> handBuiltCard(int keys = 4)
{
    RecordWords card;
    card.shortField(0x0003, 17)
        .shortField(0x0007, 101)
        .binaryBytes(0xC007, padBytes())
        .text(0x8019, u"0807060504030201");
    // The keys take consecutive ids, 0x801D to 0x8020. With keys = 3 the field 0x8020 is absent
    // rather than empty.
    for (int k = 0; k < keys; ++k)
        card.text(uint16_t(0x801D + k), kPrintedKeys[k]);
    return card.endMarker();
}

// ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the calling
// test runs on with a record that was not loaded.
void load(DDResetRecord& record, const std::vector<uint16_t>& words) { ASSERT_EQ(record.DupRecord(words.data()), 0u); }

// An absent field gives a marker text, so a test can tell it from a field that is present but
// empty.
std::wstring text(const DDRecord& record, uint16_t id)
{
    wchar_t buffer[128];
    return record.GetCharField(id, buffer, 128) ? std::wstring(buffer) : L"<absent>";
}

Key recovered(const DDResetRecord& record)
{
    Key key;
    record.recoverKey(key.data());
    return key;
}

// A crypto system whose random source reports failure and leaves the caller's buffer untouched.
class NoRandomBytes : public cpplib::CryptoSystem {
public:
    cpplib::TCRefPtr<cpplib::Encryptor> createEncryptor(const uint8_t*, int) override { return nullptr; }
    bool probeAesSupport() override { return false; }
    bool isAesAllowed() override { return false; }
    bool getRandomBytes(uint8_t*, int) override { return false; }
    uint32_t getRandom32() override { return 0; }
    int reserved() override { return 0; }
};

} // namespace

TEST(DDResetRecord, RecoversTheKeyOfAHandBuiltCard)
{
    DDResetRecord card;
    load(card, handBuiltCard());
    EXPECT_TRUE(card.isResetCard());
    EXPECT_EQ(recovered(card), expectedKey());
    EXPECT_EQ(card.getKeyId(), 0x0102030405060708ull); // the bytes in the order written, in memory order

    Key key = expectedKey();
    EXPECT_TRUE(card.checkKeys(key.data(), 32));
    // The length must match too: 31 correct bytes are refused.
    EXPECT_FALSE(card.checkKeys(key.data(), 31));
    // Byte 17 lies in the third key, so one wrong bit beyond the first key is enough to fail the
    // check.
    key[17] ^= 0x01;
    EXPECT_FALSE(card.checkKeys(key.data(), 32));
}

TEST(DDResetRecord, TypedKeysInAnyFormRecoverTheSameKey)
{
    // Parsing takes the hex digits of the four strings as one run and skips dashes, blanks and
    // tabs. The fourth case has 16 + 16 + 16 + 20 = 68 digits, of which the last four are ignored.
    // In the last case the first string holds all 64, and an empty string, a null pointer and a
    // lone "--" add none.
    const struct {
        const char* what;
        const wchar_t* keys[4];
    } cases[] = {
        {"as printed", {L"0123456789abcdef", L"fedcba9876543210", L"00ff00ff00ff00ff", L"a5a5a5a5a5a5a5a5"}},
        {"upper case", {L"0123456789ABCDEF", L"FEDCBA9876543210", L"00FF00FF00FF00FF", L"A5A5A5A5A5A5A5A5"}},
        {"dashes and blanks",
         {L"01-23-45-67-89-AB-CD-EF", L" fe dc ba 98 76 54 32 10 ", L"00ff-00ff 00ff-00ff", L"a5a5a5a5\ta5a5a5a5"}},
        {"digits past the key are dropped",
         {L"0123456789abcdef", L"fedcba9876543210", L"00ff00ff00ff00ff", L"a5a5a5a5a5a5a5a5ffff"}},
        {"all in the first key",
         {L"0123456789abcdeffedcba987654321000ff00ff00ff00ffa5a5a5a5a5a5a5a5", L"", nullptr, L"--"}},
    };
    DDResetRecord card;
    load(card, handBuiltCard());
    for (const auto& c : cases) {
        Key key;
        DDResetRecord::parseKeys(c.keys, key.data());
        // parseKeys yields the printed bytes only; the pad has to be applied afterwards, in place,
        // to get the key material.
        card.applyPad(key.data(), 32);
        EXPECT_EQ(key, expectedKey()) << c.what;
    }
}

TEST(DDResetRecord, AMissingKeyFieldLeavesThePadAndFailsTheCheck)
{
    DDResetRecord card;
    load(card, handBuiltCard(3));
    const Key key = recovered(card);
    const std::vector<uint8_t> pad = padBytes();
    // A missing key counts as zero bytes, and 0 ^ pad is the pad itself, so bytes 24 to 31 come
    // out as the values 24 to 31.
    EXPECT_TRUE(std::equal(key.begin() + 24, key.end(), pad.begin() + 24));
    EXPECT_TRUE(std::equal(key.begin(), key.begin() + 24, expectedKey().begin()));
    const Key full = expectedKey();
    // Even the right material is refused, because the card cannot confirm its last eight bytes.
    EXPECT_FALSE(card.checkKeys(full.data(), 32));
}

TEST(DDResetRecord, WrittenKeysFollowTheCardLayoutAndReadBack)
{
    Key material;
    // The cast keeps the low byte: for i = 7, 7 * 37 is 0x103, and 0x103 ^ 0xC0 = 0x1C3 becomes
    // 0xC3. As 37 is odd, the 32 values all differ, so swapped bytes or keys would show.
    for (uint8_t i = 0; i < 32; ++i)
        material[i] = uint8_t(0xC0 ^ (i * 37));
    const uint64_t keyId = 0x1122334455667788ull;

    DDResetRecord card;
    // The card has no pad yet, so setKeys has to make one before it can print the keys.
    ASSERT_EQ(card.setKeys(keyId, material.data()), 0u);

    // The pad: a binary field of 16 data words, length word 17.
    const uint16_t* pad = card.GetBinaryFieldPtr(0xC007);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad[0], 17);
    const auto* padData = reinterpret_cast<const uint8_t*>(pad + 1);

    EXPECT_EQ(text(card, 0x8019), L"8877665544332211");
    EXPECT_EQ(text(card, 0x80AF), L"Key ID");
    EXPECT_EQ(text(card, 0x801C), L"----");
    EXPECT_EQ(text(card, 0x80B2), L"----");
    static const wchar_t digits[] = L"0123456789abcdef";
    for (int k = 0; k < 4; ++k) {
        std::wstring printed;
        for (int i = 8 * k; i < 8 * k + 8; ++i) {
            // The digits are worked out here from the pad on the card, high half first: a byte
            // 0x3f prints as "3f". This checks the printed text without relying on recoverKey.
            const uint8_t b = uint8_t(material[i] ^ padData[i]);
            printed += digits[b >> 4];
            printed += digits[b & 15];
        }
        EXPECT_EQ(text(card, uint16_t(0x801D + k)), printed) << k;
        // A label's id is its field's id plus 0x96: 0x801D + 0x96 = 0x80B3 for the first key, as
        // 0x8019 + 0x96 = 0x80AF for the key id.
        EXPECT_EQ(text(card, uint16_t(0x80B3 + k)), L"Key" + std::to_wstring(k + 1));
        EXPECT_EQ(card.ShortFieldValue(uint16_t(0x00B3 + k)), 1) << "hidden field type";
    }
    EXPECT_EQ(recovered(card), material);
    EXPECT_TRUE(card.checkKeys(material.data(), 32));
    EXPECT_EQ(card.getKeyId(), keyId);

    // Writing again keeps the pad.
    const std::vector<uint16_t> padBefore(pad, pad + 17);
    ASSERT_EQ(card.setKeys(keyId + 1, material.data()), 0u);
    // The field is looked up again, since the earlier pointer was taken before the record was
    // written to. A changed pad would make keys already copied from the card useless.
    const uint16_t* padAfter = card.GetBinaryFieldPtr(0xC007);
    EXPECT_EQ(std::vector<uint16_t>(padAfter, padAfter + 17), padBefore);
    EXPECT_EQ(card.getKeyId(), keyId + 1);
}

TEST(DDResetRecord, PadsAreRandomAndNoRandomBytesMeansNoPad)
{
    DDResetRecord a, b;
    ASSERT_EQ(a.makePad(), 0u);
    ASSERT_EQ(b.makePad(), 0u);
    // 34 bytes are the length word and the 32 pad bytes. The length words are equal, so a
    // difference must come from the pads.
    EXPECT_NE(std::memcmp(a.GetBinaryFieldPtr(0xC007), b.GetBinaryFieldPtr(0xC007), 34), 0);

    TestPlatform::replaceCryptoSystem(new NoRandomBytes);
    DDResetRecord card;
    Key material{};
    // EXPECT rather than ASSERT: an early return here would leave the failing random source in
    // place for the tests that follow.
    EXPECT_EQ(card.setKeys(1, material.data()), DCR_CANT_ENCRYPT);
    TestPlatform::replaceCryptoSystem(nullptr);
    EXPECT_EQ(card.GetLength(), 1u) << "nothing written";
}

TEST(DDResetRecord, KindLabelsAndPaperLocation)
{
    // Only field 0x0007 with the value 101 decides. Card type 5 with kind 101 still counts as a
    // reset card, while type 17 with kind 100, or with no kind at all, does not.
    const struct {
        std::vector<uint16_t> words;
        bool reset;
    } kinds[] = {
        {RecordWords().shortField(0x0003, 17).shortField(0x0007, 101), true},
        {RecordWords().shortField(0x0003, 5).shortField(0x0007, 101), true},
        {RecordWords().shortField(0x0003, 17).shortField(0x0007, 100), false},
        {RecordWords().shortField(0x0003, 17), false},
    };
    for (const auto& k : kinds) {
        DDResetRecord card;
        load(card, k.words);
        EXPECT_EQ(card.isResetCard(), k.reset);
    }

    DDResetRecord card;
    // On an empty card the getters give an empty text and 0 instead of failing.
    EXPECT_EQ(card.getPaperLocation(), L"");
    EXPECT_EQ(card.getKeyId(), 0u);
    ASSERT_EQ(card.setPaperLocation(L"Safe in the study"), 0u);
    ASSERT_EQ(card.setWalletName(L"Home.wlt"), 0u);
    ASSERT_EQ(card.setDate(L"2026-12-12"), 0u);
    EXPECT_EQ(card.getPaperLocation(), L"Safe in the study");
    EXPECT_EQ(text(card, 0x8007), L"Safe in the study");
    EXPECT_EQ(text(card, 0x8017), L"Home.wlt");
    EXPECT_EQ(text(card, 0x80AD), L"Wallet Name");
    EXPECT_EQ(text(card, 0x8018), L"2026-12-12");
    EXPECT_EQ(text(card, 0x80AE), L"Date");
}

TEST(DDResetRecord, CreateMakesAResetCardWithAFreshPad)
{
    DDResetRecord card;
    ASSERT_EQ(card.create(0x42, 0x77), 0u);
    EXPECT_TRUE(card.isResetCard());
    EXPECT_EQ(text(card, 0x8002), L"Emergency Password Reset Key");
    uint32_t type = 0;
    EXPECT_TRUE(card.GetCardType(type));
    EXPECT_EQ(type, 17u);
    EXPECT_EQ(card.LongLongFieldValue(0xA001), 0x42u);
    EXPECT_EQ(card.LongLongFieldValue(0xA006), 0x77u);
    EXPECT_EQ(card.ShortFieldValue(0x0010), 1);
    EXPECT_EQ(card.ShortFieldValue(0x0008), 7);
    EXPECT_FALSE(card.FindField(0x800D));
    ASSERT_NE(card.GetBinaryFieldPtr(0xC007), nullptr);
    EXPECT_EQ(card.GetBinaryFieldPtr(0xC007)[0], 17);

    DDResetRecord other;
    // All one bits as the second argument ask for a generated id, whereas 0x77 above was stored as
    // given.
    ASSERT_EQ(other.create(0x42, ~uint64_t(0)), 0u);
    EXPECT_NE(other.LongLongFieldValue(0xA006), ~uint64_t(0)) << "a new unique id";
    EXPECT_NE(std::memcmp(card.GetBinaryFieldPtr(0xC007), other.GetBinaryFieldPtr(0xC007), 34), 0);
}
