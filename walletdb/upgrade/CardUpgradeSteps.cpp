/*
 * Brings card records of older wallet formats up to date by moving, renumbering, converting and
 * deleting fields inside a DDRecord. The steps share a few building blocks: shiftFields rewrites
 * ids in a copy of the words and puts the copy back, while moveNumber and moveText carry one value
 * to another id. An id holds its type in the top four bits and its number in the low twelve. A
 * step stops at the first error and returns its code, so the record may then be partly converted.
 * Order matters within a step, because ids are reused once their old content has moved away.
 */
#include "walletdb/upgrade/CardUpgradeSteps.h"

#include "base/SecureWipe.h"
#include "walletdb/CardTypeDefinition.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <bitset>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace DBWallet {

namespace cardupgrade {

const wchar_t* const kAttachmentLinkLabel = L"Attachment Link";

namespace {

// Words of a record being converted; they hold decrypted fields, so they are wiped when freed.
class WipedWords : public std::vector<uint16_t> {
public:
    using std::vector<uint16_t>::vector;
    // With the copy members deleted there are no implicit moves either, so a buffer stays where it
    // was made and is passed by reference.
    WipedWords(const WipedWords&) = delete;
    WipedWords& operator=(const WipedWords&) = delete;
    // Runs before the base class frees the buffer. The whole capacity is covered, since words
    // beyond the current size may still hold earlier content.
    ~WipedWords() { cpplib::secureWipe(data(), capacity() * sizeof(uint16_t)); }
};

class WipedText : public std::u16string {
public:
    WipedText() = default;
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    // A short text can lie inside the string object itself; data() and capacity() cover that case
    // as well as an allocated buffer.
    ~WipedText() { cpplib::secureWipe(data(), capacity() * sizeof(char16_t)); }
};

// A lister is given the payload, and the id is the word in front of it: a payload at word 6
// belongs to a field that starts at word 5. The pointer must lie within the record's present
// words.
uint32_t positionOf(const DDRecord& record, const uint16_t* payload)
{
    return uint32_t(payload - record.GetRecord()) - 1;
}

// The units of a text field up to its terminator or the end of the record.
bool readText(const DDRecord& record, uint16_t id, WipedText& text)
{
    text.clear();
    // Word 0 of a record holds its length, so no payload can start there and index 0 is free to
    // mean absent.
    const uint32_t payload = record.FindField(id);
    if (!payload)
        return false;
    const uint16_t* words = record.GetRecord();
    const uint32_t end = record.nextRecordField(payload - 1);
    for (uint32_t i = payload; i < end && words[i] != 0; ++i)
        text.push_back(char16_t(words[i]));
    // An empty field still counts as present, which lets callers tell it from a missing one.
    return true;
}

uint32_t setText(DDRecord& record, uint16_t id, const std::u16string& text)
{
    return record.SetChar16Field(id, text.c_str());
}

// A field's label and own type are separate fields that carry the same number counted from another
// base: 0x8019 gives LABEL_BASE + 0x19 and OWN_TYPE_BASE + 0x19.
uint16_t labelOf(uint16_t fieldId) { return uint16_t(DDCardRec::LABEL_BASE + (fieldId & 0x0FFF)); }
uint16_t ownTypeOf(uint16_t fieldId) { return uint16_t(DDCardRec::OWN_TYPE_BASE + (fieldId & 0x0FFF)); }

// Copies each field of a record once, in order; the first occurrence of an id wins.
class CopyWithoutDuplicatesFieldLister : public DDRecFldLister {
public:
    CopyWithoutDuplicatesFieldLister(const DDRecord& source, WipedWords& words) : m_source(source), m_words(words) {}

    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        if (m_copied.test(id))
            return RESULT_OK;
        const uint32_t position = positionOf(m_source, payload);
        const uint32_t end = m_source.nextRecordField(position);
        const uint16_t* words = m_source.GetRecord();
        switch (DDRecord::fieldType(id)) {
        case DDRecord::TYPE_SHORT:
        case DDRecord::TYPE_LONG:
        case DDRecord::TYPE_INT64:
        case DDRecord::TYPE_DELIMITER: // an encrypted part travels with its delimiter
            m_words.insert(m_words.end(), words + position, words + end);
            break;
        case DDRecord::TYPE_TEXT: {
            // Always terminated, even when the source's text ran to the end of its record.
            m_words.push_back(id);
            for (uint32_t i = position + 1; i < end && words[i] != 0; ++i)
                m_words.push_back(words[i]);
            m_words.push_back(0);
            break;
        }
        case DDRecord::TYPE_BINARY:
            // A binary field whose first payload word is 0 is refused, and copyWithoutDuplicates
            // then gives up before it touches its target.
            if (payload[0] == 0)
                return DDR_INVALID_FIELD_LENGTH;
            m_words.insert(m_words.end(), words + position, words + end);
            break;
        // A field of another type is left out of the copy without an error.
        default: return RESULT_OK;
        }
        m_copied.set(id);
        return RESULT_OK;
    }

private:
    const DDRecord& m_source;
    WipedWords& m_words;
    // One bit for each possible 16-bit id, which makes the object about 8 KB large.
    std::bitset<65536> m_copied;
};

// Renumbers the fields of a range in a copy of the record's words.
class ShiftFieldsFldLister : public DDRecFldLister {
public:
    // The first id is cut down to its number at once. The last is kept whole because 0xFFFF means
    // no upper limit, and the mask would make it look like the ordinary number 0xFFF.
    ShiftFieldsFldLister(const DDRecord& record, WipedWords& words, uint16_t first, uint16_t last, int32_t shift)
        : m_record(record), m_words(words), m_first(first & 0x0FFF), m_last(last), m_shift(shift)
    {}

    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        // The type bits play no part in the choice, so fields of different types move together
        // when their numbers are in the range.
        const uint32_t number = id & 0x0FFF;
        if (number < m_first)
            return RESULT_OK;
        // Numbers from 100 to first + 150 stay where they are. In stepTo9, with first 9 and a
        // shift of 11, that is 100 to 159: 0x4067 (number 103) keeps its id, while 0x8017 becomes
        // 0x8022 and number 160 becomes 171.
        if (number >= 100 && number <= m_first + 150u)
            return RESULT_OK;
        if (m_last != 0xFFFF && number > uint32_t(m_last & 0x0FFF))
            return RESULT_OK;
        const auto shifted = uint16_t((int32_t(number) + m_shift) & 0x0FFF);
        // Just the id word in the copy changes, so positions found in the record fit the copy, and
        // the listing does not meet fields already renumbered. The masks keep the shift out of the
        // type bits.
        m_words[positionOf(m_record, payload)] = uint16_t((id & 0xF000) | shifted);
        return RESULT_OK;
    }

private:
    const DDRecord& m_record;
    WipedWords& m_words;
    uint32_t m_first;
    uint16_t m_last;
    int32_t m_shift;
};

