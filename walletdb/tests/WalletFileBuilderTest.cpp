// The fixture builder checked against the file layout itself: every expectation here reads
// bytes at the offsets the layout tables give, so a builder fault cannot hide behind a reader
// fault of the same kind.
#include "base/testing/WalletFileBuilder.h"
#include "base/testing/RecordWords.h"
#include "base/testing/WalletImage.h"
#include "walletdb/RecordArrayReader.h"
#include "walletdb/RecordSetTable.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/UnknownData.h"
#include "walletdb/WbxmlNode.h"
#include "walletdb/WbxmlReader.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/blockfile/SectionStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace walletfixture;

namespace {

using Bytes = std::vector<uint8_t>;

// Values are stored low byte first: the bytes 0x34 0x12 read as 0x1234. The offset is not
// range-checked, so both bytes must lie inside the vector.
uint16_t at16(const Bytes& bytes, size_t offset) { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); }
uint32_t at32(const Bytes& bytes, size_t offset)
{
    // The upper half is widened before the shift, so a value with its top bit set is not shifted
    // into the sign of an int.
    return at16(bytes, offset) | uint32_t(at16(bytes, offset + 2)) << 16;
}

// Directory entry fields of section s (the directory is block 1, 64-byte entries).
size_t entry(uint32_t s) { return 512 + 64 * s; }
// These accessors take a section number and find its entry from there: section 3 starts at 512 +
// 64 * 3 = 704, so its kind is byte 708.
uint16_t blocksOf(const Bytes& file, uint32_t s) { return at16(file, entry(s)); }
uint8_t depthOf(const Bytes& file, uint32_t s) { return file[entry(s) + 2]; }
uint8_t kindOf(const Bytes& file, uint32_t s) { return file[entry(s) + 4]; }
// The unit size of the section: 64 for the directory, 80 or 208 for category records, 2 for card
// words, 1 for byte streams.
uint16_t infoOf(const Bytes& file, uint32_t s) { return at16(file, entry(s) + 6); }
// Counts the units used in the last block only, not in the whole section. Seven 80-byte records at
// six to a block give 1, and 700 single bytes give 700 - 512 = 188.
uint16_t info2Of(const Bytes& file, uint32_t s) { return at16(file, entry(s) + 8); }

// File offset of data block n of section s, through its slots and, at depth 1, index blocks
// of 256 16-bit pointers.
size_t dataBlock(const Bytes& file, uint32_t s, uint32_t n)
{
    // The slots start at byte 16 of the entry, and 24 of them fill it exactly: 16 + 2 * 24 = 64.
    // At depth 0 a slot names the data block itself.
    if (depthOf(file, s) == 0)
        return size_t(at16(file, entry(s) + 16 + 2 * n)) * 512;
    // At depth 1 a slot names an index block instead. Block 30 is found through slot 30 / 256 = 0
    // and the pointer at byte 2 * 30 = 60 of that index block. Deeper trees are not followed.
    const size_t index = size_t(at16(file, entry(s) + 16 + 2 * (n / 256))) * 512;
    return size_t(at16(file, index + 2 * (n % 256))) * 512;
}

// The section's content, block by block, cut to its blocks (not to the units used).
Bytes sectionBytes(const Bytes& file, uint32_t s)
{
    Bytes out;
    // Each block is looked up on its own, so the section need not lie in one run in the file. The
    // result is a multiple of 512 long, and callers take the used length from info2Of.
    for (uint32_t n = 0; n < blocksOf(file, s); ++n) {
        const size_t at = dataBlock(file, s, n);
        out.insert(out.end(), file.begin() + long(at), file.begin() + long(at + 512));
    }
    return out;
}

// Stops at a zero or after the given number of units, so a field filled to the brim is read
// without running into the next one. It does not tell whether a terminator was there; tests that
// care check for it separately.
std::u16string text16(const Bytes& bytes, size_t offset, size_t units)
{
    std::u16string text;
    for (size_t i = 0; i < units && at16(bytes, offset + 2 * i); ++i)
        text += char16_t(at16(bytes, offset + 2 * i));
    return text;
}

