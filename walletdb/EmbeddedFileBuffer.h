#pragma once
#include "base/ByteBuffer.h"

#include <cstdint>
#include <utility>

namespace DBWallet {

// An embedded-file record read from the wallet, and where its file data lies within it.
class EmbeddedFileBuffer {
public:
    EmbeddedFileBuffer() = default;
    EmbeddedFileBuffer(const EmbeddedFileBuffer&) = delete;
    EmbeddedFileBuffer& operator=(const EmbeddedFileBuffer&) = delete;

    // Takes the record; the payload is the `length` bytes from `offset`.
    void assign(ByteBuffer record, uint32_t offset, uint32_t length)
    {
        m_record = std::move(record);
        m_offset = offset;
        m_length = length;
    }
    void clear()
    {
        m_record.clear();
        m_offset = 0;
        m_length = 0;
    }

    const uint8_t* payload() const { return m_length ? m_record.data() + m_offset : nullptr; }
    [[nodiscard]] uint32_t length() const { return m_length; }
    const ByteBuffer& record() const { return m_record; }

private:
    ByteBuffer m_record;
    uint32_t m_offset = 0;
    uint32_t m_length = 0;
};

} // namespace DBWallet