// Collects the delimiters that are not the encryption delimiter.
class FindInvalidEncryptionDelimiters : public DDRecFldLister {
public:
    // Ids are collected first and deleted later by stepTo11, so the record does not change while
    // it is being listed.
    uint32_t ListField(uint16_t id, const uint16_t*) override
    {
        if (DDRecord::fieldType(id) == DDRecord::TYPE_DELIMITER && id != DDCardRec::DELIMITER)
            found.push_back(id);
        return RESULT_OK;
    }
    std::vector<uint16_t> found;
};

// A text field becomes the own label of another field.
uint32_t moveTextToLabel(DDRecord& record, uint16_t from, uint16_t toField)
{
    WipedText text;
    // Without a source text the target's old label is removed, or it would stay beside a value it
    // does not belong to.
    if (!readText(record, from, text))
        return record.DeleteField(labelOf(toField));
    if (uint32_t code = record.DeleteField(from))
        return code;
    return setText(record, labelOf(toField), text);
}

// Pairs of label and value fields from `first` on become `pairs` fields with their own labels.
uint32_t joinLabelValuePairs(DDRecord& record, uint16_t first, uint16_t pairs)
{
    // For first 0x801C and three pairs, 0x801C becomes the label of 0x801C and 0x801D its value,
    // 0x801E and 0x801F do the same for 0x801D, and 0x8020 and 0x8021 for 0x801E. The upward order
    // is needed: by the time a value is moved, an earlier round has emptied its target, so a
    // missing value leaves no old label text behind in its place.
    for (uint16_t i = 0; i < 2 * pairs; ++i) {
        const auto from = uint16_t(first + i);
        const auto to = uint16_t(first + i / 2);
        const uint32_t code = (i % 2 == 0) ? moveTextToLabel(record, from, to) : moveText(record, from, to);
        if (code)
            return code;
    }
    return RESULT_OK;
}

uint32_t cardTypeOf(const DDCardRec& card)
{
    uint32_t type = 0;
    // A missing type reads as all ones, which matches no type tested in the steps and yields no
    // free field.
    return card.GetCardType(type) ? type : ~uint32_t(0);
}