// Builds one plain card record for use both as fixture input and as expectation. "Library" takes
// 16 words: the length, 2 for the category, 1 + 8 for the name with its zero, 2 for the type and 2
// for the end marker.
std::vector<uint16_t> card(uint16_t oldCategory, const char16_t* name)
{
    return RecordWords().shortField(0x0001, oldCategory).text(0x8002, name).shortField(0x0003, 4).endMarker();
}

} // namespace

TEST(WalletFileBuilder, HeaderAndSettingsRecordOfEveryVersion)
{
    // The marker does not follow from the record length: versions 3 and 4 both have 96 bytes but
    // 80 and 208 as marker. The format column turns from 0 to 1 at version 5, where categories
    // become a document.
    const struct {
        uint16_t version, length, marker, format;
    } versions[] = {
        {1, 84, 80, 0},   {2, 84, 80, 0},   {3, 96, 80, 0},   {4, 96, 208, 0},  {5, 164, 144, 1},
        {6, 164, 144, 1}, {7, 168, 144, 1}, {8, 168, 144, 1}, {9, 168, 144, 1}, {12, 168, 144, 1},
    };
    for (const auto& v : versions) {
        WalletDescription wallet(v.version);
        wallet.commitCounter = 7;
        const Bytes file = walletFileBytes(wallet);
        SCOPED_TRACE(v.version);

        // The checks below read at fixed offsets and count in blocks, so the test stops here if
        // the file is not made of whole blocks.
        ASSERT_EQ(file.size() % 512, 0u);
        EXPECT_EQ(std::memcmp(file.data(), "*Velmo Software*", 16), 0);
        EXPECT_EQ(std::memcmp(file.data() + 16, "\r\n\r\nThis is an Kestrin file.", 27), 0);
        EXPECT_EQ(at16(file, 128), 0xFFFF);
        EXPECT_EQ(at16(file, 130), 0xDAEC);
        // The 256 words of the header block must add up to 0 modulo 65536. The settings record at
        // byte 256 lies in the same block, so any change to it has to be balanced by the checksum
        // too.
        uint16_t sum = 0;
        for (size_t i = 0; i < 512; i += 2)
            sum = uint16_t(sum + at16(file, i));
        EXPECT_EQ(sum, 0);
        EXPECT_EQ(at16(file, 134), 512);
        EXPECT_EQ(at16(file, 136), 2);
        // The eight units end at 140 + 16 = 156, right where the root word starts, so no
        // terminator can be relied on and the limit of 8 is needed.
        EXPECT_EQ(text16(file, 140, 8), u"Kestrin ");
        EXPECT_EQ(at16(file, 156), 1); // root: the directory's block, no new-block flag
        EXPECT_EQ(at16(file, 158), file.size() / 512);
        EXPECT_EQ(at32(file, 160), 7u);

        // The settings record of the version's length, nothing after it in the area.
        EXPECT_EQ(at16(file, 256 + 0), v.length);
        // The settings record fills the second half of the header block, so offsets below are
        // written as 256 plus the offset inside the record.
        EXPECT_EQ(at16(file, 256 + 2), v.version);
        EXPECT_EQ(at16(file, 256 + 4), v.marker);
        EXPECT_EQ(at16(file, 256 + 20), kCategorySection);
        EXPECT_EQ(at16(file, 256 + 22), kCardSection);
        EXPECT_EQ(at16(file, 256 + 24), kSecondCardSection);
        EXPECT_EQ(at16(file, 256 + 26), v.format);
        EXPECT_EQ(at16(file, 256 + 80), 5);
        EXPECT_EQ(at16(file, 256 + 82), 5);
        // The area ends at 512, where the directory begins. For version 1 the bytes from 256 + 84
        // = 340 on must be zero.
        for (size_t i = 256 + v.length; i < 512; ++i)
            ASSERT_EQ(file[i], 0) << "offset " << i;

        // Directory and bitmap as a created file has them.
        EXPECT_EQ(blocksOf(file, 0), 1);
        // The directory describes itself as section 0, an array of 64-byte records in block 1.
        // Section 1 is the bitmap in block 2.
        EXPECT_EQ(kindOf(file, 0), 2);
        EXPECT_EQ(infoOf(file, 0), 64);
        EXPECT_EQ(at16(file, entry(0) + 16), 1);
        EXPECT_EQ(kindOf(file, 1), 1);
        EXPECT_EQ(at16(file, entry(1) + 16), 2);
    }
}

