/*
 * Keeps a record as one array of 16-bit words: word 0 is the total length, itself included, and
 * the fields follow, each an id word and its payload. Look-ups walk the fields from word 1, with
 * fieldEnd giving the step. Edits set the new length through growRecord and shift the words behind
 * the change, and InsertField keeps the fields sorted by number, then type. A record either owns
 * its words or is attached to foreign ones, which it refuses to edit until MakeDynamic has copied
 * them. Positions are indexes, so they survive a reallocation that pointers would not.
 */
#include "walletdb/DDRecord.h"

#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

namespace DBWallet {

namespace {

// Given out for a record without words: a length word of 1 and no fields, so users of GetRecord
// need no null check.
const uint16_t kEmptyRecord[1] = {1};

// Fixed field lengths, id word included; 0 for types of no fixed length.
uint32_t fixedFieldLength(uint16_t type)
{
    switch (type) {
    case DDRecord::TYPE_SHORT:
    case DDRecord::TYPE_DELIMITER: return 2;
    case DDRecord::TYPE_LONG: return 3;
    case DDRecord::TYPE_INT64: return 5;
    default: return 0;
    }
}

bool isKnownType(uint16_t type)
{
    return fixedFieldLength(type) != 0 || type == DDRecord::TYPE_TEXT || type == DDRecord::TYPE_BINARY;
}

// Folds A-Z only, so every machine sorts alike.
char32_t foldCase(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c; }

// Next code point of a UTF-16 text of `units` units, joining surrogate pairs; an unpaired
// surrogate stands for itself.
char32_t nextCodePoint(const uint16_t* text, uint32_t units, uint32_t& i)
{
    char32_t c = text[i++];
    // Joining the pair makes texts compare by code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600, which sorts above 0xE000, while the bare unit 0xD83D would sort below it.
    if (c >= 0xD800 && c <= 0xDBFF && i < units && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

// Stops at the limit as well as at a zero, because the last text of a record may have no
// terminator.
uint32_t unitsBefore(const uint16_t* text, uint32_t limit)
{
    uint32_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

int sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Wide text to UTF-16 with its terminator.
std::u16string toUtf16(const wchar_t* text)
{
    if (!text)
        return std::u16string();
    return wideToU16String(text);
}

bool isBlank(wchar_t c) { return c == L' '; }

// The words of a text field: its UTF-16 units and a closing 0; the caller wipes them.
uint32_t textPayload(const char16_t* text, std::vector<uint16_t>& payload)
{
    const size_t units = text ? utf16Length(text) : 0;
    // The closing zero takes a word too. A null text gives a payload of just that zero.
    if (units + 1 >= DDRecord::MAX_WORDS)
        return DDR_INVALID_FIELD_LENGTH;
    payload.assign(units + 1, 0);
    if (units)
        std::memcpy(payload.data(), text, units * sizeof(uint16_t));
    return RESULT_OK;
}

// A decimal number, cut to the buffer and always terminated.
void formatNumber(int32_t value, wchar_t* buffer, size_t size)
{
    if (size == 0)
        return;
    // Room for the longest case, -2147483648, which takes 11 characters and a terminator.
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", int(value));
    // Digits are cut from the right: 12345 in a buffer of 4 becomes 123.
    const size_t length = std::min(std::wcslen(text), size - 1);
    std::wmemcpy(buffer, text, length);
    buffer[length] = 0;
}

} // namespace

uint32_t FindPosnLister::ListField(uint16_t id, const uint16_t* payload)
{
    const uint16_t number = DDRecord::fieldNumber(id);
    const uint16_t wanted = DDRecord::fieldNumber(m_id);
    // Relies on the sorted order: the first field not below the wanted id is either that very
    // field or the one a new field has to go before.
    if (number < wanted || (number == wanted && DDRecord::fieldType(id) < DDRecord::fieldType(m_id)))
        return RESULT_OK;
    m_found = true;
    // The payload starts one word behind the id, hence the minus one: a payload at word 4 gives
    // position 3.
    m_position = uint32_t(payload - m_record) - 1;
    m_foundId = id;
    return DDR_ENUMERATION_STOPPED;
}

DDRecord::DDRecord() = default;

DDRecord::~DDRecord() { freeWords(); }

void DDRecord::freeWords()
{
    // The wipe covers the whole capacity, not just the length, since DupRecord with a shorter
    // source leaves older words behind the new end. Attached words belong to someone else and are
    // only let go.
    if (m_dynamic && m_words) {
        // Records carry decrypted fields.
        cpplib::secureWipe(m_words, size_t(m_capacity) * sizeof(uint16_t));
        delete[] m_words;
    }
    m_words = nullptr;
    m_capacity = 0;
}

void DDRecord::ClearRecord()
{
    // Has to run before the flag changes: with m_dynamic already true, attached words would be
    // wiped and deleted as if they were owned.
    freeWords();
    m_dynamic = true;
}

void DDRecord::AttachRecord(const uint16_t* words)
{
    // Frees owned words first, so the given words must not be this record's own. Only the pointer
    // is kept, so they have to outlive the attachment.
    ClearRecord();
    m_words = const_cast<uint16_t*>(words); // never written while attached
    m_dynamic = false;
}

uint32_t DDRecord::MakeDynamic()
{
    if (m_dynamic)
        return RESULT_OK;
    const uint16_t* foreign = m_words;
    const uint32_t length = foreign ? foreign[0] : 0;
    // From here on the record is owned and empty, and it stays that way if the copy cannot be
    // allocated. The foreign words are neither freed nor changed.
    m_words = nullptr;
    m_dynamic = true;
    // A length of 0 or 1 means no fields; null words express that, and storage comes with the
    // first insertion.
    if (length < 2)
        return RESULT_OK;
    uint16_t* copy = new (std::nothrow) uint16_t[length];
    if (!copy)
        return DDR_CAN_NOT_ALLOCATE_MEMORY;
    std::memcpy(copy, foreign, length * sizeof(uint16_t));
    m_words = copy;
    m_capacity = length;
    return RESULT_OK;
}

uint32_t DDRecord::GetLength() const { return m_words ? m_words[0] : 1; }

const uint16_t* DDRecord::GetRecord() const { return m_words ? m_words : kEmptyRecord; }

void DDRecord::CopyRecordTo(uint16_t* destination) const
{
    std::memcpy(destination, GetRecord(), size_t(GetLength()) * sizeof(uint16_t));
}

// Makes room for exactly the words asked for and leaves the record's length to the caller. The old
// content is copied before freeWords wipes it, and a failed allocation leaves the record as it
// was.
uint32_t DDRecord::ensureCapacity(uint32_t words)
{
    if (words <= m_capacity)
        return RESULT_OK;
    uint16_t* grown = new (std::nothrow) uint16_t[words];
    if (!grown)
        return DDR_CAN_NOT_ALLOCATE_MEMORY;
    std::memset(grown, 0, words * sizeof(uint16_t));
    if (m_words)
        std::memcpy(grown, m_words, size_t(m_words[0]) * sizeof(uint16_t));
    freeWords();
    m_words = grown;
    m_capacity = words;
    return RESULT_OK;
}

uint32_t DDRecord::DupRecord(const uint16_t* source)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    // A source with a length word of 0 is taken as an empty record, whose length is 1.
    const uint32_t length = std::max<uint32_t>(source[0], 1);
    if (length > MAX_WORDS)
        return DDR_INVALID_FIELD_LENGTH;
    if (const uint32_t code = ensureCapacity(length))
        return code;
    if (source[0] == 0)
        m_words[0] = 1;
    else
        std::memmove(m_words, source, length * sizeof(uint16_t));
    return RESULT_OK;
}

// Changes the record only at its end: a caller that grows it shifts the tail afterwards, one that
// shrinks it has to shift the tail down before. Growing can move the words to a new block, so
// pointers into the old one must not be used after it.
uint32_t DDRecord::growRecord(int32_t n)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    if (!m_words) {
        // Without words the length counts as 1, so n = 2 makes a record of 3 words, and there is
        // nothing to shrink.
        if (n > int32_t(MAX_WORDS) - 1 || n < 0)
            return DDR_INVALID_FIELD_LENGTH;
        if (const uint32_t code = ensureCapacity(uint32_t(n) + 1))
            return code;
        m_words[0] = uint16_t(n + 1);
        return RESULT_OK;
    }
    const int64_t length = int64_t(m_words[0]) + n;
    if (length < 1 || length > MAX_WORDS)
        return DDR_INVALID_FIELD_LENGTH;
    const uint32_t old = m_words[0];
    if (n > 0) {
        if (const uint32_t code = ensureCapacity(uint32_t(length)))
            return code;
        std::fill(m_words + old, m_words + length, uint16_t(0));
    } else {
        // The words given up keep no old field data.
        std::fill(m_words + length, m_words + old, uint16_t(0));
    }
    m_words[0] = uint16_t(length);
    return RESULT_OK;
}

// Gives the index just behind the field whose id word is at position, or 0 if the field does not
// fit the record. Fields start at word 1, so 0 cannot be a real end. The position has to be below
// the length.
uint32_t DDRecord::fieldEnd(uint32_t position) const
{
    const uint32_t length = GetLength();
    const uint16_t id = m_words[position];
    const uint16_t type = fieldType(id);
    uint64_t end;
    if (const uint32_t fixed = fixedFieldLength(type)) {
        end = uint64_t(position) + fixed;
        // A delimiter with this flag takes in all that follows it, so a walk ends there and does
        // not read the words behind it as fields.
        if (type == TYPE_DELIMITER && end <= length && (m_words[position + 1] & DELIMITER_OPAQUE))
            end = length;
    } else if (type == TYPE_TEXT) {
        // The 2 stands for the id word and the terminator: a text of two units at position 1 has
        // its units at 2 and 3, its zero at 4 and ends at 5. The cap lets the last text end with
        // the record instead of a zero.
        const uint32_t units = textUnits(position + 1);
        end = std::min<uint64_t>(uint64_t(position) + units + 2, length);
    } else if (type == TYPE_BINARY) {
        if (position + 1 >= length || m_words[position + 1] == 0)
            return 0;
        // The length word counts itself but not the id: a block of length 3 at position 1 ends at
        // 1 + 1 + 3 = 5.
        end = uint64_t(position) + 1 + m_words[position + 1];
    } else {
        // The size of an unknown type cannot be told, so it takes the rest of the record.
        return length;
    }
    return end <= length ? uint32_t(end) : 0;
}

uint32_t DDRecord::wordsAvailable(uint32_t position) const
{
    const uint32_t length = GetLength();
    return position < length ? length - position : 0;
}

uint32_t DDRecord::textUnits(uint32_t position) const
{
    // Both the start and the count are held inside the record, so a position past the end gives 0
    // units.
    return unitsBefore(m_words + std::min(position, GetLength()), wordsAvailable(position));
}

uint32_t DDRecord::nextRecordField(uint32_t position) const
{
    const uint32_t length = GetLength();
    if (position >= length)
        return length;
    const uint32_t end = fieldEnd(position);
    // A field that does not fit is taken to reach the end of the record.
    return end == 0 ? length : end;
}

// The lister gets pointers into the words, and the length is read only once, so it must not change
// the record during the walk. A nonzero code from it is returned unchanged. A field that does not
// fit ends the walk with an error, after the fields before it have been listed.
uint32_t DDRecord::ListFields(DDRecFldLister& lister) const
{
    if (!m_words)
        return RESULT_OK;
    const uint32_t length = GetLength();
    uint32_t position = 1;
    while (position < length) {
        const uint16_t id = m_words[position];
        if (id == 0)
            break;
        const uint32_t end = fieldEnd(position);
        if (end == 0)
            return DDR_INVALID_FIELD_LENGTH;
        if (const uint32_t code = lister.ListField(id, m_words + position + 1))
            return code;
        // The lister has seen this field, but nothing behind it can be located, so the walk ends
        // without an error.
        if (!isKnownType(fieldType(id)))
            break;
        position = end;
    }
    return RESULT_OK;
}

// The walk of ListFields without a lister: every card look-up and table walk asks this.
uint32_t DDRecord::FindField(uint16_t id) const
{
    if (!m_words)
        return 0;
    const uint32_t length = GetLength();
    for (uint32_t position = 1; position < length;) {
        const uint16_t here = m_words[position];
        if (here == 0)
            return 0;
        const uint32_t end = fieldEnd(position);
        // A field that does not fit looks like a missing one here, while ListFields reports it as
        // an error.
        if (end == 0)
            return 0;
        // The answer is the index of the payload, not of the id word, so a hit is at least 2 and 0
        // is free to mean not found. Among duplicates the first one wins.
        if (here == id)
            return position + 1;
        if (!isKnownType(fieldType(here)))
            return 0;
        position = end;
    }
    return 0;
}

// The pointer leads into the record's own storage, so it holds only until the next edit, which may
// shift or reallocate the words.
const uint16_t* DDRecord::GetFieldPtr(uint16_t id) const
{
    const uint32_t position = FindField(id);
    return position ? m_words + position : nullptr;
}

const uint16_t* DDRecord::GetBinaryFieldPtr(uint16_t id) const { return GetFieldPtr(id); }

bool DDRecord::GetShortField(uint16_t id, uint16_t& value) const
{
    const uint32_t position = FindField(id);
    value = position ? m_words[position] : 0;
    return position != 0;
}

// Gives 0 for a missing field and for a stored zero alike; GetShortField tells the two apart.
uint16_t DDRecord::ShortFieldValue(uint16_t id) const
{
    uint16_t value;
    GetShortField(id, value);
    return value;
}

bool DDRecord::GetLongField(uint16_t id, uint32_t& value) const
{
    const uint32_t position = FindField(id);
    // The low word comes first: the words 2 and 1 make 0x00010002. Reading the second word is
    // within bounds because FindField only reports fields that fit.
    value = position ? uint32_t(m_words[position]) | (uint32_t(m_words[position + 1]) << 16) : 0;
    return position != 0;
}

uint32_t DDRecord::LongFieldValue(uint16_t id) const
{
    uint32_t value;
    GetLongField(id, value);
    return value;
}

uint64_t DDRecord::LongLongFieldValue(uint16_t id) const
{
    const uint32_t position = FindField(id);
    if (!position)
        return 0;
    uint64_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 16) | m_words[position + i];
    return value;
}

bool DDRecord::GetCharField(uint16_t id, wchar_t* buffer, size_t size) const
{
    // There is no room even for a terminator, so the buffer is left alone and only the presence of
    // the field is told.
    if (size == 0)
        return FindField(id) != 0;
    const uint32_t position = FindField(id);
    buffer[0] = 0;
    if (position) {
        const int capacity = int(std::min<size_t>(size, INT_MAX));
        int count = 0;
        convertUtf16ToWide(reinterpret_cast<const char16_t*>(m_words + position), int(textUnits(position)), buffer,
                           capacity, &count);
    }
    // Guarantees a terminator even if the conversion filled the whole buffer.
    buffer[size - 1] = 0;
    return position != 0;
}

bool DDRecord::ShortFieldEquals(uint16_t id, uint16_t value) const
{
    uint16_t stored;
    return GetShortField(id, stored) && stored == value;
}

bool DDRecord::Char16FieldEquals(uint16_t id, const char16_t* text) const
{
    const uint32_t position = FindField(id);
    // A missing field equals a null text and nothing else; an empty text equals a stored empty
    // one.
    if (!position || !text)
        return !position && !text;
    const uint32_t units = textUnits(position);
    // A shorter text ends the loop at its own zero, which differs from the nonzero stored unit, so
    // it is not read past its end.
    for (uint32_t i = 0; i < units; ++i)
        if (text[i] != m_words[position + i])
            return false;
    return text[units] == 0;
}

uint32_t DDRecord::locateInsertPosition(uint16_t id, uint32_t& position, bool& exists) const
{
    FindPosnLister finder(GetRecord(), id);
    const uint32_t code = ListFields(finder);
    if (code != RESULT_OK && code != DDR_ENUMERATION_STOPPED)
        return code;
    // Without a hit the new field goes to the end, which is index 1 for a record without words.
    position = finder.found() ? finder.position() : GetLength();
    exists = finder.found() && finder.foundId() == id;
    return RESULT_OK;
}

bool DDRecord::FindInsertPosition(uint16_t id, uint32_t& position) const
{
    bool exists = false;
    // A record that cannot be walked gives its end as the position and counts as not having the
    // field.
    if (locateInsertPosition(id, position, exists) != RESULT_OK)
        position = GetLength();
    return exists;
}

// Adds a field without replacing an equal id, so callers look the id up first. n counts the
// payload words without the id word. The payload must not point into this record, because growing
// may free the old block before it is copied.
uint32_t DDRecord::InsertField(uint16_t id, uint32_t n, const uint16_t* payload)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    if (n >= MAX_WORDS)
        return DDR_INVALID_FIELD_LENGTH;
    uint32_t position;
    bool exists;
    if (const uint32_t code = locateInsertPosition(id, position, exists))
        return code;
    const uint32_t oldLength = GetLength();
    if (const uint32_t code = growRecord(int32_t(n) + 1))
        return code;
    // With a record of 5 words, position 1 and n = 2, the record grows to 8, words 1 to 4 move to
    // 4 to 7, the id goes to 1 and the payload to 2 and 3.
    std::memmove(m_words + position + n + 1, m_words + position, (oldLength - position) * sizeof(uint16_t));
    m_words[position] = id;
    if (n)
        std::memcpy(m_words + position + 1, payload, n * sizeof(uint16_t));
    return RESULT_OK;
}

