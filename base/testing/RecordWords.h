#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace walletfixture {

// The words of one stored record, written field by field from the record layout without the
// engine's record class: word 0 is the length, then each field's id word and payload in the
// order the fields are added (so a test can also build records out of order or with a field
// twice).
class RecordWords {
public:
    RecordWords& shortField(uint16_t id, uint16_t value);
    RecordWords& delimiter(uint16_t id, uint16_t flags);
    RecordWords& longField(uint16_t id, uint32_t value);
    // UTF-16 units and a 0 unit.
    RecordWords& text(uint16_t id, std::u16string_view text);
    RecordWords& int64Field(uint16_t id, uint64_t value);
    // The length word (data words + 1) and the data words.
    RecordWords& binary(uint16_t id, const std::vector<uint16_t>& data);
    // Bytes as binary data words, little-endian pairs; an odd count gets a 0 byte.
    RecordWords& binaryBytes(uint16_t id, const std::vector<uint8_t>& bytes);
    // The empty binary field 0xCFFF.
    RecordWords& endMarker();
    // Words taken as they are (for example cipher text after an encrypted delimiter).
    RecordWords& raw(const std::vector<uint16_t>& words);

    std::vector<uint16_t> words() const;
    operator std::vector<uint16_t>() const { return words(); }

private:
    std::vector<uint16_t> m_body;
};

} // namespace walletfixture
