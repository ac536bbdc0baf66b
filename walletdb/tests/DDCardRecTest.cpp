/*
 * Checks the card record: a run of 16-bit words whose first word is the total length, followed by
 * fields made of a tag and a value. A readable header comes before the delimiter field, and the
 * card fields after it form the part that gets encrypted. Protect prepares that part with a random
 * block and padding, SetProtection turns it into cipher text, EncryptCard does both in one call
 * and DecryptWith goes back. Many tests compare the raw words before and after a call, so that a
 * refused or failed operation is seen to leave the record intact. Others cover card types,
 * shortcuts, field types, files and copies.
 */
#include "RecordWordsOf.h"
#include "TestPlatform.h"

#include "walletcrypto/CryptorEx.h"
#include "walletcrypto/Md5.h"
#include "walletdb/CardTypeDefinition.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace DBWallet;
using Words = std::vector<uint16_t>;

namespace {

// The words after the delimiter field.
Words protectedWords(const DDCardRec& card)
{
    // FindField gives the index of a field's value, not of its tag, so one more word steps over
    // the delimiter's single value word. It gives 0 for an absent field, which is unambiguous
    // because word 0 holds the record's length.
    const uint32_t delimiter = card.FindField(DDCardRec::DELIMITER);
    return Words(card.GetRecord() + delimiter + 1, card.GetRecord() + card.GetLength());
}

// A plain card of type 17 with ten filled card fields.
void tenFieldCard(DDCardRec& card)
{
    // Value i ends in i letters x, so each field has its own length and a shifted or cut field
    // shows up: field 3, tag 0x8019, holds "field value number 3xxx".
    ASSERT_EQ(card.CreateCard(L"Bank of Elsewhere", 0x1111, 17, 0x2222), 0u);
    for (uint16_t i = 0; i < 10; ++i) {
        const std::wstring value = L"field value number " + std::to_wstring(i) + std::wstring(i, L'x');
        ASSERT_EQ(card.SetCharField(uint16_t(DDCardRec::FIRST_CARD_FIELD + i), value.c_str()), 0u);
    }
}

// Puts the low byte first, the byte order the hash and the cipher work on: the tag 0x8016 becomes
// 16 80.
std::vector<uint8_t> littleEndian(const Words& words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(uint8_t(w));
        bytes.push_back(uint8_t(w >> 8));
    }
    return bytes;
}

// A cipher that keeps no promise: for the failures of encryption.
class BrokenCryptor : public Cryptor {
public:
    // The password makes the cipher count as having a key, so that the failure under test comes
    // from encrypt and not from a missing key.
    BrokenCryptor() { setPassword(L"any"); }
    bool encrypt(const uint8_t*, uint8_t* output, int64_t, int64_t capacity) override
    {
        // Half of the output is overwritten before the failure, so a caller that encrypted
        // straight into the record would damage its plain words.
        std::memset(output, 0xEE, size_t(capacity / 2)); // scribbles, then fails
        return false;
    }
};

// The platform's crypto system, except that random bytes cannot be had.
class NoRandomCrypto : public cpplib::CryptoSystem {
public:
    // Everything but the random bytes is passed on or answered, so a failure in the test can be
    // put down to the missing randomness.
    explicit NoRandomCrypto(cpplib::TCRefPtr<cpplib::CryptoSystem> real) : m_real(real) {}
    cpplib::TCRefPtr<cpplib::Encryptor> createEncryptor(const uint8_t* key, int length) override
    {
        return m_real->createEncryptor(key, length);
    }
    bool probeAesSupport() override { return m_real->probeAesSupport(); }
    bool isAesAllowed() override { return m_real->isAesAllowed(); }
    bool getRandomBytes(uint8_t*, int) override { return false; }
    // Still answers, so the test would also notice if Protect fell back on this number instead of
    // failing.
    uint32_t getRandom32() override { return 4; }
    int reserved() override { return 0; }

private:
    cpplib::TCRefPtr<cpplib::CryptoSystem> m_real;
};

} // namespace

