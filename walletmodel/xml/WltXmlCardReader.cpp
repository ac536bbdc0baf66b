/*
 * Turns one "card" element into a wallet record, throwing when a record change fails or a required
 * value is missing or does not parse. read() sets the order: create() clears the record and makes
 * it a card or a shortcut, readHeader() adds the attributes, readEncryptedData() the encrypted
 * block and, in plain mode, readFields() the field elements. create() has to come first, because
 * it wipes the record and because field reading asks the card for its type. After an exception the
 * record may be half filled, so the caller must not store it.
 */
#include "walletmodel/xml/WltXmlCardReader.h"

#include "base/UnicodeConversions.h"
#include "walletdb/DDCardRec.h"
#include "walletmodel/xml/Base64.h"
#include "walletmodel/xml/ToXmlFieldLister.h"
#include "walletmodel/xml/WalletXmlFieldTypes.h"
#include "walletmodel/xml/WltXmlConverter.h"
#include "walletmodel/xml/XmlAttributeReader.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

using DBWallet::DDCardRec;

namespace {

// The position in this table is the number stored in PICTURE_POSITION: "upperleft" is 2.
constexpr const char* kBitmapPositions[] = {"center",    "tile",       "upperleft", "upperright",
                                            "lowerleft", "lowerright", "logo"};

// One word of one attribute that turns on one bit. An attribute may have several rows, as
// hiddenFields does: "show" gives 0x02 and "remember" 0x01.
struct DisplayFlag {
    const char* attribute;
    const char* word;
    uint16_t bit;
};
constexpr DisplayFlag kDisplayFlags[] = {
    {"showBorder", "true", 0x08},  {"showIcon", "true", 0x40},     {"showScrollBars", "true", 0x20},
    {"cardCorner", "round", 0x04}, {"hiddenFields", "show", 0x02}, {"hiddenFields", "remember", 0x01},
};

// The font-size field, kept as a number on the card types that have one.
constexpr uint16_t kFontSizeNumber = 25;
constexpr uint32_t kFontSizeCardTypes[] = {2, 18};
constexpr uint16_t kHashLengthWord = 9;
// An encrypted block comes in whole AES blocks.
constexpr uint32_t kCipherBlock = 16;

// White space and comments between elements are nodes as well, so the node type is tested along
// with the name.
bool isElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// Records end lines with CR LF.
std::wstring withRecordLineEnds(const std::wstring& text)
{
    // A CR is added only where none stands before the LF, so text that already has CR LF comes
    // through unchanged and is not given a second CR.
    std::wstring result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            result += L'\r';
        result += text[i];
    }
    return result;
}

// "high:low", two unsigned 32-bit numbers.
bool isDateValue(const std::wstring& text)
{
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return false;
    int64_t half = 0;
    // Besides the two parses, the last test lets through digits and colons only, whatever else
    // number parsing may accept: "12:345" is a date value, "12" and "12:+5" are not.
    return parseDecimalNumber(wideToUtf8String(text.substr(0, colon).c_str()), 0, UINT32_MAX, half) &&
           parseDecimalNumber(wideToUtf8String(text.substr(colon + 1).c_str()), 0, UINT32_MAX, half) &&
           text.find_first_not_of(L"0123456789:") == std::wstring::npos;
}

} // namespace

WltXmlCardReader::WltXmlCardReader(const xmlNode* element, uint64_t categoryId, bool plainMode)
    : m_element(element), m_categoryId(categoryId), m_plainMode(plainMode),
      m_name(XmlAttributeReader(element).text("name").value_or(L"no name"))
{}

void WltXmlCardReader::read(DDCardRec& card) const
{
    create(card);
    readHeader(card);
    readEncryptedData(card);
    if (m_plainMode)
        readFields(card);
}

void WltXmlCardReader::create(DDCardRec& card) const
{
    const XmlAttributeReader attributes(m_element);
    // A card whose id is missing or unreadable gets a new one.
    uint64_t id = ~uint64_t(0);
    // All bits set stands for "no id". It is put back after a failed parse, so that nothing the
    // parse left there counts as an id. An id of sixteen "f" digits is therefore treated as
    // missing too.
    if (const std::optional<std::string> text = attributes.utf8("id"))
        if (!parseHexNumber(*text, UINT64_MAX, id))
            id = ~uint64_t(0);

    card.ClearRecord();
    if (const std::optional<std::string> source = attributes.utf8("shortcutSourceCardId")) {
        uint64_t sourceId = 0;
        if (!parseHexNumber(*source, UINT64_MAX, sourceId))
            throw WltXmlConverter::Exception(L"Unable to parse shortcut card ID %ls for card %ls",
                                             utf8ToWString(source->c_str()).c_str(), m_name.c_str());
        // A shortcut needs no type attribute. CreateShortcut() is given no id, so the document's
        // id is written over the shortcut's own afterwards; without one the shortcut keeps what it
        // has.
        check(card.CreateShortcut(m_name.c_str(), m_categoryId, sourceId));
        if (id != ~uint64_t(0))
            check(card.SetLongLongField(DDCardRec::CARD_ID, id));
        return;
    }
    const std::optional<std::string> type = attributes.utf8("type");
    if (!type)
        throw WltXmlConverter::Exception(L"Type attribute is missing for card %ls", m_name.c_str());
    int64_t cardType = 0;
    if (!parseDecimalNumber(*type, 0, UINT16_MAX, cardType))
        unparsable("type", *type);
    check(card.CreateCard(m_name.c_str(), m_categoryId, int32_t(cardType), id));
}