TEST(WalletFileBuilder, FlagsFollowTheCardSectionEncodings)
{
    // The rows separate the bits: 0x0080 goes with a complemented first section, 0x0100 with a
    // complemented second one and 0x0002 with a first section encrypted whole. In this table
    // 0x0200 appears with versions 8 and 9 whatever the encoding.
    const struct {
        uint16_t version;
        SectionEncoding first, second;
        uint16_t flags;
    } cases[] = {
        {2, SectionEncoding::Complemented, SectionEncoding::Complemented, 0x0180},
        {2, SectionEncoding::Plain, SectionEncoding::Complemented, 0x0100},
        {5, SectionEncoding::Complemented, SectionEncoding::Plain, 0x0080},
        {6, SectionEncoding::Plain, SectionEncoding::Plain, 0x0000},
        {8, SectionEncoding::Complemented, SectionEncoding::Plain, 0x0280},
        {9, SectionEncoding::EncryptedWhole, SectionEncoding::Plain, 0x0202},
    };
    for (const auto& c : cases) {
        WalletDescription wallet(c.version);
        wallet.cardEncoding = c.first;
        wallet.secondCardEncoding = c.second;
        // Only the last row encrypts a section, and only its flag matters here, so a function that
        // returns the words unchanged will do.
        wallet.wholeSectionCipher = [](const std::vector<uint16_t>& words) { return words; };
        // A flag set by the caller has to survive next to the encoding bits: the first row must
        // give 0x0181.
        wallet.flags = 0x0001;
        EXPECT_EQ(at16(walletFileBytes(wallet), 256 + 12), c.flags | 0x0001) << c.version;
    }
}