uint32_t DDRecord::putFixedField(uint16_t id, const uint16_t* payload, uint32_t n)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    // An existing field is overwritten in place, so n has to be the fixed payload length of the
    // id's type. A zero value is stored like any other.
    if (const uint32_t position = FindField(id)) {
        std::memcpy(m_words + position, payload, n * sizeof(uint16_t));
        return RESULT_OK;
    }
    return InsertField(id, n, payload);
}

uint32_t DDRecord::PutShortField(uint16_t id, uint16_t value) { return putFixedField(id, &value, 1); }

uint32_t DDRecord::SetShortField(uint16_t id, uint16_t value)
{
    // Here zero means absent, unlike in PutShortField, which stores it.
    return value == 0 ? DeleteField(id) : PutShortField(id, value);
}

uint32_t DDRecord::SetShortFieldMasked(uint16_t id, uint16_t value, uint16_t mask)
{
    // Bits outside the mask keep their stored value, and a missing field reads as 0. With 5
    // stored, value 2 and mask 3 give 2 | 4 = 6. If no bit is left, the field is deleted.
    return SetShortField(id, uint16_t((value & mask) | (ShortFieldValue(id) & ~mask)));
}

uint32_t DDRecord::SetShortFieldBits(uint16_t id, uint16_t bits, bool set)
{
    return SetShortFieldMasked(id, set ? bits : 0, bits);
}