// The first of the ten free fields of each built-in card type; 0: the type has none.
constexpr uint16_t kFirstFreeField[32] = {
    0x8022, 0x8023, 0,      0x801E, 0x801E, 0x8023, 0x8026, 0x8020, 0x801D, 0x801F, 0x801E,
    0x8020, 0x801F, 0x8021, 0x8020, 0x8022, 0x8021, 0x801D, 0,      0x8021, 0,      0x801B,
    0x8026, 0x801C, 0x8029, 0x801E, 0x801F, 0x802E, 0x802E, 0x8023, 0x801E, 0x8023,
};
constexpr uint16_t kFreeFieldCount = 10;

// The zero entries are types 2, 18 and 20, the same ones linkedAttachmentToText settles before it
// looks for a free field. A type outside the table gives 0 too.
uint16_t firstFreeField(uint32_t cardType) { return cardType < 32 ? kFirstFreeField[cardType] : 0; }

// Appends "Attachment Link: <path>" to a text field, on a new line when it holds text.
uint32_t appendLinkText(DDRecord& record, uint16_t id, const std::u16string& path)
{
    WipedText text;
    // The result can be ignored: a missing field leaves the text empty, and the link then starts
    // the field without a line break.
    readText(record, id, text);
    if (!text.empty())
        text += u"\r\n";
    // wchar_t is wider than 16 bits on some platforms, so the label is converted unit by unit;
    // being plain ASCII it loses nothing.
    for (const wchar_t* c = kAttachmentLinkLabel; *c; ++c)
        text.push_back(char16_t(*c));
    text += u": ";
    text += path;
    return setText(record, id, text);
}

// A free field of the card type that is absent or empty; 0 when all ten hold text.
uint16_t emptyFreeField(const DDRecord& record, uint32_t cardType)
{
    const uint16_t first = firstFreeField(cardType);
    if (!first)
        return 0;
    // For type 0 the search runs from 0x8022 to 0x802B and takes the lowest field that qualifies.
    for (uint16_t k = 0; k < kFreeFieldCount; ++k) {
        const auto id = uint16_t(first + k);
        const uint16_t* payload = record.GetFieldPtr(id);
        if (!payload || payload[0] == 0)
            return id;
    }
    return 0;
}

// Turns the path of a linked attachment into card text. Types 2 and 18 get it in their first card
// field and type 20 in the notes; other types get it in an empty free field, labelled and typed as
// a web link, or in the notes when there is none.
uint32_t linkedAttachmentToText(DDCardRec& card)
{
    if (card.GetFileState(DDCardRec::SLOT_ATTACHMENT) != DDCardRec::FILE_LINKED)
        return RESULT_OK;
    WipedText path;
    readText(card, DDCardRec::ATTACHMENT_PATH, path);
    if (path.empty())
        return RESULT_OK;
    // The path is already held outside the record, so its field can go before the new place is
    // written. A record with an empty path was left unchanged above.
    if (uint32_t code = card.DeleteField(DDCardRec::ATTACHMENT_PATH))
        return code;
    const uint32_t type = cardTypeOf(card);
    if (type == 2 || type == 18)
        return appendLinkText(card, DDCardRec::FIRST_CARD_FIELD, path);
    if (type == 20)
        return appendLinkText(card, DDCardRec::NOTES, path);
    const uint16_t field = emptyFreeField(card, type);
    if (!field)
        return appendLinkText(card, DDCardRec::NOTES, path);
    if (uint32_t code = setText(card, field, path))
        return code;
    if (uint32_t code = card.SetFieldLabel(field, kAttachmentLinkLabel))
        return code;
    return card.SetFieldType(field, FieldTypeWebLink);
}

} // namespace

uint32_t copyWithoutDuplicates(const DDRecord& source, DDRecord& target)
{
    // Word 0 is held open for the length, which is known only after the listing. The target is
    // cleared once the copy is complete and its size accepted, so an earlier error leaves it as it
    // was.
    WipedWords words(1, 0);
    CopyWithoutDuplicatesFieldLister lister(source, words);
    if (uint32_t code = source.ListFields(lister))
        return code;
    // Compared while the count is still a size_t, before it is cut to the 16 bits of the length
    // word.
    if (words.size() > DDRecord::MAX_WORDS)
        return DDR_INVALID_FIELD_LENGTH;
    words[0] = uint16_t(words.size());
    target.ClearRecord();
    return target.DupRecord(words.data());
}