TEST(WalletFileBuilder, CategoryRecordsOfVersions1To4)
{
    // Version 2: 80-byte records, six to a block; the seventh starts the second block.
    WalletDescription v2(2);
    // The initialiser goes by position: name, old index, id, card type, icon, flag, template name,
    // custom icon name, children. The old index starts at 10 so that it cannot be mistaken for the
    // card type, which is i.
    for (uint16_t i = 0; i < 7; ++i)
        v2.categories.push_back({u"Cat" + std::u16string(1, char16_t(u'A' + i)),
                                 uint16_t(10 + i),
                                 0,
                                 int16_t(i),
                                 int16_t(-2),
                                 i == 3,
                                 u"",
                                 u"",
                                 {}});
    const Bytes file2 = walletFileBytes(v2);
    EXPECT_EQ(kindOf(file2, kCategorySection), 2);
    EXPECT_EQ(infoOf(file2, kCategorySection), 80);
    EXPECT_EQ(blocksOf(file2, kCategorySection), 2);
    EXPECT_EQ(info2Of(file2, kCategorySection), 1); // records in the last block
    const Bytes records2 = sectionBytes(file2, kCategorySection);
    for (uint16_t i = 0; i < 7; ++i) {
        // Records do not cross a block boundary. Record 5 starts at 400, but record 6 starts at
        // 512 and not at 480, because only 32 bytes are left there.
        const size_t r = i < 6 ? 80 * i : 512;
        EXPECT_EQ(at16(records2, r + 0), 10 + i);
        EXPECT_EQ(at16(records2, r + 4), i);
        EXPECT_EQ(records2[r + 6], i == 3 ? 1 : 0);
        // The icon is signed, and -2 is stored as 0xFFFE.
        EXPECT_EQ(at16(records2, r + 8), 0xFFFE);
        EXPECT_EQ(text16(records2, r + 16, 32), u"Cat" + std::u16string(1, char16_t(u'A' + i)));
        EXPECT_EQ(at16(records2, r + 16 + 2 * 4), 0); // terminated inside the field
    }
    for (size_t b = 480; b < 512; ++b)
        EXPECT_EQ(records2[b], 0); // the rest of a block is unused

    // Version 4: 208-byte records with the template name at 80, two to a block.
    WalletDescription v4(4);
    v4.categories = {
        {.name = u"Bank", .oldIndex = 1, .defaultCardType = 6, .icon = 3, .flag = true, .templateName = u"Savings"},
        {.name = u"Web", .oldIndex = 2, .defaultCardType = 9, .icon = 4},
        {.name = u"Misc", .oldIndex = 3, .templateName = std::u16string(63, u'x')}};
    const Bytes file4 = walletFileBytes(v4);
    EXPECT_EQ(infoOf(file4, kCategorySection), 208);
    EXPECT_EQ(blocksOf(file4, kCategorySection), 2);
    EXPECT_EQ(info2Of(file4, kCategorySection), 1);
    const Bytes records4 = sectionBytes(file4, kCategorySection);
    EXPECT_EQ(at16(records4, 0), 1);
    EXPECT_EQ(text16(records4, 16, 32), u"Bank");
    EXPECT_EQ(text16(records4, 80, 64), u"Savings");
    EXPECT_EQ(at16(records4, 208 + 0), 2);
    EXPECT_EQ(text16(records4, 208 + 16, 32), u"Web");
    EXPECT_EQ(at16(records4, 512 + 0), 3);
    EXPECT_EQ(text16(records4, 512 + 80, 64), std::u16string(63, u'x'));
    // The template field holds 64 units, from byte 80 to the record's end at 208. A text of 63
    // units is thus the longest that leaves room for the terminator, in the last unit at 80 + 126.
    EXPECT_EQ(at16(records4, 512 + 80 + 126), 0);
}

TEST(WalletFileBuilder, CardSectionsAreStoredAsTheirFlagsSay)
{
    WalletDescription wallet(5);
    wallet.cards = {card(1, u"Visa"), card(2, u"Amex")};
    wallet.secondCards = {card(1, u"Library")};
    wallet.cardEncoding = SectionEncoding::Complemented;
    wallet.secondCardEncoding = SectionEncoding::Plain;
    const Bytes file = walletFileBytes(wallet);

    std::vector<uint16_t> first = card(1, u"Visa");
    const std::vector<uint16_t> amex = card(2, u"Amex");
    // Records follow one another with nothing in between; the length in the first word of each is
    // what leads to the next.
    first.insert(first.end(), amex.begin(), amex.end());
    const std::vector<uint16_t> second = card(1, u"Library");

    for (uint32_t s : {kCardSection, kSecondCardSection}) {
        EXPECT_EQ(kindOf(file, s), 3);
        EXPECT_EQ(infoOf(file, s), 2); // 2-byte units
        EXPECT_EQ(blocksOf(file, s), 1);
    }
    EXPECT_EQ(info2Of(file, kCardSection), first.size());
    EXPECT_EQ(info2Of(file, kSecondCardSection), second.size());
    const Bytes stored1 = sectionBytes(file, kCardSection);
    const Bytes stored2 = sectionBytes(file, kSecondCardSection);
    // Complementing applies to every word, lengths included: 0x0001 is stored as 0xFFFE. The cast
    // is needed because ~ works on int and would set the upper bits as well.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(at16(stored1, 2 * i), uint16_t(~first[i])) << i;
    for (size_t i = 0; i < second.size(); ++i)
        ASSERT_EQ(at16(stored2, 2 * i), second[i]) << i;
    // Record words as the record layout has them: length, then id and payload.
    EXPECT_EQ(second[0], second.size());
    EXPECT_EQ(second[1], 0x0001);
    EXPECT_EQ(second[3], 0x8002);
    EXPECT_EQ(second[4], u'L');
    EXPECT_EQ(second[11], 0);
    EXPECT_EQ(std::vector<uint16_t>(second.end() - 4, second.end()), (std::vector<uint16_t>{0x0003, 4, 0xCFFF, 1}));
}

