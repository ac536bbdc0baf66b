#pragma once
#include <cstddef>
#include <cstdint>

// An owned block of bytes with a 32-bit size. Keys, salts, verifiers and bodies travel in it,
// so the bytes are wiped before the storage is freed.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // A buffer of `size` zero bytes; empty (size 0, no array) when the allocation fails.
    explicit ByteBuffer(uint32_t size);
    ByteBuffer(const uint8_t* bytes, uint32_t size);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    // Copies the source's bytes into fresh storage, then frees the destination's old storage.
    static void assign(ByteBuffer& destination, const ByteBuffer& source);

    uint8_t* data() { return m_bytes; }
    const uint8_t* data() const { return m_bytes; }
    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear();

    bool operator==(const ByteBuffer& other) const;

private:
    uint32_t m_size = 0;
    uint8_t* m_bytes = nullptr;
};