void WltXmlCardReader::readHeader(DDCardRec& card) const
{
    const XmlAttributeReader attributes(m_element);
    if (const std::optional<std::wstring> path = attributes.text("linkedGraphicsFilespec"))
        check(card.SetCharField(DDCardRec::PICTURE_PATH, path->c_str()));
    if (const std::optional<std::wstring> path = attributes.text("linkedFilespec"))
        check(card.SetCharField(DDCardRec::ATTACHMENT_PATH, path->c_str()));
    if (const std::optional<std::string> icon = attributes.utf8("iconNumber")) {
        int64_t number = 0;
        if (!parseDecimalNumber(*icon, INT16_MIN, INT16_MAX, number))
            unparsable("iconNumber", *icon);
        // The number is signed in the document and 16 bits wide in the record: -1 is stored as
        // 0xFFFF.
        check(card.PutShortField(DDCardRec::ICON, uint16_t(number)));
    }
    const std::pair<const char*, uint16_t> colours[] = {{"backColor", DDCardRec::BACKGROUND_COLOUR},
                                                        {"textColor", DDCardRec::TEXT_COLOUR}};
    for (const auto& [attribute, field] : colours) {
        if (const std::optional<std::string> colour = attributes.utf8(attribute)) {
            uint64_t value = 0;
            if (!parseHexNumber(*colour, UINT32_MAX, value))
                unparsable(attribute, *colour);
            check(card.SetLongField(field, uint32_t(value)));
        }
    }
    // Any word other than "true" counts as false, without an error. The callers below test has()
    // first, so that an absent attribute changes nothing instead of storing false.
    const auto isTrue = [&](const char* attribute) {
        const std::optional<std::string> value = attributes.utf8(attribute);
        return value && equalsIgnoringCase(*value, "true");
    };
    // The record keeps the opposite sense: enableFillgate="true" stores 0.
    if (attributes.has("enableFillgate"))
        check(card.PutShortField(DDCardRec::FILLGATE_OFF, isTrue("enableFillgate") ? 0 : 1));
    if (const std::optional<std::wstring> name = attributes.text("templateName"))
        check(card.SetCharField(DDCardRec::TEMPLATE_NAME, name->c_str()));
    if (attributes.has("useFlexView"))
        check(card.PutShortField(DDCardRec::FLEXIBLE_VIEW, isTrue("useFlexView") ? 1 : 0));
    // An unknown word matches no entry and leaves the position as it was; it does not stop the
    // import.
    if (const std::optional<std::string> position = attributes.utf8("bitmapPosition"))
        for (uint16_t i = 0; i < std::size(kBitmapPositions); ++i)
            if (equalsIgnoringCase(*position, kBitmapPositions[i]))
                check(card.PutShortField(DDCardRec::PICTURE_POSITION, i));
    // The bits are collected first and set in one change: showBorder="true" with
    // cardCorner="round" gives 0x08 | 0x04 = 0x0C. Bits are only turned on here, so a word that
    // matches no row adds nothing and clears nothing.
    uint16_t flags = 0;
    for (const DisplayFlag& flag : kDisplayFlags) {
        const std::optional<std::string> value = attributes.utf8(flag.attribute);
        if (value && equalsIgnoringCase(*value, flag.word))
            flags |= flag.bit;
    }
    if (flags)
        check(card.SetShortFieldBits(DDCardRec::DISPLAY_FLAGS, flags, true));
    if (const std::optional<std::wstring> icon = attributes.text("customIconName"))
        if (!icon->empty())
            check(card.SetCharField(DDCardRec::CUSTOM_ICON_NAME, icon->c_str()));
    if (const std::optional<std::string> hash = attributes.utf8("encryptedDataHash")) {
        // The first word is the length in words, itself included; the eight hash words follow from
        // index 1.
        uint16_t block[9] = {kHashLengthWord};
        if (!parseHashWords(*hash, block + 1))
            throw WltXmlConverter::Exception(L"Unable to parse encryptedDataHash %ls for card %ls",
                                             utf8ToWString(hash->c_str()).c_str(), m_name.c_str());
        check(card.SetBinaryField(DDCardRec::PROTECTED_HASH, block));
    }
}