TEST(WalletFileBuilder, AWholeEncryptedSectionHoldsTheCiphersWords)
{
    WalletDescription wallet(6);
    wallet.cards = {card(1, u"Visa")};
    wallet.cardEncoding = SectionEncoding::EncryptedWhole;
    wallet.wholeSectionCipher = [](const std::vector<uint16_t>& words) {
        std::vector<uint16_t> out;
        for (uint16_t w : words)
            out.push_back(uint16_t(w ^ 0x5A5A));
        return out;
    };
    const Bytes file = walletFileBytes(wallet);
    const std::vector<uint16_t> plain = card(1, u"Visa");
    const Bytes stored = sectionBytes(file, kCardSection);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(at16(stored, 2 * i), uint16_t(plain[i] ^ 0x5A5A));
    // The mask covers both encoding bits of the first card section: encrypted must be set and
    // complemented must be clear.
    EXPECT_EQ(at16(file, 256 + 12) & 0x0082, 0x0002);
}

TEST(WalletFileBuilder, ALargeCardSectionGetsAnIndexLevel)
{
    // 30 blocks of words: more than the entry's 24 slots.
    WalletDescription wallet(8);
    // Each record is 256 words, or exactly 512 bytes, so record i has block i to itself and its
    // filler 0x1000 + i tells which block was reached.
    for (uint16_t i = 0; i < 30; ++i) {
        std::vector<uint16_t> record(256, uint16_t(0x1000 + i));
        record[0] = 256;
        wallet.cards.push_back(record);
    }
    // Three more words open a 31st block, which gives the last block a count of 3.
    wallet.cards.push_back({3, 0xAAAA, 0xBBBB});
    const Bytes file = walletFileBytes(wallet);
    EXPECT_EQ(depthOf(file, kCardSection), 1);
    EXPECT_EQ(blocksOf(file, kCardSection), 31);
    EXPECT_EQ(info2Of(file, kCardSection), 3);
    // Byte 2 of a block is the word after the record length. The section is stored complemented
    // although the test sets no encoding, so the word is complemented back.
    for (uint32_t n = 0; n < 30; ++n)
        EXPECT_EQ(uint16_t(~at16(file, dataBlock(file, kCardSection, n) + 2)), 0x1000 + n);
    EXPECT_EQ(uint16_t(~at16(file, dataBlock(file, kCardSection, 30) + 2)), 0xAAAA);

    // Every block of the file is marked in the bitmap page (block 2), none beyond.
    const uint32_t blocks = uint32_t(file.size() / 512);
    // Bits are counted from the lowest: block 10 is bit 2 of byte 1025. Going 16 blocks past the
    // end shows that no extra blocks are marked.
    for (uint32_t b = 0; b < blocks + 16; ++b)
        EXPECT_EQ((file[1024 + b / 8] >> (b % 8)) & 1, b < blocks ? 1 : 0) << b;
}