uint32_t DDRecord::SetLongField(uint16_t id, uint32_t value)
{
    const uint16_t payload[2] = {uint16_t(value), uint16_t(value >> 16)};
    return putFixedField(id, payload, 2);
}

uint32_t DDRecord::SetLongLongField(uint16_t id, uint64_t value)
{
    const uint16_t payload[4] = {uint16_t(value), uint16_t(value >> 16), uint16_t(value >> 32), uint16_t(value >> 48)};
    return putFixedField(id, payload, 4);
}

// Swaps a payload of oldLength words for one of newLength. Growing comes before the tail is
// shifted, to have room for it, and shrinking after, since growRecord zeroes the words it drops.
// The new payload must not point into this record.
uint32_t DDRecord::replacePayload(uint32_t position, uint32_t oldLength, const uint16_t* payload, uint32_t newLength)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    const uint32_t recordLength = GetLength();
    if (newLength > oldLength) {
        if (const uint32_t code = growRecord(int32_t(newLength - oldLength)))
            return code;
    }
    // Uses the length from before any growth. In a record of 10 with position 2, an old length of
    // 3 and a new one of 5, the tail is 5 words, moved from 5 to 7, and the record ends at 12.
    const uint32_t tail = recordLength - (position + oldLength);
    std::memmove(m_words + position + newLength, m_words + position + oldLength, tail * sizeof(uint16_t));
    if (newLength < oldLength) {
        if (const uint32_t code = growRecord(-int32_t(oldLength - newLength)))
            return code;
    }
    std::memcpy(m_words + position, payload, newLength * sizeof(uint16_t));
    return RESULT_OK;
}

