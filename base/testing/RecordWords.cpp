/*
 * Builds a record as 16-bit words. Each field method appends to m_body and returns the object for
 * chaining, while words() puts the length in front of a copy, so more fields can be added
 * afterwards.
 */
#include "base/testing/RecordWords.h"

namespace walletfixture {

RecordWords& RecordWords::shortField(uint16_t id, uint16_t value)
{
    m_body.insert(m_body.end(), {id, value});
    return *this;
}

RecordWords& RecordWords::delimiter(uint16_t id, uint16_t flags) { return shortField(id, flags); }

RecordWords& RecordWords::longField(uint16_t id, uint32_t value)
{
    // Low word first: 0x12345678 is stored as 0x5678, 0x1234.
    m_body.insert(m_body.end(), {id, uint16_t(value), uint16_t(value >> 16)});
    return *this;
}

RecordWords& RecordWords::text(uint16_t id, std::u16string_view text)
{
    m_body.push_back(id);
    m_body.insert(m_body.end(), text.begin(), text.end());
    m_body.push_back(0);
    return *this;
}

RecordWords& RecordWords::int64Field(uint16_t id, uint64_t value)
{
    m_body.push_back(id);
    for (int i = 0; i < 4; ++i)
        m_body.push_back(uint16_t(value >> (16 * i)));
    return *this;
}

RecordWords& RecordWords::binary(uint16_t id, const std::vector<uint16_t>& data)
{
    m_body.push_back(id);
    // The length word counts itself: three data words give 4, an empty field gives 1.
    m_body.push_back(uint16_t(data.size() + 1));
    m_body.insert(m_body.end(), data.begin(), data.end());
    return *this;
}

RecordWords& RecordWords::binaryBytes(uint16_t id, const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> data((bytes.size() + 1) / 2, 0);
    // Even positions fill the low byte, odd ones the high byte: 01 02 03 becomes 0x0201, 0x0003.
    for (size_t i = 0; i < bytes.size(); ++i)
        data[i / 2] = uint16_t(data[i / 2] | bytes[i] << (8 * (i % 2)));
    return binary(id, data);
}

RecordWords& RecordWords::endMarker() { return binary(0xCFFF, {}); }

RecordWords& RecordWords::raw(const std::vector<uint16_t>& words)
{
    m_body.insert(m_body.end(), words.begin(), words.end());
    return *this;
}

std::vector<uint16_t> RecordWords::words() const
{
    // The record length includes its own word, so a lone short field gives 3.
    std::vector<uint16_t> record{uint16_t(m_body.size() + 1)};
    record.insert(record.end(), m_body.begin(), m_body.end());
    return record;
}

} // namespace walletfixture