TEST(WalletFileBuilder, CategoryDocumentBytes)
{
    // One category: "A", id 5, icon 1, card type 17.
    const Bytes one = categoryDocument({{.name = u"A", .id = 5, .defaultCardType = 17}});
    // Each field is its id, a 3, the value as text and a closing 0. Numbers are written as
    // hexadecimal digits, so card type 17 becomes "11". The icon was not given and comes out as
    // its default 1.
    const Bytes expected{0x03, 0x00, 0x6A, 0x00, 0x00, // header
                         0x46,                         // root list: nested elements
                         0x87,                         // category: fields
                         6,    3,    '5',  0,          // id
                         5,    3,    'A',  0,          // name
                         7,    3,    '1',  0,          // icon
                         8,    3,    '1',  0,          // constant
                         9,    3,    '1',  '1',  0,    // card type, hexadecimal
                         0x01,                         // end of fields
                         0x01};                        // end of the root list
    EXPECT_EQ(one, expected);

    // A parent with a child: a 64-bit id, icon -1, a template and custom icon name.
    const FixtureCategory child{.name = u"\u00e9t\u00e9",
                                .id = 0x100000001ull,
                                .icon = -1,
                                .templateName = u"T",
                                .customIconName = u"unicode:x"};
    const Bytes nested = categoryDocument({{.name = u"P", .id = 0xA, .defaultCardType = 2, .children = {child}}});
    const Bytes expectedNested{0x03, 0x00, 0x6A, 0x00, 0x00, 0x46,
                               0xC7, // parent: fields and nested elements
                               6,    3,    'a',  0,    5,    3,    'P', 0,   7,   3,   '1', 0,    8,    3,    '1',
                               0,    9,    3,    '2',  0,    0x01,
                               0x46, // the child list
                               0x87, 6,    3,    '1',  '0',  '0',  '0', '0', '0', '0', '0', '1',  0,    10,   3,
                               'u',  'n',  'i',  'c',  'o',  'd',  'e', ':', 'x', 0,   5,   3,    0xC3, 0xA9, 't',
                               0xC3, 0xA9, 0,    7,    3,    'f',  'f', 'f', 'f', 'f', 'f', 'f',  'f',  0,    8,
                               3,    '1',  0,    9,    3,    '0',  0,   29,  3,   'T', 0,   0x01,
                               0x01,  // end of the child list
                               0x01,  // end of the parent
                               0x01}; // end of the root list
    EXPECT_EQ(nested, expectedNested);

    // In a file of version 5 and up the document is the category section, 1-byte units.
    WalletDescription wallet(6);
    wallet.categories = {{.name = u"A", .id = 5, .defaultCardType = 17}};
    const Bytes file = walletFileBytes(wallet);
    EXPECT_EQ(kindOf(file, kCategorySection), 3);
    EXPECT_EQ(infoOf(file, kCategorySection), 1);
    EXPECT_EQ(info2Of(file, kCategorySection), expected.size());
    const Bytes stored = sectionBytes(file, kCategorySection);
    // The section is read back as a full 512-byte block, so it is cut to the 30 bytes of the
    // document before comparing.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + long(expected.size())), expected);
}

TEST(WalletFileBuilder, CategoryDocumentTextsAreStoredAsTheLayoutSays)
{
    // A custom icon name beginning with "unicode:" holds its "&" and characters beyond the
    // basic plane as decimal references; other texts keep "&" as it is; a line break is one
    // 0x0A.
    const Bytes document =
        categoryDocument({{.name = u"a&b\r\nc", .id = 1, .customIconName = u"unicode:\U0001F600&\u00e9"}});
    // U+1F600 is 128512 in decimal and "&" is 38. The accented letter lies inside the basic plane,
    // so it stays as two UTF-8 bytes.
    const std::string icon = "unicode:&#128512;&#38;\xC3\xA9";
    const std::string name = "a&b\nc";
    Bytes expected{0x03, 0x00, 0x6A, 0x00, 0x00, 0x46, 0x87, 6, 3, '1', 0, 10, 3};
    expected.insert(expected.end(), icon.begin(), icon.end());
    expected.insert(expected.end(), {0, 5, 3});
    expected.insert(expected.end(), name.begin(), name.end());
    expected.insert(expected.end(), {0, 7, 3, '1', 0, 8, 3, '1', 0, 9, 3, '0', 0, 0x01, 0x01});
    EXPECT_EQ(document, expected);
}