// Types 27 and 28 share the stored number 27 and are told apart by the field 0x0020: 1 means 27,
// while 0 or no such field means 28. A card without a type field but with a nonzero shortcut
// source counts as type 18.
TEST(DDCardRec, CardTypeRules)
{
    struct Case {
        const char* what;
        Words words;
        bool known;
        uint32_t type;
    };
    const std::vector<Case> cases = {
        {"27 with the flag 1", {5, 0x0003, 27, 0x0020, 1}, true, 27},
        {"27 with the flag 0", {5, 0x0003, 27, 0x0020, 0}, true, 28},
        {"27 without the flag", {3, 0x0003, 27}, true, 28},
        {"a plain type", {3, 0x0003, 5}, true, 5},
        {"no type but a shortcut source", {6, 0xA002, 9, 0, 0, 0}, true, 18},
        {"no type, source 0", {6, 0xA002, 0, 0, 0, 0}, false, 0},
        {"nothing", {1}, false, 0},
    };
    for (const Case& c : cases) {
        DDCardRec card;
        ASSERT_EQ(card.DupRecord(c.words.data()), 0u) << c.what;
        // Starts at 99 to show that a card of unknown type sets the result to 0 instead of leaving
        // it alone.
        uint32_t type = 99;
        EXPECT_EQ(card.GetCardType(type), c.known) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
    }

    DDCardRec card;
    ASSERT_EQ(card.SetCardType(28), 0u);
    EXPECT_EQ(wordsOf(card), (Words{5, 0x0003, 27, 0x0020, 0}));
    ASSERT_EQ(card.SetCardType(27), 0u);
    EXPECT_EQ(wordsOf(card), (Words{5, 0x0003, 27, 0x0020, 1}));
    // Another type drops the flag, which would otherwise be a field the type does not know.
    ASSERT_EQ(card.SetCardType(4), 0u);
    EXPECT_EQ(wordsOf(card), (Words{3, 0x0003, 4}));
}

TEST(DDCardRec, NewCardsAndShortcuts)
{
    DDCardRec card;
    // The record starts as a shortcut, so the checks below show that CreateCard drops the old
    // fields and does not merely add to them.
    ASSERT_EQ(card.DupRecord(Words{6, 0xA002, 7, 0, 0, 0}.data()), 0u);
    ASSERT_EQ(card.CreateCard(L"Visa", 0x55, 0, 0x66), 0u);
    EXPECT_EQ(card.ShortFieldValue(DDCardRec::DISPLAY_FLAGS) & DDCardRec::NEW_CARD_FLAG, DDCardRec::NEW_CARD_FLAG);
    EXPECT_EQ(card.FindField(DDCardRec::SHORTCUT_SOURCE_ID), 0u);
    EXPECT_TRUE(card.FindField(DDCardRec::DELIMITER));
    EXPECT_FALSE(card.IsEncrypted());
    EXPECT_TRUE(card.FindField(DDRecord::END_MARKER));
    EXPECT_TRUE(card.FindField(DDCardRec::PROTECTED_HASH));
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::CARD_ID), 0x66u);
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::PARENT_ID), 0x55u);
    EXPECT_EQ(recordText(card, DDCardRec::NAME), L"Visa");

    DDCardRec fresh;
    // A null name and a type of -1 leave those fields out, and the id with all bits set asks for a
    // generated one. Neither 0 nor all bits set may come out as an id.
    ASSERT_EQ(fresh.CreateCard(nullptr, 1, -1, ~uint64_t(0)), 0u);
    EXPECT_NE(fresh.LongLongFieldValue(DDCardRec::CARD_ID), 0u);
    EXPECT_NE(fresh.LongLongFieldValue(DDCardRec::CARD_ID), ~uint64_t(0));
    EXPECT_FALSE(fresh.FindField(DDCardRec::CARD_TYPE));
    EXPECT_FALSE(fresh.FindField(DDCardRec::NAME));

    DDCardRec shortcut;
    ASSERT_EQ(shortcut.CreateShortcut(L"Link", 3, 0x66), 0u);
    EXPECT_TRUE(shortcut.IsShortcut());
    EXPECT_EQ(shortcut.GetShortcutSourceId(), 0x66u);
    uint32_t type = 0;
    EXPECT_TRUE(shortcut.GetCardType(type));
    EXPECT_EQ(type, 18u);
    // Changes the source of an existing shortcut only. The ordinary card in the next line has no
    // such field, and the call reports that instead of turning the card into a shortcut.
    EXPECT_EQ(shortcut.SetShortcutSourceId(0x67), 0u);
    EXPECT_EQ(card.SetShortcutSourceId(0x67), DDR_FIELD_NOT_FOUND);
}

