#pragma once
#include <cstdint>

namespace DBWallet {

class DBAccess;

// Reads fixed-size records of a section of kind 2: the record size is the entry's information
// word, the records used in the last block its second information word, and each block holds
// 512 / size records.
class RecordArrayReader {
public:
    static constexpr uint8_t SECTION_TYPE = 2;

    explicit RecordArrayReader(DBAccess& file) : m_file(file) {}

    // 5002 when the section is not of kind 2 (or its record size cannot be one).
    [[nodiscard]] uint32_t bind(uint32_t section);
    [[nodiscard]] uint32_t count(uint32_t& records) const;
    // Records index to index + n - 1 into the buffer (n x record size bytes); 5003 when not
    // bound, 5004 when the range passes the count.
    [[nodiscard]] uint32_t read(uint32_t index, uint32_t n, void* buffer) const;
    [[nodiscard]] uint32_t recordSize() const { return m_recordSize; }

private:
    DBAccess& m_file;
    uint32_t m_section = 0;
    uint32_t m_recordSize = 0;
    bool m_bound = false;
};

} // namespace DBWallet