uint32_t DDRecord::ReplaceChar16FieldAt(uint32_t position, const char16_t* text)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    const uint32_t available = wordsAvailable(position);
    const uint32_t units = textUnits(position);
    // The terminator belongs to the old payload unless the text ran to the end of the record
    // without one.
    const uint32_t oldLength = std::min(units + 1, available);
    std::vector<uint16_t> payload;
    if (const uint32_t code = textPayload(text, payload))
        return code;
    const uint32_t code = replacePayload(position, oldLength, payload.data(), uint32_t(payload.size()));
    // The payload is a plain copy of the field's text, so it is wiped on failure too.
    cpplib::secureWipe(payload.data(), payload.size() * sizeof(uint16_t));
    return code;
}

uint32_t DDRecord::ReplaceCharFieldAt(uint32_t position, const wchar_t* text)
{
    std::u16string utf16 = toUtf16(text);
    const uint32_t code = ReplaceChar16FieldAt(position, utf16.c_str());
    cpplib::secureWipe(utf16.data(), utf16.size() * sizeof(char16_t));
    return code;
}

uint32_t DDRecord::ReplaceBinaryFieldAt(uint32_t position, const uint16_t* block)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    const uint32_t available = wordsAvailable(position);
    // Both blocks start with a length that counts itself, so 0 is invalid. The stored length must
    // also stay within the record, or the tail computed in replacePayload would wrap around.
    if (block[0] == 0 || available == 0 || m_words[position] == 0 || m_words[position] > available)
        return DDR_INVALID_FIELD_LENGTH;
    return replacePayload(position, m_words[position], block, block[0]);
}