TEST(DDCardRec, ProtectedHashCoversTheFieldsAfterTheRandomBlock)
{
    // delimiter, random block, one card field "a", end marker
    const Words words{18, 0x1014, 0, 0xC015, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0x8016, u'a', 0, 0xCFFF, 1};
    DDCardRec card;
    ASSERT_EQ(card.DupRecord(words.data()), 0u);
    ASSERT_EQ(card.UpdateProtectedHash(), 0u);
    uint8_t expected[16];
    // The hash covers the tag 0x8016, the letter and the terminating zero word, six bytes in all.
    // The random block before them and the end marker after them are left out.
    const std::vector<uint8_t> covered = {0x16, 0x80, 'a', 0, 0, 0};
    computeMd5(expected, covered.data(), uint32_t(covered.size()));
    const uint16_t* hash = card.GetFieldPtr(DDCardRec::PROTECTED_HASH);
    ASSERT_NE(hash, nullptr);
    // The length word counts itself: 1 plus 8 words of hash make 9, and the 8 words are the 16
    // bytes of MD5.
    EXPECT_EQ(hash[0], 9);
    EXPECT_EQ(std::memcmp(littleEndian(Words(hash + 1, hash + 9)).data(), expected, 16), 0);
}

TEST(DDCardRec, EncryptionFillsWholeBlocksAndDecryptionRestoresTheWords)
{
    CryptorEx cryptor;
    cryptor.setPassword(L"pass phrase");
    DDCardRec card;
    tenFieldCard(card);
    // The plain words are recorded after Protect, because Protect itself adds the random block and
    // the padding. Encryption then keeps the length, and the words can be compared one for one.
    ASSERT_EQ(card.Protect(cryptor), 0u);
    const Words plain = wordsOf(card);
    const Words plainTail = protectedWords(card);
    EXPECT_EQ(plainTail.size() % 8, 0u) << "the padded part fills whole 16-byte blocks";
    EXPECT_EQ(plainTail.front(), DDCardRec::RANDOM_BLOCK);

    ASSERT_EQ(card.SetProtection(cryptor, true, false), 0u);
    EXPECT_TRUE(card.IsEncrypted());
    EXPECT_EQ(card.GetLength(), plain.size()) << "the padding gives the cipher its room";
    EXPECT_NE(protectedWords(card), plainTail);
    EXPECT_EQ(recordText(card, DDCardRec::NAME), L"Bank of Elsewhere") << "the header stays readable";
    // Card fields cannot be found while encrypted, although the header fields can.
    EXPECT_EQ(card.FindField(DDCardRec::FIRST_CARD_FIELD), 0u);

    // The stored run is the AES run of the plain part up to the end marker's length word.
    CryptorEx other;
    // A second cryptor with the same password does the decrypting, so the result cannot depend on
    // state left in the one that encrypted.
    other.setPassword(L"pass phrase");
    std::vector<uint8_t> run = littleEndian(protectedWords(card));
    int64_t plainBytes = 0;
    // Decrypts in place and reports how many bytes are plain text. Only those are compared, as the
    // padding words after the end marker are not part of the encrypted text.
    ASSERT_TRUE(other.decrypt(run.data(), run.data(), int64_t(run.size()), &plainBytes));
    const std::vector<uint8_t> expected = littleEndian(plainTail);
    EXPECT_EQ(std::vector<uint8_t>(run.begin(), run.begin() + plainBytes),
              std::vector<uint8_t>(expected.begin(), expected.begin() + plainBytes));
    // The last four plain bytes are the end marker's tag 0xCFFF, low byte first, and then its
    // length word.
    EXPECT_EQ(run[size_t(plainBytes) - 4], 0xFF);
    EXPECT_EQ(run[size_t(plainBytes) - 3], 0xCF) << "the run ends with the end marker and its length word";

    ASSERT_EQ(card.DecryptWith(other), 0u);
    EXPECT_EQ(wordsOf(card), plain);
}

