#pragma once
#include "walletdb/DDRecFldLister.h"

#include <cstddef>
#include <cstdint>

namespace DBWallet {

// A stored record: an array of 16-bit words. Word 0 is the length in words (itself included);
// then fields, each an id word (type in bits 12-15, number in bits 0-11) and its payload, in
// ascending order of number and then type. A record either owns its words or is attached to
// words it only reads; every change needs owned words.
class DDRecord {
public:
    // Value types, the top four bits of a field id.
    static constexpr uint16_t TYPE_SHORT = 0x0;
    static constexpr uint16_t TYPE_DELIMITER = 0x1;
    static constexpr uint16_t TYPE_LONG = 0x4;
    static constexpr uint16_t TYPE_TEXT = 0x8;
    static constexpr uint16_t TYPE_INT64 = 0xA;
    static constexpr uint16_t TYPE_BINARY = 0xC;

    // A delimiter with this flag hides everything after it (encrypted data) from the walk.
    static constexpr uint16_t DELIMITER_OPAQUE = 0x0004;
    static constexpr uint16_t END_MARKER = 0xCFFF;
    static constexpr uint32_t MAX_WORDS = 32766;

    static uint16_t fieldType(uint16_t id) { return uint16_t(id >> 12); }
    static uint16_t fieldNumber(uint16_t id) { return uint16_t(id & 0x0FFF); }

    DDRecord();
    DDRecord(const DDRecord&) = delete;
    DDRecord& operator=(const DDRecord&) = delete;
    virtual ~DDRecord();

    // Frees owned words; the record becomes empty and owning.
    virtual void ClearRecord();
    // The field in text form: 1005 when absent (buffer emptied), 1006 for 64-bit and binary.
    [[nodiscard]] virtual uint32_t GetFieldAsText(uint16_t id, wchar_t* buffer, size_t size) const;
    // Parses text into the field; an empty or blank text deletes it.
    [[nodiscard]] virtual uint32_t SetFieldFromText(uint16_t id, const wchar_t* text);
    // This record's field against the same field of another record: -1, 0 or 1.
    virtual int CompareField(uint16_t id, const DDRecord& other) const;
    // Inserts a field of n payload words at its place in the order; does not look for an
    // existing field with the same id.
    [[nodiscard]] virtual uint32_t InsertField(uint16_t id, uint32_t n, const uint16_t* payload);

    void AttachRecord(const uint16_t* words);
    [[nodiscard]] uint32_t MakeDynamic();
    bool isDynamic() const { return m_dynamic; }
    [[nodiscard]] uint32_t GetLength() const;
    const uint16_t* GetRecord() const;
    void CopyRecordTo(uint16_t* destination) const;
    [[nodiscard]] uint32_t DupRecord(const uint16_t* source);
    [[nodiscard]] uint32_t growRecord(int32_t n);

    [[nodiscard]] uint32_t FindField(uint16_t id) const;
    const uint16_t* GetFieldPtr(uint16_t id) const;
    // Null as well when the stored length word is 0 or runs past the end of the record.
    const uint16_t* GetBinaryFieldPtr(uint16_t id) const;
    bool GetShortField(uint16_t id, uint16_t& value) const;
    uint16_t ShortFieldValue(uint16_t id) const;
    bool GetLongField(uint16_t id, uint32_t& value) const;
    [[nodiscard]] uint32_t LongFieldValue(uint16_t id) const;
    uint64_t LongLongFieldValue(uint16_t id) const;
    bool GetCharField(uint16_t id, wchar_t* buffer, size_t size) const;
    bool ShortFieldEquals(uint16_t id, uint16_t value) const;
    bool Char16FieldEquals(uint16_t id, const char16_t* text) const;

    [[nodiscard]] uint32_t PutShortField(uint16_t id, uint16_t value);
    [[nodiscard]] uint32_t SetShortField(uint16_t id, uint16_t value);
    [[nodiscard]] uint32_t SetShortFieldMasked(uint16_t id, uint16_t value, uint16_t mask);
    [[nodiscard]] uint32_t SetShortFieldBits(uint16_t id, uint16_t bits, bool set);
    [[nodiscard]] uint32_t SetLongField(uint16_t id, uint32_t value);
    [[nodiscard]] uint32_t SetLongLongField(uint16_t id, uint64_t value);
    [[nodiscard]] uint32_t SetCharField(uint16_t id, const wchar_t* text);
    [[nodiscard]] uint32_t SetChar16Field(uint16_t id, const char16_t* text);
    // block = length word n (at least 1) followed by n - 1 data words.
    [[nodiscard]] uint32_t SetBinaryField(uint16_t id, const uint16_t* block);
    [[nodiscard]] uint32_t DeleteField(uint16_t id);
    [[nodiscard]] uint32_t EnsureEndMarker();

    // Replace the payload of an existing field whose payload starts at word `position`.
    [[nodiscard]] uint32_t ReplaceCharFieldAt(uint32_t position, const wchar_t* text);
    [[nodiscard]] uint32_t ReplaceChar16FieldAt(uint32_t position, const char16_t* text);
    [[nodiscard]] uint32_t ReplaceBinaryFieldAt(uint32_t position, const uint16_t* block);

    // Position of the field after the one at `position`; the record's length at the end, at a
    // type of unknown length or at an opaque delimiter.
    [[nodiscard]] uint32_t nextRecordField(uint32_t position) const;
    // Calls the lister for each field until it answers non-zero, which is returned. 1003 when
    // a field runs past the end of the record or a binary field has length word 0.
    [[nodiscard]] uint32_t ListFields(DDRecFldLister& lister) const;
    // Position of the id word before which a field with this id belongs; whether a field with
    // exactly this id stands there.
    bool FindInsertPosition(uint16_t id, uint32_t& position) const;

    // Compares two payloads of the field type of `id`: -1, 0 or 1 (an absent value sorts last).
    // The payloads must be whole fields; CompareField checks them against their records.
    static int CompareFieldValues(uint16_t id, const uint16_t* a, const uint16_t* b);

private:
    // One past the last word of the field at `position`, or 0 when the field is malformed.
    [[nodiscard]] uint32_t fieldEnd(uint32_t position) const;
    // FindInsertPosition that also reports a malformed record (1003).
    [[nodiscard]] uint32_t locateInsertPosition(uint16_t id, uint32_t& position, bool& exists) const;
    // Words of the payload at `position` that lie inside the record.
    [[nodiscard]] uint32_t wordsAvailable(uint32_t position) const;
    [[nodiscard]] uint32_t textUnits(uint32_t position) const;
    [[nodiscard]] uint32_t replacePayload(uint32_t position, uint32_t oldLength, const uint16_t* payload,
                                          uint32_t newLength);
    [[nodiscard]] uint32_t putFixedField(uint16_t id, const uint16_t* payload, uint32_t n);
    [[nodiscard]] uint32_t ensureCapacity(uint32_t words);
    void freeWords();
    static int compareBounded(uint16_t id, const uint16_t* a, uint32_t aWords, const uint16_t* b, uint32_t bWords);

    uint16_t* m_words = nullptr;
    uint32_t m_capacity = 0; // words allocated, when owned
    bool m_dynamic = true;
};

} // namespace DBWallet
