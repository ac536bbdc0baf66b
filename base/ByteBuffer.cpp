/*
 * Owns a heap array that is wiped before it is freed. The constructors build on the sizing one,
 * copy assignment makes a full copy and then moves it in, and both move assignment and the
 * destructor release through clear(). Throughout, the pointer is null exactly when the size is 0.
 */
#include "base/ByteBuffer.h"

#include "base/SecureWipe.h"

#include <cstring>
#include <new>
#include <utility>

ByteBuffer::ByteBuffer(uint32_t size)
{
    if (size == 0)
        return;
    // The trailing () zeroes the array. The size is set only after success, so a failed allocation
    // leaves an empty buffer.
    m_bytes = new (std::nothrow) uint8_t[size]();
    if (m_bytes)
        m_size = size;
}

ByteBuffer::ByteBuffer(const uint8_t* bytes, uint32_t size) : ByteBuffer(size)
{
    // A null source with a size leaves the zero bytes in place.
    if (m_bytes && bytes)
        std::memcpy(m_bytes, bytes, m_size);
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.m_bytes, other.m_size) {}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_size(std::exchange(other.m_size, 0)), m_bytes(std::exchange(other.m_bytes, nullptr))
{}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this != &other)
        assign(*this, other);
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        clear();
        m_size = std::exchange(other.m_size, 0);
        m_bytes = std::exchange(other.m_bytes, nullptr);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { clear(); }

void ByteBuffer::assign(ByteBuffer& destination, const ByteBuffer& source)
{
    ByteBuffer copy(source);
    destination = std::move(copy);
}

void ByteBuffer::clear()
{
    // The wipe needs both the pointer and the size, so it comes before either is reset.
    cpplib::secureWipe(m_bytes, m_size);
    delete[] m_bytes;
    m_bytes = nullptr;
    m_size = 0;
}

bool ByteBuffer::operator==(const ByteBuffer& other) const
{
    // Two empty buffers are equal without handing null pointers to memcmp.
    return m_size == other.m_size && (m_size == 0 || std::memcmp(m_bytes, other.m_bytes, m_size) == 0);
}