TEST(DDCardRec, AWrongPasswordLeavesTheRecordAsItWas)
{
    CryptorEx right;
    right.setPassword(L"pass phrase");
    DDCardRec card;
    tenFieldCard(card);
    ASSERT_EQ(card.EncryptCard(right), 0u);
    const Words encrypted = wordsOf(card);

    CryptorEx wrong;
    // Differs from the right password in the last letter only.
    wrong.setPassword(L"pass phrasf");
    EXPECT_EQ(card.DecryptWith(wrong), DCR_CANT_DECRYPT);
    EXPECT_EQ(wordsOf(card), encrypted);
    EXPECT_TRUE(card.IsEncrypted());

    // A cryptor without a password gets a code of its own, so a missing key can be told from a
    // wrong one.
    CryptorEx keyless;
    EXPECT_EQ(card.DecryptWith(keyless), DBW_ENCRYPTION_NOT_INITIALIZED);
    EXPECT_EQ(wordsOf(card), encrypted);

    // The right password still works after both failures, so neither attempt altered the cipher
    // text.
    ASSERT_EQ(card.DecryptWith(right), 0u);
    for (uint16_t i = 0; i < 10; ++i)
        EXPECT_EQ(recordText(card, uint16_t(DDCardRec::FIRST_CARD_FIELD + i)),
                  L"field value number " + std::to_wstring(i) + std::wstring(i, L'x'));
}

TEST(DDCardRec, AFailingCipherLeavesThePlainWords)
{
    BrokenCryptor broken;
    DDCardRec card;
    tenFieldCard(card);
    // Protect succeeds even with this cipher; only the encryption step that follows fails. The
    // plain words are therefore taken between the two calls.
    ASSERT_EQ(card.Protect(broken), 0u);
    const Words plain = wordsOf(card);
    EXPECT_EQ(card.SetProtection(broken, true, false), DCR_CANT_ENCRYPT);
    EXPECT_EQ(wordsOf(card), plain);
    EXPECT_FALSE(card.IsEncrypted());
}

TEST(DDCardRec, WithoutPlatformRandomBytesProtectFails)
{
    CryptorEx cryptor;
    cryptor.setPassword(L"pass phrase");
    DDCardRec card;
    tenFieldCard(card);
    // The card is built before the swap, and the two codes are kept and checked only after the
    // replacement is taken away, so that the rest of the test runs on the usual crypto system.
    TestPlatform::replaceCryptoSystem(new NoRandomCrypto(GetPlatform()->getCryptoSystem()));
    const uint32_t protect = card.Protect(cryptor);
    const uint32_t encrypt = card.EncryptCard(cryptor);
    TestPlatform::replaceCryptoSystem(nullptr);
    EXPECT_EQ(protect, DCR_CANT_ENCRYPT);
    EXPECT_EQ(encrypt, DCR_CANT_ENCRYPT);
    // A failed Protect must not leave a random block behind in the record.
    EXPECT_EQ(card.FindField(DDCardRec::RANDOM_BLOCK), 0u);
    EXPECT_FALSE(card.IsEncrypted());
}