TEST(WalletFileBuilder, SettingsBytesAndExtraSections)
{
    WalletDescription wallet(9);
    // Each pair is an offset in the settings record and the bytes to put there. The bytes 1, 2, 3,
    // 4 at 36 read back low byte first as 0x04030201.
    wallet.settingsBytes = {{36, {1, 2, 3, 4}}, {96, {0x78, 0x56, 0x34, 0x12}}};
    // Overrides the marker that version 9 would otherwise get, which is 144.
    wallet.categoryMarker = 208;
    wallet.byteSections = {Bytes(700, 0x42), Bytes{9}};
    const Bytes file = walletFileBytes(wallet);
    EXPECT_EQ(at32(file, 256 + 36), 0x04030201u);
    EXPECT_EQ(at32(file, 256 + 96), 0x12345678u);
    EXPECT_EQ(at16(file, 256 + 4), 208);
    EXPECT_EQ(blocksOf(file, kFirstExtraSection), 2);
    EXPECT_EQ(info2Of(file, kFirstExtraSection), 700 - 512);
    // The second block holds the last 188 bytes, so index 187 is the final used one.
    EXPECT_EQ(file[dataBlock(file, kFirstExtraSection, 1) + 187], 0x42);
    EXPECT_EQ(blocksOf(file, kFirstExtraSection + 1), 1);
    EXPECT_EQ(file[dataBlock(file, kFirstExtraSection + 1, 0)], 9);
}

TEST(WalletFileBuilder, TheOldestAccessFormatsHaveNoBitmapPage)
{
    for (uint16_t format : {0, 1}) {
        WalletDescription wallet(1);
        wallet.accessFormat = format;
        wallet.cards = {card(1, u"Visa")};
        const Bytes file = walletFileBytes(wallet);
        EXPECT_EQ(at16(file, 136), format);
        EXPECT_EQ(at16(file, 158), file.size() / 512);
        // Section 1 is empty and the first section's blocks follow the directory.
        EXPECT_EQ(Bytes(file.begin() + long(entry(1)), file.begin() + long(entry(2))), Bytes(64, 0));
        // The cards start in block 2, the place the bitmap takes in the newer formats.
        EXPECT_EQ(at16(file, entry(kCardSection) + 16), 2);
        EXPECT_EQ(uint16_t(~at16(file, 2 * 512)), card(1, u"Visa")[0]);
    }
}

TEST(WalletFileBuilder, WhatTheLayoutCannotHoldIsRefused)
{
    WalletDescription pastRecord(1);
    // The version 1 record is 84 bytes long; three bytes from offset 82 would end at 85, one past
    // it.
    pastRecord.settingsBytes = {{82, {1, 2, 3}}};
    EXPECT_THROW(walletFileBytes(pastRecord), std::invalid_argument);
    EXPECT_THROW(walletFileBytes(WalletDescription(13)), std::invalid_argument);
    WalletDescription wideBlocks(12);
    wideBlocks.accessFormat = 3;
    EXPECT_THROW(walletFileBytes(wideBlocks), std::invalid_argument);
    WalletDescription nested(2);
    // The fixed-size records of version 2 have no place for children; nesting exists only in the
    // document form.
    nested.categories = {{.name = u"P", .oldIndex = 1, .children = {FixtureCategory{}}}};
    EXPECT_THROW(walletFileBytes(nested), std::invalid_argument);
    // The name field runs from byte 16 to 80, which is 32 units, so 33 characters do not fit.
    EXPECT_THROW(categoryRecord({.name = std::u16string(33, u'n'), .oldIndex = 1}, 80), std::invalid_argument);
}

namespace {

// A root that keeps whatever the document holds as unknown content.
struct AnyRoot : DBWallet::WbxmlNode {
    // The low six bits of 0x46, the byte that opens the root list in a category document.
    uint8_t tag() const override { return 6; }
};

} // namespace

