/*
 * Turns the separate fields of a card record into one XML element per value number. write() has
 * the card list its fields, and each call of ListField sorts one of them into m_fields as a value,
 * a type or a label; the elements are made only after the whole listing has succeeded. An
 * exception met during the listing is held in m_failure and thrown on by write(), so that it
 * doesn't pass through the engine.
 */
#include "walletmodel/xml/ToXmlFieldLister.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/RecordText.h"
#include "walletmodel/FieldDate.h"
#include "walletmodel/xml/WalletXmlFieldTypes.h"
#include "walletmodel/xml/WltXmlConverter.h"
#include "walletmodel/xml/XmlAttributeWriter.h"

#include <ctime>

using DBWallet::DDCardRec;
using DBWallet::DDRecord;

namespace {

constexpr uint16_t kLastNumber = 0x0FFF;

// Records end lines with CR LF; the document with LF, which the import turns back.
std::wstring withLineFeeds(std::wstring text)
{
    // Compacts in place: `out` never overtakes `i`, so nothing unread is overwritten. "a\r\nb"
    // becomes "a\nb"; a carriage return without a line feed after it stays.
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n'))
            text[out++] = text[i];
    text.resize(out);
    return text;
}

// A Date value ("high:low" halves of 100-nanosecond units since 1601) as "YYYY-MM-DD" (UTC); none
// when the value is no date.
std::optional<std::string> readableDate(const std::wstring& value)
{
    unsigned long high = 0;
    unsigned long low = 0;
    wchar_t rest = 0;
    // The third conversion catches trailing characters: "1:2" converts two items, "1:2x" three and
    // is refused. The limits matter where unsigned long has 64 bits.
    if (std::swscanf(value.c_str(), L"%lu:%lu%lc", &high, &low, &rest) != 2 || high > UINT32_MAX || low > UINT32_MAX)
        return std::nullopt;
    const uint64_t units = uint64_t(high) << 32 | low;
    // Times before 1970 get no readable date.
    if (units < FieldDate::kUnixEpoch)
        return std::nullopt;
    const time_t seconds = time_t(FieldDate::toSecondsSince1970(units));
    struct tm date;
    char text[32];
    if (!gmtime_r(&seconds, &date) || !std::strftime(text, sizeof text, "%Y-%m-%d", &date))
        return std::nullopt;
    return std::string(text);
}

} // namespace

WltXmlConverter::ToXmlFieldLister::ToXmlFieldLister(const DDCardRec& card, const wchar_t* cardName)
    : m_card(card), m_cardName(cardName)
{}

// Finds or adds the entry, since value, type and label may come in any order. The reference holds
// only until the next call, which may move the entries.
WltXmlConverter::ToXmlFieldLister::Field& WltXmlConverter::ToXmlFieldLister::fieldNumbered(uint16_t number)
{
    for (Field& field : m_fields)
        if (field.number == number)
            return field;
    m_fields.push_back(Field{number, {}, {}, {}});
    return m_fields.back();
}

uint32_t WltXmlConverter::ToXmlFieldLister::ListField(uint16_t id, const uint16_t* payload)
{
    return m_failure.guard([&] { return takeField(id, payload); });
}

// Ids to be passed over are sorted out first, so that their types can't set off the exceptions
// below.
uint32_t WltXmlConverter::ToXmlFieldLister::takeField(uint16_t id, const uint16_t* payload)
{
    const uint16_t number = DDRecord::fieldNumber(id);
    const uint16_t type = DDRecord::fieldType(id);
    // The header, the protected part's bookkeeping and the end marker are not fields; the type
    // 27 flag travels in the card's "type".
    if (number < FIRST_VALUE || number == kLastNumber || id == DDCardRec::TYPE_27_FLAG)
        return 0;
    if (type == DDRecord::TYPE_DELIMITER)
        throw WltXmlConverter::Exception(L"Unexpected encryption delimiter.");
    if (type == DDRecord::TYPE_LONG)
        throw WltXmlConverter::Exception(L"Unexpected long numeric field 0x%04x", id);
    if (type == DDRecord::TYPE_INT64)
        throw WltXmlConverter::Exception(L"Unexpected long 64 numeric field 0x%04x", id);
    if (type == DDRecord::TYPE_BINARY)
        throw WltXmlConverter::Exception(L"Unexpected variable binary field 0x%04x", id);
    if (type != DDRecord::TYPE_SHORT && type != DDRecord::TYPE_TEXT)
        throw WltXmlConverter::Exception(L"Unknown field type 0x%x", id);

    const bool isValue = number <= LAST_VALUE;
    // Types and labels map back to their value: 172 gives 22 and 299 gives 149. Numbers 150 to 171
    // give less than 22 and are refused just below, as are those above 299.
    const uint16_t fieldNumber = isValue ? number : uint16_t(number - TYPE_AND_LABEL_OFFSET);
    if (fieldNumber < FIRST_VALUE || fieldNumber > LAST_VALUE)
        throw WltXmlConverter::Exception(L"Unexpected field type %x", id);
    Field& field = fieldNumbered(fieldNumber);
    // Shorts are signed here: the word 0xFFFF is written as "-1".
    if (isValue && type == DDRecord::TYPE_SHORT)
        field.text = std::to_wstring(int16_t(payload[0]));
    else if (isValue)
        field.text = withLineFeeds(DBWallet::recordText(m_card, id));
    else if (type == DDRecord::TYPE_SHORT)
        field.type = payload[0];
    else
        field.label = DBWallet::recordText(m_card, id);
    return 0;
}

void WltXmlConverter::ToXmlFieldLister::write(xmlNode* fields)
{
    // Lets write() be called again without keeping entries of the previous run.
    m_fields.clear();
    const uint32_t result = m_card.ListFields(*this);
    // Comes before the check of `result`, so that the exception with the precise message wins over
    // a general result code.
    m_failure.rethrowIfAny();
    if (result)
        throw WltXmlConverter::Exception(L"Wallet exception %d", int(result));
    for (const Field& field : m_fields) {
        xmlNode* element = xmlNewChild(fields, nullptr, BAD_CAST "field", nullptr);
        if (!element)
            throw WltXmlConverter::Exception(L"Unable to create the attribute \"%s\" for \"%ls\".", "field",
                                             m_cardName);
        XmlAttributeWriter attributes(element, L"card", m_cardName);
        attributes.format("number", "0x%03x", field.number);
        if (field.text)
            attributes.text("text", field.text->c_str());
        // An own type without a name in the table ends the export, rather than losing the type
        // silently.
        if (field.type) {
            const char* name = WalletXmlFieldTypes::name(*field.type);
            if (!name)
                throw WltXmlConverter::Exception(L"Unknown custom type %d", int(*field.type));
            attributes.ascii("type", name);
        }
        // The card is asked by the full id of the value, not its bare number: 22 (0x016) becomes
        // 0x8016.
        const uint16_t valueId = uint16_t(0x8000 | field.number);
        // The readable date is an addition: "text" still carries the exact value, and one that
        // doesn't parse just goes without it.
        if (field.text && m_card.GetFieldType(valueId) == WalletXmlFieldTypes::DATE)
            if (const std::optional<std::string> date = readableDate(*field.text))
                attributes.ascii("humanReadableDate", date->c_str());
        if (field.label)
            attributes.text("label", field.label->c_str());
    }
}