TEST(DDCardRec, RC4CardsNeedNoPadding)
{
    CryptorEx cryptor;
    cryptor.setPassword(L"old wallet");
    cryptor.setEncryptionType(3);
    DDCardRec card;
    tenFieldCard(card);
    const Words plain = wordsOf(card);
    ASSERT_EQ(card.EncryptCard(cryptor), 0u);
    EXPECT_TRUE(card.IsEncrypted());
    // The random block field takes 10 words: its tag, its length word and 8 words of random data.
    EXPECT_EQ(card.GetLength(), plain.size() + 10) << "only the random block field is added";
    ASSERT_EQ(card.DecryptWith(cryptor), 0u);
    const uint16_t* marker = card.GetFieldPtr(DDRecord::END_MARKER);
    ASSERT_NE(marker, nullptr);
    // The length word of the end marker counts itself and the padding, so 1 means that no padding
    // follows.
    EXPECT_EQ(marker[0], 1) << "no padding words";
    EXPECT_EQ(recordText(card, DDCardRec::FIRST_CARD_FIELD), L"field value number 0");
}

TEST(DDCardRec, TheEncryptedPartIsGuarded)
{
    CryptorEx cryptor;
    cryptor.setPassword(L"pass phrase");
    DDCardRec card;
    tenFieldCard(card);
    ASSERT_EQ(card.EncryptCard(cryptor), 0u);
    const Words encrypted = wordsOf(card);
    EXPECT_EQ(card.SetCharField(0x8030, L"new"), DDR_DATAENCRYPTED);
    EXPECT_EQ(card.UpdateProtectedHash(), DDR_DATAENCRYPTED);
    EXPECT_EQ(card.Protect(cryptor), DDR_DATAENCRYPTED);
    EXPECT_EQ(card.SetCardType(27), DDR_DATAENCRYPTED) << "the type flag lies in the protected part";
    EXPECT_EQ(wordsOf(card).size(), encrypted.size());
    // A longer or shorter name shifts the encrypted part within the record but does not change its
    // words, so it still decrypts below.
    EXPECT_EQ(card.SetCharField(DDCardRec::NAME, L"Renamed"), 0u) << "the header may change";
    EXPECT_EQ(card.EncryptCard(cryptor), 0u) << "an encrypted card stays as it is";
    ASSERT_EQ(card.DecryptWith(cryptor), 0u);
    EXPECT_EQ(recordText(card, DDCardRec::NAME), L"Renamed");
}

TEST(DDCardRec, TheEncryptedPartMovesToAnotherCard)
{
    CryptorEx cryptor;
    cryptor.setPassword(L"shared key");
    DDCardRec source;
    tenFieldCard(source);
    ASSERT_EQ(source.EncryptCard(cryptor), 0u);
    const uint16_t* start = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(source.GetEncryptedPart(start, length));
    // The part handed over starts with the delimiter itself, not with the cipher text after it.
    EXPECT_EQ(start[0], DDCardRec::DELIMITER);

    DDCardRec target;
    ASSERT_EQ(target.CreateCard(L"Copy", 7, 17, 8), 0u);
    ASSERT_EQ(target.SetCharField(0x8017, L"plain field that goes"), 0u);
    // Replaces all the target had from its delimiter on, so the plain 0x8017 set above is lost and
    // the source's value appears there after decryption. The header, with the name Copy, stays the
    // target's own.
    ASSERT_EQ(target.SetEncryptedPart(start, length), 0u);
    EXPECT_EQ(recordText(target, DDCardRec::NAME), L"Copy");
    ASSERT_EQ(target.DecryptWith(cryptor), 0u);
    EXPECT_EQ(recordText(target, 0x8017), L"field value number 1x");

    // Works on the part in plain form too, as the card has just been decrypted. The delimiter and
    // the end marker go with it, which leaves no part to hand over.
    ASSERT_EQ(target.StripEncryptedPart(), 0u);
    EXPECT_EQ(target.FindField(DDCardRec::DELIMITER), 0u);
    EXPECT_EQ(target.FindField(DDRecord::END_MARKER), 0u);
    EXPECT_EQ(recordText(target, DDCardRec::NAME), L"Copy");
    EXPECT_FALSE(target.GetEncryptedPart(start, length));
}

