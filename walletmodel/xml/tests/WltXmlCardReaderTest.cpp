/*
 * Feeds small `card` elements to WltXmlCardReader and checks what lands in a DDCardRec, or which
 * message comes back. The readCard helper parses the text, runs the reader on the root element and
 * turns a failure into a string, so an empty string stands for success. Encrypted mode copies the
 * header attributes and the cipher block; plain mode also reads the nested `field` elements. The
 * tests go from a full encrypted card through shortcuts, defaults and plain fields to a table of
 * failures.
 */
#include "walletmodel/xml/tests/WltXmlTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/RecordText.h"
#include "walletmodel/xml/WltXmlCardReader.h"

#include <vector>

using DBWallet::DDCardRec;

namespace {

// Each reader here gets this as its category, and the first test expects it back as PARENT_ID. Its
// eight bytes all differ, so a value cut to 32 bits would not compare equal.
constexpr uint64_t kCategory = 0x1122334455667788ULL;

// Reads the only card of `<card .../>` text into `card`; the converter's message, if any.
std::wstring readCard(const std::string& cardXml, DDCardRec& card, bool plainMode)
{
    // Held in a local because the reader works on the root element, which belongs to the document
    // and is freed with it.
    const XmlDocPtr document = parseDocument(cardXml);
    // Returned as text that no test expects, so a typing mistake in a card shows up as a message
    // mismatch and cannot pass for a successful, empty result.
    if (!document)
        return L"no document";
    return converterMessage(
        [&] { WltXmlCardReader(xmlDocGetRootElement(document.get()), kCategory, plainMode).read(card); });
}

// Word 0 of a binary field is its length in words, itself included: 16 hash bytes give 8 words and
// a first word of 9. The copy keeps that length word, and a missing field gives an empty vector.
std::vector<uint16_t> binaryField(const DDCardRec& card, uint16_t id)
{
    const uint16_t* block = card.GetBinaryFieldPtr(id);
    return block ? std::vector<uint16_t>(block, block + block[0]) : std::vector<uint16_t>();
}

} // namespace

