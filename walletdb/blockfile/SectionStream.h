#pragma once
#include <cstdint>

namespace DBWallet {

class DBAccess;

// A section of the block file read and written as a run of bytes. Its directory entry keeps the
// unit size in the information word and the units used in the last block in the second
// information word, so the length is (blocks - 1) x 512 + units x unit size.
class SectionStream {
public:
    // The section type of streams made by create.
    static constexpr uint8_t SECTION_TYPE = 3;

    explicit SectionStream(DBAccess& file) : m_file(file) {}

    // Binds the stream to an existing section; 6003 when its entry is free.
    [[nodiscard]] uint32_t open(uint32_t section);
    // Makes a new section (unit size 1 byte) and binds the stream to it.
    [[nodiscard]] uint32_t create(uint32_t& section);
    // Reads at most count bytes from the position, stopping at the length.
    [[nodiscard]] uint32_t read(void* buffer, uint32_t count, uint32_t& done);
    // Writes count bytes from the position; the length grows when the end passes it.
    [[nodiscard]] uint32_t write(const void* data, uint32_t count);
    void close();

    int64_t length() const { return m_length; }
    int64_t position() const { return m_position; }
    void setPosition(int64_t position) { m_position = position < 0 ? 0 : position; }
    [[nodiscard]] uint32_t section() const { return m_section; }
    bool isBound() const { return m_bound; }

private:
    DBAccess& m_file;
    uint32_t m_section = 0;
    int64_t m_position = 0;
    int64_t m_length = 0;
    uint32_t m_unitSize = 1;
    bool m_bound = false;
};

} // namespace DBWallet