TEST(DDCardRec, FieldTypesLabelsAndSearches)
{
    DDCardRec card;
    ASSERT_EQ(card.CreateCard(L"Visa", 1, 0, 2), 0u);
    EXPECT_EQ(card.GetFieldType(0x8016), FieldTypeLogo) << "from the credit card definition";
    EXPECT_EQ(card.GetFieldType(0x8017), FieldTypeText);
    ASSERT_EQ(card.SetFieldType(0x8017, FieldTypeHidden), 0u);
    EXPECT_EQ(card.GetFieldType(0x8017), FieldTypeHidden);
    // A field's own type is kept in a separate short field at 0x0096 plus the low byte of its tag,
    // so 0x8017 uses 0x00AD. Its label is found in the same way at 0x8096 plus the low byte,
    // 0x80AD.
    EXPECT_EQ(card.ShortFieldValue(0x0096 + 0x17), FieldTypeHidden);

    wchar_t label[32];
    EXPECT_FALSE(card.GetFieldLabel(0x8017, label, 32));
    ASSERT_EQ(card.SetFieldLabel(0x8017, L"Issuer"), 0u);
    EXPECT_EQ(recordText(card, 0x8096 + 0x17), L"Issuer");
    EXPECT_TRUE(card.GetFieldLabel(0x8017, label, 32));
    EXPECT_EQ(std::wstring(label), L"Issuer");
    // A null label removes the field's own label again.
    ASSERT_EQ(card.SetFieldLabel(0x8017, nullptr), 0u);
    EXPECT_FALSE(card.GetFieldLabel(0x8017, label, 32));

    const uint32_t username[] = {FieldTypeFillgateUsername};
    EXPECT_EQ(card.FindFieldOfTypes(username, 1), 0x801E);
    // A field whose own type overrides the definition is passed over, then found by its own type.
    ASSERT_EQ(card.SetFieldType(0x801E, FieldTypeText), 0u);
    EXPECT_EQ(card.FindFieldOfTypes(username, 1), 0u);
    ASSERT_EQ(card.SetFieldType(0x8040, FieldTypeFillgateUsername), 0u);
    EXPECT_EQ(card.FindFieldOfTypes(username, 1), 0x8040);

    // With no card type there is no definition to consult: the search finds nothing and a field
    // counts as text.
    DDCardRec untyped;
    EXPECT_EQ(untyped.FindFieldOfTypes(username, 1), 0u);
    EXPECT_EQ(untyped.GetFieldType(0x8016), FieldTypeText);

    ASSERT_EQ(card.SetCharField(DDCardRec::CUSTOM_ICON_NAME, L"unicode:x"), 0u);
    // Choosing a numbered icon removes the custom icon name, so the two do not stand side by side.
    ASSERT_EQ(card.SetIcon(0), 0u);
    EXPECT_EQ(card.FindField(DDCardRec::CUSTOM_ICON_NAME), 0u);
    EXPECT_TRUE(card.FindField(DDCardRec::ICON)) << "icon 0 is a number like any other";
}

TEST(DDCardRec, FileStateComesFromTheFieldsOrAWaitingChange)
{
    DDCardRec card;
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_NONE);
    ASSERT_EQ(card.SetCharField(DDCardRec::PICTURE_PATH, L"/pictures/cat.png"), 0u);
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_LINKED);
    // The path is still set, so an embedded section takes precedence over a linked path.
    ASSERT_EQ(card.PutShortField(DDCardRec::PICTURE_SECTION, 9), 0u);
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_EMBEDDED);
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_ATTACHMENT), DDCardRec::FILE_NONE);

    auto change = std::make_unique<CardFileChange>();
    change->kind = CardFileChange::REMOVE;
    // A waiting change outranks the stored fields: the slot reads as empty although its section
    // and path are still in the record.
    card.SetFileChange(DDCardRec::SLOT_PICTURE, std::move(change));
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_NONE);

    ASSERT_EQ(card.SetCharField(DDCardRec::ATTACHMENT_PATH, L"notes.txt"), 0u);
    // A relative path is joined to the given folder, while the absolute one in the next line is
    // returned as it stands. That one is also still readable despite the waiting removal.
    EXPECT_EQ(card.GetLinkedFilePath(DDCardRec::SLOT_ATTACHMENT, L"/home/me"), L"/home/me/notes.txt");
    EXPECT_EQ(card.GetLinkedFilePath(DDCardRec::SLOT_PICTURE, L"/home/me"), L"/pictures/cat.png");
}

