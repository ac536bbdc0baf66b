/*
 * Reads a file of tagged sections front to back, one open section at a time. readHeader opens a
 * section and records its type, the payload bytes left and the padding; the typed reads go through
 * readPayload, which counts down and closes the section through skip once the payload is used up.
 * The stream position and those three fields must move together, which is why an error leaves the
 * reader unusable.
 */
#include "sync/cloudwallet/SbffReader.h"

#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/SbffStreamIo.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace Sync {

namespace {
constexpr uint32_t kSkipPiece = 1024;
}

sbffReader::sbffReader(cpplib::TCRefPtr<cpplib::FileStream> stream) : m_stream(std::move(stream)) {}

int32_t sbffReader::readHeader(SbffTag& tag, uint32_t& type, uint32_t& size)
{
    // A section with payload left must be read or skipped first. An open section of size 0, such
    // as a group mark, has no bytes or padding to pass, so the next header may follow at once.
    if (m_type != kSbffNone && m_left > 0)
        return kSbffBadHeader;
    uint8_t header[8];
    if (const int32_t rc = readExactly(*m_stream, header, sizeof header, kSbffBadHeader))
        return rc;
    const uint32_t word =
        uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
    // Limits the type in the top byte to 1 through 6. For example, the bytes 20 04 00 01 make
    // 0x01000420: type 1, size 1056.
    if (word < 0x01000000u || word > 0x06FFFFFFu)
        return kSbffBadHeader;
    std::copy(header, header + 4, tag.begin());
    m_type = word >> 24;
    m_left = word & kSbffMaxSize;
    // Payloads are padded to a multiple of 4: size 5 has 3 bytes of padding, size 8 has none.
    m_padding = (4 - m_left % 4) % 4;
    type = m_type;
    size = m_left;
    return 0;
}

int32_t sbffReader::skip()
{
    if (m_type == kSbffNone)
        return kSbffNoSectionOpen;
    if (const int32_t rc = discard(m_left + m_padding))
        return rc;
    m_type = kSbffNone;
    m_left = m_padding = 0;
    return 0;
}

// Reads the bytes instead of seeking past them, so a file that ends inside them is noticed.
int32_t sbffReader::discard(uint32_t count)
{
    uint8_t piece[kSkipPiece];
    while (count > 0) {
        const uint32_t n = std::min(count, kSkipPiece);
        if (const int32_t rc = readExactly(*m_stream, piece, n, kSbffBadHeader))
            return rc;
        count -= n;
    }
    return 0;
}

// A capacity below what is left keeps the section open for another call. The count read is not
// reported, so the caller has to work it out from the size readHeader gave.
int32_t sbffReader::readPayload(uint32_t type, uint8_t* buffer, uint32_t capacity)
{
    if (m_type != type)
        return kSbffWrongType;
    const uint32_t n = std::min(capacity, m_left);
    if (const int32_t rc = readExactly(*m_stream, buffer, n, kSbffBadHeader))
        return rc;
    m_left -= n;
    return m_left == 0 ? skip() : 0;
}

int32_t sbffReader::readBytes(uint8_t* buffer, uint32_t capacity) { return readPayload(kSbffBytes, buffer, capacity); }

int32_t sbffReader::readTextBytes(uint8_t* buffer, uint32_t capacity)
{
    return readPayload(kSbffText, buffer, capacity);
}

// Little-endian: a payload of 34 12 gives 0x1234. One longer than 4 bytes stays open, and needs
// skip before the next header.
int32_t sbffReader::readU32(uint32_t& value)
{
    uint8_t bytes[4] = {};
    value = 0;
    if (const int32_t rc = readPayload(kSbffU32, bytes, sizeof bytes))
        return rc;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[i];
    return 0;
}

int32_t sbffReader::readU64(uint64_t& value)
{
    uint8_t bytes[8] = {};
    value = 0;
    if (const int32_t rc = readPayload(kSbffU64, bytes, sizeof bytes))
        return rc;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return 0;
}

int32_t sbffReader::readText(std::wstring& text)
{
    if (m_type != kSbffText)
        return kSbffWrongType;
    // Kept because readPayload counts m_left down to 0.
    const uint32_t size = m_left;
    std::vector<char> bytes(size);
    if (const int32_t rc = readPayload(kSbffText, reinterpret_cast<uint8_t*>(bytes.data()), size))
        return rc;
    if (size == 0)
        return 0;
    // UTF-8 never decodes to more characters than it has bytes, so this fits the whole text and a
    // terminator.
    std::vector<wchar_t> wide(size_t(size) + 1, L'\0');
    int count = 0;
    utf8ToWide(bytes.data(), int(size), wide.data(), int(size) + 1, &count);
    // Stops at the first zero, so a zero byte in the payload ends the text.
    text.assign(wide.data(), std::wcslen(wide.data()));
    cpplib::secureWipe(bytes.data(), bytes.size());
    cpplib::secureWipe(wide.data(), wide.size() * sizeof(wchar_t));
    return 0;
}

} // namespace Sync