// The engine's own block-file and section readers, written independently from the same layout,
// agree with the builder.
TEST(WalletFileBuilder, TheEngineReadersAgree)
{
    WalletDescription v4(4);
    v4.categories = {
        {.name = u"Bank", .oldIndex = 7, .defaultCardType = 6, .icon = 3, .flag = true, .templateName = u"Savings"},
        {.name = u"Web", .oldIndex = 9}};
    v4.cards = {card(7, u"Visa"), card(9, u"Amex")};
    ScratchFile file4("fixture-v4");
    writeWalletFile(v4, file4.path());

    DBWallet::DBAccess access;
    // Starts as true so that the check for false shows that open has set it.
    bool created = true;
    ASSERT_EQ(access.open(file4.widePath().c_str(), created, 0, 0), 0u);
    EXPECT_FALSE(created);
    uint32_t identifier[8] = {};
    EXPECT_EQ(access.getIdentifier(identifier), DBWallet::RESULT_OK);
    EXPECT_EQ(identifier[0], uint32_t('K'));
    EXPECT_EQ(identifier[7], uint32_t(' '));
    DBWallet::SettingsRecord settings;
    ASSERT_EQ(settings.read(access), 0u);
    EXPECT_EQ(settings.get16(0), 96);
    EXPECT_EQ(settings.get16(2), 4);
    EXPECT_EQ(settings.get16(84), 0); // zero-filled past the record

    DBWallet::RecordArrayReader reader(access);
    ASSERT_EQ(reader.bind(kCategorySection), 0u);
    uint32_t count = 0;
    ASSERT_EQ(reader.count(count), 0u);
    ASSERT_EQ(count, 2u);
    std::vector<uint8_t> records(2 * 208);
    ASSERT_EQ(reader.read(0, 2, records.data()), 0u);
    // The expected bytes are the two 208-byte records back to back, built in place by a lambda
    // that is called at once.
    EXPECT_EQ(records, [&] {
        std::vector<uint8_t> expected = categoryRecord(v4.categories[0], 208);
        const std::vector<uint8_t> second = categoryRecord(v4.categories[1], 208);
        expected.insert(expected.end(), second.begin(), second.end());
        return expected;
    }());

    DBWallet::RecordSetTable cards(access, kCardSection);
    ASSERT_EQ(cards.load(), 0u);
    // The comparison is with the plain records, so load must have undone the encoding of the
    // section.
    std::vector<uint16_t> expectedWords = card(7, u"Visa");
    const std::vector<uint16_t> amex = card(9, u"Amex");
    expectedWords.insert(expectedWords.end(), amex.begin(), amex.end());
    EXPECT_EQ(std::vector<uint16_t>(cards.words(), cards.words() + cards.used()), expectedWords);
    // The same access object opens the second file below, so the first one is closed before that.
    access.close();

    WalletDescription v9(9);
    v9.categories = {{.name = u"A", .id = 5, .defaultCardType = 17, .children = {{.name = u"B", .id = 6, .icon = 2}}}};
    ScratchFile file9("fixture-v9");
    writeWalletFile(v9, file9.path());
    ASSERT_EQ(access.open(file9.widePath().c_str(), created, 0, 0), 0u);
    DBWallet::SectionStream stream(access);
    ASSERT_EQ(stream.open(kCategorySection), 0u);
    const std::vector<uint8_t> document = categoryDocument(v9.categories);
    // The stream's length counts the bytes in use and not whole blocks, so it must equal the
    // document's size.
    ASSERT_EQ(stream.length(), int64_t(document.size()));
    std::vector<uint8_t> read(document.size());
    uint32_t done = 0;
    ASSERT_EQ(stream.read(read.data(), uint32_t(read.size()), done), 0u);
    EXPECT_EQ(read, document);
    AnyRoot root;
    EXPECT_TRUE(DBWallet::WbxmlReader(read.data(), read.size()).readDocument(root));
    ASSERT_NE(root.unknownData(), nullptr);
    // Only A is a direct child of the root list; B is nested inside A and does not add to this
    // count.
    EXPECT_EQ(root.unknownData()->elements.size(), 1u);
}