TEST(WltXmlCardReader, EncryptedCardTakesItsHeaderAndItsBlockAsTheyAre)
{
    // 32 bytes of "cipher text": 16 words, little-endian.
    const std::string cardXml =
        "<card type='5' name='Visa &amp; Co' linkedGraphicsFilespec='/pics/visa.png' id='0xA1B2C3D4E5F60718' "
        "iconNumber='-3' backColor='0x00ff8040' textColor='0x0a0b0c' enableFillgate='TRUE' templateName='Bank' "
        "useFlexView='true' bitmapPosition='UpperRight' showBorder='true' showIcon='false' showScrollBars='true' "
        "cardCorner='round' hiddenFields='remember' customIconName='unicode:&#x1F511;' "
        "encryptedDataHash='0x000102030405060708090a0b0c0d0e0f' "
        "encryptedData='AQACAAMABAAFAAYABwAIAAkACgALAAwADQAOAA8AEAA=\n'/>";
    // The line break at the end of encryptedData reaches the reader as a space, because an XML
    // parser normalises white space in attribute values. The decoder therefore has to put up with
    // blanks around the base64 text.
    DDCardRec card;
    ASSERT_EQ(readCard(cardXml, card, false), L"");

    uint32_t type = 0;
    EXPECT_TRUE(card.GetCardType(type));
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(DBWallet::recordText(card, DDCardRec::NAME), L"Visa & Co");
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::CARD_ID), 0xA1B2C3D4E5F60718ULL);
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::PARENT_ID), kCategory);
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_LINKED);
    EXPECT_EQ(DBWallet::recordText(card, DDCardRec::PICTURE_PATH), L"/pics/visa.png");
    // The field holds 16 bits, so -3 is kept as 0xFFFD and needs the cast to compare as a signed
    // number.
    EXPECT_EQ(int16_t(card.ShortFieldValue(DDCardRec::ICON)), -3);
    // Colours are accepted with eight hex digits as here or with six as in textColor, and are
    // stored as the number reads, with no bytes swapped.
    EXPECT_EQ(card.LongFieldValue(DDCardRec::BACKGROUND_COLOUR), 0x00ff8040u);
    EXPECT_EQ(card.LongFieldValue(DDCardRec::TEXT_COLOUR), 0x0a0b0cu);
    // Starts at 1 so that the 0 expected below must have come from the record.
    uint16_t value = 1;
    EXPECT_TRUE(card.GetShortField(DDCardRec::FILLGATE_OFF, value));
    EXPECT_EQ(value, 0) << "filling on is stored as 0";
    EXPECT_EQ(DBWallet::recordText(card, DDCardRec::TEMPLATE_NAME), L"Bank");
    EXPECT_EQ(card.ShortFieldValue(DDCardRec::FLEXIBLE_VIEW), 1);
    EXPECT_EQ(card.ShortFieldValue(DDCardRec::PICTURE_POSITION), 3);
    // Adds up to 0xAD. Bit 0x80 is there even when a card has no display attributes, as the
    // minimal card below shows, and 0x02, which hiddenFields='show' sets, must stay clear for
    // 'remember'.
    EXPECT_EQ(card.ShortFieldValue(DDCardRec::DISPLAY_FLAGS), 0x80 | 0x08 | 0x20 | 0x04 | 0x01);
    EXPECT_EQ(DBWallet::recordText(card, DDCardRec::CUSTOM_ICON_NAME), L"unicode:\U0001F511");
    // Hash bytes pair up high byte first, 00 01 giving 0x0001, while encryptedData below pairs low
    // byte first, 01 00 giving 1. Swapping the two conventions would break one of the checks.
    EXPECT_EQ(binaryField(card, DDCardRec::PROTECTED_HASH),
              (std::vector<uint16_t>{9, 0x0001, 0x0203, 0x0405, 0x0607, 0x0809, 0x0a0b, 0x0c0d, 0x0e0f}));

    // The block follows the delimiter, which says encrypted.
    const uint16_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(card.GetEncryptedPart(block, length));
    // Two words come before the data, the delimiter and its flag word 0x0004, so 32 decoded bytes
    // make a part of 2 + 16 = 18 words.
    std::vector<uint16_t> expected = {DDCardRec::DELIMITER, 0x0004};
    for (uint16_t word = 1; word <= 16; ++word)
        expected.push_back(word);
    EXPECT_EQ(std::vector<uint16_t>(block, block + length), expected);
    EXPECT_TRUE(card.IsEncrypted());
}

TEST(WltXmlCardReader, ShortcutKeepsItsIdAndPointsAtItsSource)
{
    DDCardRec card;
    // No type attribute is given: shortcutSourceCardId takes its place, and the reader must
    // neither complain nor store a CARD_TYPE of its own.
    ASSERT_EQ(readCard("<card name='To Visa' shortcutSourceCardId='0x5' id='0x77'/>", card, true), L"");
    EXPECT_TRUE(card.IsShortcut());
    EXPECT_EQ(card.GetShortcutSourceId(), 5u);
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::CARD_ID), 0x77u);
    EXPECT_FALSE(card.FindField(DDCardRec::CARD_TYPE));
}