TEST(DDCardRec, NumericAndDateFieldsAreCheckedByTheirText)
{
    struct Case {
        uint32_t type;
        const wchar_t* text;
        bool valid;
    };
    // Numbers may hold digits, commas, points, spaces and minus signs, and may be empty. A date
    // needs digits on both sides of exactly one colon.
    const std::vector<Case> cases = {
        {FieldTypeNumeric, L"1,234.50 - 7", true},
        {FieldTypeNumeric, L"12a", false},
        {FieldTypeNumeric, L"", true},
        {FieldTypeDate, L"3:2024", true},
        {FieldTypeDate, L"03/2024", false},
        {FieldTypeDate, L"3:", false},
        {FieldTypeDate, L":2024", false},
        {FieldTypeDate, L"3:2024:1", false},
        {FieldTypeText, L"anything at all", true},
    };
    for (const Case& c : cases) {
        DDCardRec card;
        ASSERT_EQ(card.CreateCard(L"Checked", 1, 17, 2), 0u);
        // A valid field stands before the checked one, so the search has to go past it to reach
        // 0x8017.
        ASSERT_EQ(card.SetCharField(0x8016, L"title"), 0u);
        ASSERT_EQ(card.SetFieldType(0x8017, uint16_t(c.type)), 0u);
        ASSERT_EQ(card.SetCharField(0x8017, c.text), 0u);
        uint16_t field = 0;
        // The search stops at the first invalid field, returns the stop code and gives that
        // field's tag. When nothing is invalid it returns 0 and the tag stays 0.
        EXPECT_EQ(card.FindInvalidFieldValue(field), c.valid ? 0u : DDR_ENUMERATION_STOPPED) << c.text;
        EXPECT_EQ(field, c.valid ? 0 : 0x8017) << c.text;
    }
}

TEST(DDCardRec, ACardMadeFromAnotherGetsItsOwnIdentity)
{
    DDCardRec source;
    tenFieldCard(source);
    // Type 28 depends on a flag stored in the protected part, so the copy has the right type only
    // if that part is copied as well.
    ASSERT_EQ(source.SetCardType(28), 0u);
    DDCardRec copy;
    // The id with all bits set asks for a new card id, so the copy does not share 0x2222 with its
    // source.
    ASSERT_EQ(copy.CreateFromRecord(source, L"Copy", 0x3333, ~uint64_t(0)), 0u);
    EXPECT_EQ(recordText(copy, DDCardRec::NAME), L"Copy");
    EXPECT_EQ(copy.LongLongFieldValue(DDCardRec::PARENT_ID), 0x3333u);
    EXPECT_NE(copy.LongLongFieldValue(DDCardRec::CARD_ID), 0x2222u);
    uint32_t type = 0;
    ASSERT_TRUE(copy.GetCardType(type));
    EXPECT_EQ(type, 28u);
    EXPECT_EQ(recordText(copy, 0x8019), L"field value number 3xxx");

    CryptorEx cryptor;
    cryptor.setPassword(L"k");
    ASSERT_EQ(source.EncryptCard(cryptor), 0u);
    DDCardRec fromEncrypted;
    EXPECT_EQ(fromEncrypted.CreateFromRecord(source, L"Copy", 1, 2), DDR_DATAENCRYPTED)
        << "cipher text never becomes fields";
}