uint32_t DDRecord::SetChar16Field(uint16_t id, const char16_t* text)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    // An empty text is stored as a lone zero and keeps the field; SetFieldFromText is the one that
    // deletes on empty input.
    if (const uint32_t position = FindField(id))
        return ReplaceChar16FieldAt(position, text);
    std::vector<uint16_t> payload;
    if (const uint32_t code = textPayload(text, payload))
        return code;
    const uint32_t code = InsertField(id, uint32_t(payload.size()), payload.data());
    cpplib::secureWipe(payload.data(), payload.size() * sizeof(uint16_t));
    return code;
}

uint32_t DDRecord::SetCharField(uint16_t id, const wchar_t* text)
{
    std::u16string utf16 = toUtf16(text);
    const uint32_t code = SetChar16Field(id, utf16.c_str());
    cpplib::secureWipe(utf16.data(), utf16.size() * sizeof(char16_t));
    return code;
}

uint32_t DDRecord::SetBinaryField(uint16_t id, const uint16_t* block)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    if (block[0] == 0)
        return DDR_INVALID_FIELD_LENGTH;
    if (const uint32_t position = FindField(id))
        return ReplaceBinaryFieldAt(position, block);
    // The length word is part of the payload, so block[0] words are copied from the start of the
    // block.
    return InsertField(id, block[0], block);
}