uint32_t shiftFields(DDRecord& record, uint16_t first, uint16_t last, int32_t shift)
{
    WipedWords words(record.GetRecord(), record.GetRecord() + record.GetLength());
    ShiftFieldsFldLister lister(record, words, first, last, shift);
    if (uint32_t code = record.ListFields(lister))
        return code;
    return record.DupRecord(words.data());
}

// The type of the source id decides how the value is read and written, so both ids must be of the
// same type. They must also differ: the target is written first, and the delete at the end would
// remove the value if they were equal.
uint32_t moveNumber(DDRecord& record, uint16_t from, uint16_t to)
{
    if (DDRecord::fieldType(from) == DDRecord::TYPE_LONG) {
        uint32_t value = 0;
        if (!record.GetLongField(from, value))
            return RESULT_OK;
        if (uint32_t code = record.SetLongField(to, value))
            return code;
    } else {
        uint16_t value = 0;
        if (!record.GetShortField(from, value))
            return RESULT_OK;
        if (uint32_t code = record.PutShortField(to, value))
            return code;
    }
    return record.DeleteField(from);
}

// A missing source leaves an existing target as it is. The source is deleted before the target is
// written, the reverse of moveNumber, which works because the text is held outside the record.
uint32_t moveText(DDRecord& record, uint16_t from, uint16_t to)
{
    WipedText text;
    if (!readText(record, from, text))
        return RESULT_OK;
    if (uint32_t code = record.DeleteField(from))
        return code;
    return setText(record, to, text);
}

// Numbers 10 to 99 and 161 to 0xFFE go up by one, so 0x8014 becomes 0x8015, while 100 to 160 stay.
uint32_t renumberToVersion6(DDRecord& record) { return shiftFields(record, 0x000A, 0xCFFE, +1); }

// 0x0066 is number 102, within the band that renumberToVersion6 leaves in place, so that step does
// not change where the icon is found.
uint32_t moveIconToVersion6(DDRecord& record) { return moveNumber(record, 0x0066, DDCardRec::ICON); }

uint32_t upgradeFromVersion2(DDRecord& record)
{
    // An id already present is kept; a new one is made only for a record without one.
    if (!record.FindField(DDCardRec::CARD_ID))
        if (uint32_t code = record.SetLongLongField(DDCardRec::CARD_ID, newUniqueId()))
            return code;
    if (uint32_t code = record.DeleteField(0x1009))
        return code;
    if (uint32_t code = moveText(record, 0x806B, DDCardRec::PICTURE_PATH))
        return code;
    return moveText(record, 0x8065, DDCardRec::ATTACHMENT_PATH);
}

// Has to be asked before finishVersion7, which deletes the field holding this flag.
bool isDroppedBeforeVersion7(const DDRecord& record) { return (record.ShortFieldValue(0x0007) & 0x0004) != 0; }

uint32_t finishVersion7(DDCardRec& card, uint64_t parentId)
{
    // Checked before the first change, so a record that is not dynamic is refused untouched.
    if (!card.isDynamic())
        return DDR_NON_DYNAMIC;
    if (uint32_t code = card.DeleteField(0x0007))
        return code;
    if (uint32_t code = card.DeleteField(0x4006))
        return code;
    if (uint32_t code = card.EnsureEndMarker())
        return code;
    if (uint32_t code = card.DeleteField(0x1009))
        return code;
    if (uint32_t code = card.UpdateProtectedHash())
        return code;
    // Unlike upgradeFromVersion2, this replaces an id the card already has, so an id read before
    // this step no longer identifies the card.
    if (uint32_t code = card.SetLongLongField(DDCardRec::CARD_ID, newUniqueId()))
        return code;
    if (uint32_t code = card.SetLongLongField(DDCardRec::PARENT_ID, parentId))
        return code;
    return card.DeleteField(0x0001);
}