void WltXmlCardReader::readEncryptedData(DDCardRec& card) const
{
    const std::optional<std::string> text = XmlAttributeReader(m_element).utf8("encryptedData");
    if (!text)
        return;
    // The block is under the key of the wallet the document came from, which only an encrypted
    // document hands on.
    ByteBuffer bytes;
    // In plain mode an encrypted block is an error rather than something to skip. The test for
    // whole 16-byte blocks also makes the size even, so the loop below leaves no last byte behind.
    if (m_plainMode || !base64Decode(text->c_str(), bytes) || bytes.empty() || bytes.size() % kCipherBlock != 0)
        throw WltXmlConverter::Exception(L"Encrypted data is not valid for card %ls", m_name.c_str());
    // Two marker words go ahead of the block. The bytes then pair up low byte first, 34 12
    // becoming 0x1234, so a block of 16 bytes makes 2 + 8 = 10 words.
    std::vector<uint16_t> words{DDCardRec::DELIMITER, DDCardRec::DELIMITER_OPAQUE};
    for (uint32_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(uint16_t(bytes.data()[i] | bytes.data()[i + 1] << 8));
    if (card.SetEncryptedPart(words.data(), uint32_t(words.size())))
        throw WltXmlConverter::Exception(L"Encrypted data is not valid for card %ls", m_name.c_str());
}

void WltXmlCardReader::readFields(DDCardRec& card) const
{
    // Only direct children are looked at, and elements of other names are passed over. If there
    // are several "fields" elements, each is read, in document order.
    for (const xmlNode* fields = m_element->children; fields; fields = fields->next)
        if (isElement(fields, "fields"))
            for (const xmlNode* field = fields->children; field; field = field->next)
                if (isElement(field, "field"))
                    readField(card, field);
}

void WltXmlCardReader::readField(DDCardRec& card, const xmlNode* field) const
{
    const XmlAttributeReader attributes(field);
    const std::optional<std::string> numberText = attributes.utf8("number");
    if (!numberText)
        throw WltXmlConverter::Exception(L"Field number not found for card %ls", m_name.c_str());
    uint64_t number = 0;
    using Fields = WltXmlConverter::ToXmlFieldLister;
    // The parse bounds the number from above, so only the lower end needs a test of its own.
    if (!parseHexNumber(*numberText, Fields::LAST_VALUE, number) || number < Fields::FIRST_VALUE)
        throw WltXmlConverter::Exception(L"Unable to parse field number %ls for card %ls",
                                         utf8ToWString(numberText->c_str()).c_str(), m_name.c_str());
    // The number is hexadecimal, and the value goes under it with the top bit set: "19" is field
    // 25 and becomes 0x8019.
    const uint16_t valueId = uint16_t(0x8000 | number);

    // The type has to be set before the text is looked at, because the date test below asks the
    // card for it.
    if (const std::optional<std::string> typeName = attributes.utf8("type")) {
        const std::optional<uint16_t> type = WalletXmlFieldTypes::type(*typeName);
        if (!type)
            throw WltXmlConverter::Exception(L"Unknown field type %ls for card %ls",
                                             utf8ToWString(typeName->c_str()).c_str(), m_name.c_str());
        check(card.SetFieldType(valueId, *type));
    }
    if (const std::optional<std::wstring> label = attributes.text("label"))
        check(card.SetFieldLabel(valueId, label->c_str()));
    const std::optional<std::wstring> text = attributes.text("text");
    // A field without a text attribute keeps the type and label just set but gets no value. An
    // empty text does go on and is stored.
    if (!text)
        return;
    // The card is asked for the type, not the attribute, so a field that the card itself holds as
    // a date is tested even without a "type". An empty date is allowed.
    if (!text->empty() && card.GetFieldType(valueId) == WalletXmlFieldTypes::DATE && !isDateValue(*text))
        throw WltXmlConverter::Exception(L"Invalid date: \"%ls\"", text->c_str());

    uint32_t cardType = 0;
    const bool keepsFontSize = number == kFontSizeNumber && card.GetCardType(cardType) &&
                               std::find(std::begin(kFontSizeCardTypes), std::end(kFontSizeCardTypes), cardType) !=
                                   std::end(kFontSizeCardTypes);
    // The size goes under the plain number, without the top bit. Empty text stores 0, the starting
    // value of size; text with a line break is no single number and is stored as text below.
    if (keepsFontSize && text->find_first_of(L"\r\n") == std::wstring::npos) {
        int64_t size = 0;
        if (!text->empty() && !parseDecimalNumber(wideToUtf8String(text->c_str()), INT16_MIN, INT16_MAX, size))
            unparsable("text", wideToUtf8String(text->c_str()));
        check(card.PutShortField(uint16_t(number), uint16_t(size)));
        return;
    }
    check(card.SetCharField(valueId, withRecordLineEnds(*text).c_str()));
}

// A result of 0 is success; any other ends up as the number in the message.
void WltXmlCardReader::check(uint32_t result) const
{
    if (result)
        throw WltXmlConverter::Exception(L"Wallet exception %d on card \"%ls\"", int(result), m_name.c_str());
}

// This throws in every case, so callers can use the parsed value after it without another test.
void WltXmlCardReader::unparsable(const char* attribute, const std::string& value) const
{
    throw WltXmlConverter::Exception(L"Unable to parse %s \"%ls\" for card %ls", attribute,
                                     utf8ToWString(value.c_str()).c_str(), m_name.c_str());
}