uint32_t DDRecord::DeleteField(uint16_t id)
{
    if (!m_dynamic)
        return DDR_NON_DYNAMIC;
    const uint32_t position = FindField(id);
    // Deleting a field that is not there counts as success, so callers need no look-up of their
    // own.
    if (!position)
        return RESULT_OK;
    const uint32_t start = position - 1;
    // For an opaque delimiter or an unknown type the end is that of the record, so all that
    // follows goes with it. A short field at word 3 of a record of 9 ends at 5: words 5 to 8 move
    // to 3, and the length becomes 7.
    const uint32_t end = nextRecordField(start);
    const uint32_t length = GetLength();
    std::memmove(m_words + start, m_words + end, (length - end) * sizeof(uint16_t));
    return growRecord(-int32_t(end - start));
}

uint32_t DDRecord::EnsureEndMarker()
{
    if (FindField(END_MARKER))
        return RESULT_OK;
    // A binary block of just its length word. An attached record passes only if it already has the
    // marker, as InsertField refuses it.
    const uint16_t emptyBinary = 1;
    return InsertField(END_MARKER, 1, &emptyBinary);
}

uint32_t DDRecord::GetFieldAsText(uint16_t id, wchar_t* buffer, size_t size) const
{
    const uint32_t position = FindField(id);
    if (!position) {
        if (size)
            buffer[0] = 0;
        return DDR_FIELD_NOT_FOUND;
    }
    switch (fieldType(id)) {
    // Shown as a signed number: a stored 0xFFFF reads -1.
    case TYPE_SHORT: formatNumber(int16_t(m_words[position]), buffer, size); return RESULT_OK;
    case TYPE_LONG: formatNumber(int32_t(LongFieldValue(id)), buffer, size); return RESULT_OK;
    case TYPE_TEXT: GetCharField(id, buffer, size); return RESULT_OK;
    case TYPE_INT64:
    case TYPE_BINARY: return DDR_INVALID_FIELD_TYPE;
    default: return RESULT_OK;
    }
}