uint32_t stepTo9(DDCardRec& card)
{
    // Comes first because the switch below uses shifted ids: its 0x8022 was 0x8017 before. The ids
    // moved in between have numbers from 103 to 110, which the shift leaves alone.
    if (uint32_t code = shiftFields(card, 0x1009, 0xCFFE, +11))
        return code;
    const struct {
        uint16_t from, to;
    } numbers[] = {{0x4067, DDCardRec::BACKGROUND_COLOUR},
                   {0x4068, DDCardRec::TEXT_COLOUR},
                   {0x0069, DDCardRec::DISPLAY_FLAGS},
                   {0x006A, DDCardRec::PICTURE_POSITION},
                   {0x006D, DDCardRec::FILLGATE_OFF}};
    for (const auto& move : numbers)
        if (uint32_t code = moveNumber(card, move.from, move.to))
            return code;
    if (uint32_t code = moveText(card, 0x806C, DDCardRec::CUSTOM_ICON_NAME))
        return code;
    if (uint32_t code = moveText(card, 0x806E, DDCardRec::TEMPLATE_NAME))
        return code;

    // An embedded file whose name was never stored gets a stand-in name.
    for (int slot : {DDCardRec::SLOT_PICTURE, DDCardRec::SLOT_ATTACHMENT})
        if (card.FindField(DDCardRec::sectionFieldOf(slot)) && !card.FindField(DDCardRec::pathFieldOf(slot)))
            if (uint32_t code = card.SetCharField(DDCardRec::pathFieldOf(slot), L"<unknown>"))
                return code;

    switch (cardTypeOf(card)) {
    case 26:
        // 0x8022 lies just behind the six fields joined below and is moved on its own. 0x80B8 goes
        // along by the same distance of 12 numbers.
        if (uint32_t code = moveText(card, 0x8022, 0x8016))
            return code;
        if (uint32_t code = moveText(card, 0x80B8, 0x80AC))
            return code;
        return joinLabelValuePairs(card, 0x801C, 3);
    case 17:
        // Twelve fields, 0x8017 to 0x8022, become six with labels, 0x8017 to 0x801C.
        if (uint32_t code = joinLabelValuePairs(card, 0x8017, 6))
            return code;
        // These six ids lie 0x96 above 0x801D to 0x8022, the numbers that joining has emptied;
        // 0x8022 and 0x80B8 in case 26 are the same distance apart.
        for (uint16_t label = 0x80B3; label <= 0x80B8; ++label)
            if (uint32_t code = card.DeleteField(label))
                return code;
        return RESULT_OK;
    default: return RESULT_OK;
    }
}

// Removes the own type stored for certain fields, chosen by card type; the fields themselves keep
// their text. A card whose type is not in the table passes unchanged.
uint32_t stepTo10(DDCardRec& card)
{
    static const struct {
        uint32_t cardType;
        uint16_t fields[4];
    } kTypedFields[] = {
        {0, {0x8019, 0x8021}},
        {5, {0x801C, 0x801F, 0x8020}},
        {6, {0x801B, 0x8020, 0x8024}},
        {9, {0x8018, 0x8019}},
        {11, {0x801A}},
        {13, {0x801B}},
        {14, {0x801A}},
        {19, {0x801A}},
        {22, {0x801C}},
        {24, {0x801A, 0x8021, 0x8027, 0x8028}},
    };
    const uint32_t type = cardTypeOf(card);
    for (const auto& entry : kTypedFields) {
        if (entry.cardType != type)
            continue;
        // Entries with fewer than four ids are filled up with zeros, which are skipped here.
        for (uint16_t field : entry.fields)
            if (field)
                if (uint32_t code = card.DeleteField(ownTypeOf(field)))
                    return code;
    }
    return RESULT_OK;
}

uint32_t stepTo11(DDRecord& record)
{
    FindInvalidEncryptionDelimiters finder;
    if (uint32_t code = record.ListFields(finder))
        return code;
    for (uint16_t id : finder.found)
        if (uint32_t code = record.DeleteField(id))
            return code;
    return RESULT_OK;
}

uint32_t stepTo12(DDCardRec& card)
{
    if (uint32_t code = linkedAttachmentToText(card))
        return code;
    // Types 2 and 18 take their font size from the text in 0x8019, and without that text keep what
    // they have. For other types a stored font size is removed.
    const uint32_t type = cardTypeOf(card);
    if (type == 2 || type == 18) {
        wchar_t digits[32];
        if (card.GetCharField(0x8019, digits, 32)) {
            // The text 12 gives 12, and text that does not start with a number gives 0. Storing
            // keeps the low 16 bits, so 65537 would become 1.
            const long value = std::wcstol(digits, nullptr, 10);
            // A plain array does not wipe itself as WipedText does, so this happens before the
            // next return can leave the function.
            cpplib::secureWipe(digits, sizeof digits);
            if (uint32_t code = card.PutShortField(DDCardRec::FONT_SIZE, uint16_t(value)))
                return code;
            if (uint32_t code = card.DeleteField(0x8019))
                return code;
        }
    } else if (uint32_t code = card.DeleteField(DDCardRec::FONT_SIZE)) {
        return code;
    }
    return card.DeleteField(0x80AB);
}

} // namespace cardupgrade

} // namespace DBWallet