TEST(WltXmlCardReader, DefaultsForAMinimalCard)
{
    // The empty string leaves the id attribute out and the other gives one that is not a number.
    // Both lead to a generated id, whereas an unreadable type, icon number or colour is an error.
    for (const char* id : {"", " id='not hex'"}) {
        SCOPED_TRACE(id);
        DDCardRec card;
        ASSERT_EQ(readCard(std::string("<card type='0'") + id + "/>", card, true), L"");
        EXPECT_EQ(DBWallet::recordText(card, DDCardRec::NAME), L"no name");
        const uint64_t cardId = card.LongLongFieldValue(DDCardRec::CARD_ID);
        EXPECT_NE(cardId, 0u) << "a card without a readable id gets a new one";
        EXPECT_NE(cardId, ~uint64_t(0));
        EXPECT_EQ(card.ShortFieldValue(DDCardRec::DISPLAY_FLAGS), 0x80);
        // A missing attribute leaves the field out of the record instead of storing a default, so
        // "not stated" stays distinct from a stored 0 or 1.
        EXPECT_FALSE(card.FindField(DDCardRec::FILLGATE_OFF));
        EXPECT_FALSE(card.IsEncrypted());
    }
    DDCardRec card;
    ASSERT_EQ(readCard("<card type='1' enableFillgate='false' useFlexView='no' bitmapPosition='middle' "
                       "hiddenFields='show' customIconName=''/>",
                       card, true),
              L"");
    // The stored sense is reversed: enableFillgate='false' becomes FILLGATE_OFF = 1, just as
    // 'TRUE' became 0 in the first test.
    EXPECT_EQ(card.ShortFieldValue(DDCardRec::FILLGATE_OFF), 1);
    // Preset to 9 so that the 0 must come from the record: useFlexView='no' is stored as a false
    // value, not skipped.
    uint16_t flexible = 9;
    EXPECT_TRUE(card.GetShortField(DDCardRec::FLEXIBLE_VIEW, flexible));
    EXPECT_EQ(flexible, 0);
    EXPECT_FALSE(card.FindField(DDCardRec::PICTURE_POSITION)) << "an unknown position is passed over";
    EXPECT_EQ(card.ShortFieldValue(DDCardRec::DISPLAY_FLAGS), 0x80 | 0x02);
    // An empty icon name adds no field. A lenient export writes exactly that for a name it cannot
    // carry.
    EXPECT_FALSE(card.FindField(DDCardRec::CUSTOM_ICON_NAME));
}

TEST(WltXmlCardReader, PlainFieldsTakeValueLabelAndType)
{
    const std::string cardXml = "<card type='5' name='Bank'><fields>"
                                "<field number='0x016' text='12345678' label='Account' type='numeric'/>"
                                "<field number='0x064' text='line one&#10;line two&#13;&#10;three'/>"
                                "<field number='0x017' type='date' text='30000000:123'/>"
                                "<field number='0x019' text='12'/>"
                                "</fields></card>";
    DDCardRec card;
    ASSERT_EQ(readCard(cardXml, card, true), L"");
    EXPECT_EQ(DBWallet::recordText(card, 0x8016), L"12345678");
    // One XML field spreads over three record fields: the text at 0x8000 + number, the label at
    // 0x8096 + number and the type code at 0x0096 + number. For 0x016 these are 0x8016, 0x80AC and
    // 0x00AC.
    EXPECT_EQ(DBWallet::recordText(card, 0x8096 + 0x16), L"Account");
    EXPECT_EQ(card.ShortFieldValue(0x0096 + 0x16), 10);
    // The line ends are given as character references because raw ones would be normalised to
    // spaces. A lone LF and a CR LF pair both come out as one CR LF, so an existing CR is not
    // doubled.
    EXPECT_EQ(DBWallet::recordText(card, DDCardRec::NOTES), L"line one\r\nline two\r\nthree")
        << "records end lines with CR LF";
    EXPECT_EQ(card.ShortFieldValue(0x0096 + 0x17), 11);
    // The date text is kept as it stands, two numbers joined by a colon; the table of messages
    // below shows a calendar date and a three-part text being refused.
    EXPECT_EQ(DBWallet::recordText(card, 0x8017), L"30000000:123");
    EXPECT_EQ(DBWallet::recordText(card, 0x8019), L"12") << "a font size only on card types 2 and 18";
}