uint32_t DDRecord::SetFieldFromText(uint16_t id, const wchar_t* text)
{
    const wchar_t* rest = text ? text : L"";
    // Leading blanks are dropped for every field but 0x8000, which keeps its text as typed.
    if (id != 0x8000)
        while (isBlank(*rest))
            ++rest;
    // Empty input removes the field, and so does input of blanks alone, except for 0x8000. The
    // text "0" in a numeric field is stored as a real zero.
    if (*rest == 0)
        return DeleteField(id);
    const uint16_t type = fieldType(id);
    if (type == TYPE_SHORT || type == TYPE_LONG) {
        wchar_t* end = nullptr;
        const long value = std::wcstol(rest, &end, 10);
        // No digits were read. Blanks after the number are allowed, other characters are not: "42
        // " gives 42, "42x" is refused and the old value stays.
        if (end == rest)
            return DDR_INVALID_VALUE;
        while (isBlank(*end))
            ++end;
        if (*end != 0)
            return DDR_INVALID_VALUE;
        return type == TYPE_SHORT ? PutShortField(id, uint16_t(value)) : SetLongField(id, uint32_t(value));
    }
    if (type == TYPE_TEXT)
        return SetCharField(id, rest);
    if (type == TYPE_INT64 || type == TYPE_BINARY)
        return DDR_INVALID_FIELD_TYPE;
    return RESULT_OK;
}

int DDRecord::compareBounded(uint16_t id, const uint16_t* a, uint32_t aWords, const uint16_t* b, uint32_t bWords)
{
    // A missing value sorts behind a present one, and two missing ones are equal.
    if (!a || !b)
        return !a && !b ? 0 : (!a ? 1 : -1);
    switch (fieldType(id)) {
    case TYPE_SHORT:
    case TYPE_DELIMITER: return sign(int64_t(int16_t(a[0])) - int16_t(b[0]));
    case TYPE_LONG: {
        // The words are joined as unsigned and then read as signed, so negative numbers sort
        // first.
        const int32_t x = int32_t(uint32_t(a[0]) | (uint32_t(a[1]) << 16));
        const int32_t y = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 16));
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TYPE_INT64: {
        uint64_t x = 0, y = 0;
        for (int i = 3; i >= 0; --i) {
            x = (x << 16) | a[i];
            y = (y << 16) | b[i];
        }
        return int64_t(x) < int64_t(y) ? -1 : (int64_t(x) > int64_t(y) ? 1 : 0);
    }
    case TYPE_TEXT: {
        const uint32_t aUnits = unitsBefore(a, aWords);
        const uint32_t bUnits = unitsBefore(b, bWords);
        // Empty texts sort behind filled ones, just as missing fields do.
        if (aUnits == 0)
            return bUnits ? 1 : 0;
        if (bUnits == 0)
            return -1;
        uint32_t i = 0, j = 0;
        while (i < aUnits && j < bUnits) {
            const char32_t x = foldCase(nextCodePoint(a, aUnits, i));
            const char32_t y = foldCase(nextCodePoint(b, bUnits, j));
            if (x != y)
                return x < y ? -1 : 1;
        }
        return 0;
    }
    case TYPE_BINARY: {
        // Keeps memcmp inside b: it reads a[0] words, and past this test b has at least as many.
        if (b[0] < a[0])
            return -1;
        const int c = std::memcmp(a, b, size_t(a[0]) * sizeof(uint16_t));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: return 0;
    }
}

int DDRecord::CompareFieldValues(uint16_t id, const uint16_t* a, const uint16_t* b)
{
    // No bound is known for bare pointers, so texts passed here need their closing zero.
    return compareBounded(id, a, UINT32_MAX, b, UINT32_MAX);
}

int DDRecord::CompareField(uint16_t id, const DDRecord& other) const
{
    const uint32_t mine = FindField(id);
    const uint32_t theirs = other.FindField(id);
    // The bounds stop a text without a terminator at the end of its own record. For a missing
    // field the bound means nothing, since the null pointer is tested first.
    return compareBounded(id, mine ? m_words + mine : nullptr, wordsAvailable(mine),
                          theirs ? other.m_words + theirs : nullptr, other.wordsAvailable(theirs));
}

} // namespace DBWallet