TEST(WltXmlCardReader, FontSizeOfCardTypes2And18IsANumber)
{
    for (const char* type : {"2", "18"}) {
        SCOPED_TRACE(type);
        DDCardRec card;
        ASSERT_EQ(
            readCard(std::string("<card type='") + type + "'><fields><field number='0x019' text='14'/></fields></card>",
                     card, true),
            L"");
        EXPECT_EQ(card.ShortFieldValue(DDCardRec::FONT_SIZE), 14);
        // The number replaces the text, so the same size is never held both in FONT_SIZE and at
        // 0x8019.
        EXPECT_FALSE(card.FindField(0x8019));
    }
    DDCardRec card;
    // The line break is what keeps this from being an error: 'big' on the same card type and field
    // fails in the table below.
    ASSERT_EQ(readCard("<card type='2'><fields><field number='0x019' text='1&#10;4'/></fields></card>", card, true),
              L"");
    EXPECT_EQ(DBWallet::recordText(card, 0x8019), L"1\r\n4") << "a text with a line break stays a text";
}

TEST(WltXmlCardReader, FieldsAreReadInPlainModeOnly)
{
    DDCardRec card;
    // The fields element is passed over without a message, so a caller who picks the wrong mode
    // gets a card lacking its contents, not a failure.
    ASSERT_EQ(readCard("<card type='5'><fields><field number='0x016' text='secret'/></fields></card>", card, false),
              L"");
    EXPECT_FALSE(card.FindField(0x8016));
}

TEST(WltXmlCardReader, Messages)
{
    // Messages are compared whole. The second row shows that the default name is already in place
    // when the type is checked, 40000 is beyond the signed 16-bit limit of 32767, and 0x002 and
    // 0x096 are readable numbers that are still refused as fields. The date messages alone leave
    // out the card name.
    const struct {
        const char* card;
        bool plainMode;
        const wchar_t* message;
    } cases[] = {
        {"<card name='A'/>", true, L"Type attribute is missing for card A"},
        {"<card/>", true, L"Type attribute is missing for card no name"},
        {"<card name='A' type='x'/>", true, L"Unable to parse type \"x\" for card A"},
        {"<card name='A' shortcutSourceCardId='0xZZ'/>", true, L"Unable to parse shortcut card ID 0xZZ for card A"},
        {"<card name='A' type='1' iconNumber='40000'/>", true, L"Unable to parse iconNumber \"40000\" for card A"},
        {"<card name='A' type='1' textColor='red'/>", true, L"Unable to parse textColor \"red\" for card A"},
        {"<card name='A' type='1' encryptedDataHash='0x01'/>", true,
         L"Unable to parse encryptedDataHash 0x01 for card A"},
        {"<card name='A' type='1' encryptedData='AAAA'/>", false, L"Encrypted data is not valid for card A"},
        {"<card name='A' type='1' encryptedData='!!'/>", false, L"Encrypted data is not valid for card A"},
        {"<card name='A' type='1' encryptedData='AAAAAAAAAAAAAAAAAAAAAA=='/>", true,
         L"Encrypted data is not valid for card A"},
        {"<card name='A' type='1'><fields><field text='x'/></fields></card>", true,
         L"Field number not found for card A"},
        {"<card name='A' type='1'><fields><field number='sixteen'/></fields></card>", true,
         L"Unable to parse field number sixteen for card A"},
        {"<card name='A' type='1'><fields><field number='0x002' text='renamed'/></fields></card>", true,
         L"Unable to parse field number 0x002 for card A"},
        {"<card name='A' type='1'><fields><field number='0x096'/></fields></card>", true,
         L"Unable to parse field number 0x096 for card A"},
        {"<card name='A' type='1'><fields><field number='0x016' type='Hidden'/></fields></card>", true,
         L"Unknown field type Hidden for card A"},
        {"<card name='A' type='1'><fields><field number='0x016' type='date' text='2024-01-01'/></fields></card>", true,
         L"Invalid date: \"2024-01-01\""},
        {"<card name='A' type='1'><fields><field number='0x016' type='date' text='1:2:3'/></fields></card>", true,
         L"Invalid date: \"1:2:3\""},
        {"<card name='A' type='2'><fields><field number='0x019' text='big'/></fields></card>", true,
         L"Unable to parse text \"big\" for card A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        // A fresh record for each row, since a read that stops halfway may leave fields behind
        // that would carry over into the next.
        DDCardRec card;
        EXPECT_EQ(readCard(c.card, card, c.plainMode), c.message);
    }
}
