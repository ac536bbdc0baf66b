/*
 * Writes a file of tagged sections front to back, one open section at a time. beginSection writes
 * the header and records how much payload was promised; the typed writes go through writePayload,
 * which counts that down, and finishSection fills the rest and the padding with zeros. The put
 * methods do a whole section in one call. Two paths bypass that state, small byte sections in
 * putBytes and ready-made ones in writeSections, and both require that no section is open.
 */
#include "sync/cloudwallet/SbffWriter.h"

#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/SbffStreamIo.h"

#include <algorithm>
#include <vector>

namespace Sync {

namespace {
constexpr uint32_t kZeroPiece = 1024;
// Byte sections up to this size go out in one write: a payload is thousands of such blocks.
constexpr uint32_t kOneWriteSection = 2048;
} // namespace

// The size must already fit in 24 bits, or it would spill into the type. The word is stored low
// byte first: type 1 with size 1056 is 0x01000420, written as 20 04 00 01.
void sbffSectionHeader(const SbffTag& tag, uint32_t type, uint32_t size, uint8_t* out)
{
    const uint32_t word = type << 24 | size;
    const uint8_t bytes[kSbffHeaderSize] = {uint8_t(tag[0]),     uint8_t(tag[1]),    uint8_t(tag[2]),
                                            uint8_t(tag[3]),     uint8_t(word),      uint8_t(word >> 8),
                                            uint8_t(word >> 16), uint8_t(word >> 24)};
    std::copy(bytes, bytes + kSbffHeaderSize, out);
}

sbffWriter::sbffWriter(cpplib::TCRefPtr<cpplib::FileStream> stream) : m_stream(std::move(stream)) {}

int32_t sbffWriter::beginSection(const SbffTag& tag, uint32_t type, uint32_t size)
{
    // Sections do not nest; even one of size 0 stays open until finishSection.
    if (m_type != kSbffNone)
        return kSbffBadWrite;
    if (size > kSbffMaxSize)
        return kSbffTooLong;
    uint8_t header[kSbffHeaderSize];
    sbffSectionHeader(tag, type, size, header);
    if (const int32_t rc = writeExactly(*m_stream, header, sizeof header))
        return rc;
    // Set only once the header is written, so a refused or failed call leaves no section open.
    m_type = type;
    m_left = size;
    m_padding = (4 - size % 4) % 4;
    return 0;
}

int32_t sbffWriter::finishSection()
{
    if (m_type == kSbffNone)
        return kSbffBadWrite;
    // With 10 bytes declared and 4 written, this adds 6 zeros for the payload and 2 for padding,
    // so the file keeps the size the header promised.
    if (const int32_t rc = writeZeros(m_left + m_padding))
        return rc;
    m_type = kSbffNone;
    m_left = m_padding = 0;
    return 0;
}

int32_t sbffWriter::writeZeros(uint32_t count)
{
    static const uint8_t zeros[kZeroPiece] = {};
    while (count > 0) {
        const uint32_t n = std::min(count, kZeroPiece);
        if (const int32_t rc = writeExactly(*m_stream, zeros, n))
            return rc;
        count -= n;
    }
    return 0;
}

// Refuses a write of another type or past the declared size before any byte goes out. It never
// closes the section; that is left to the callers.
int32_t sbffWriter::writePayload(uint32_t type, const uint8_t* data, uint32_t n)
{
    if (m_type == kSbffNone || m_type != type)
        return kSbffBadWrite;
    if (n > m_left)
        return kSbffTooLong;
    if (n > 0)
        if (const int32_t rc = writeExactly(*m_stream, data, n))
            return rc;
    m_left -= n;
    return 0;
}

// May be called several times for one section; the call that reaches the declared size closes it.
// A call with 0 bytes closes a section declared empty.
int32_t sbffWriter::writeBytes(const uint8_t* data, uint32_t n)
{
    if (const int32_t rc = writePayload(kSbffBytes, data, n))
        return rc;
    return m_left == 0 ? finishSection() : 0;
}

int32_t sbffWriter::writeTextBytes(const uint8_t* data, uint32_t n)
{
    if (const int32_t rc = writePayload(kSbffText, data, n))
        return rc;
    return m_left == 0 ? finishSection() : 0;
}

// Takes a section of at least 4 bytes. It always closes, so any further declared bytes become
// zeros, which a little-endian value can carry without changing.
int32_t sbffWriter::writeU32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    if (const int32_t rc = writePayload(kSbffU32, bytes, sizeof bytes))
        return rc;
    return finishSection();
}

int32_t sbffWriter::writeU64(uint64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    if (const int32_t rc = writePayload(kSbffU64, bytes, sizeof bytes))
        return rc;
    return finishSection();
}

int32_t sbffWriter::putBytes(const SbffTag& tag, const uint8_t* data, uint32_t n)
{
    // An open section or an empty payload falls through to beginSection, which reports the first
    // and handles the second.
    if (m_type == kSbffNone && n > 0 && n <= kOneWriteSection) {
        // Sized for the longest payload and the most padding, 3 bytes. The zero fill supplies the
        // padding: 5 bytes of data go out as 8 + 5 + 3 = 16.
        uint8_t section[kSbffHeaderSize + kOneWriteSection + 3] = {};
        sbffSectionHeader(tag, kSbffBytes, n, section);
        std::copy(data, data + n, section + kSbffHeaderSize);
        const uint32_t padding = (4 - n % 4) % 4;
        const int32_t rc = writeExactly(*m_stream, section, kSbffHeaderSize + n + padding);
        // The bytes may be a secret of the caller's.
        cpplib::secureWipe(section, sizeof section);
        return rc;
    }
    if (const int32_t rc = beginSection(tag, kSbffBytes, n))
        return rc;
    return writeBytes(data, n);
}

// Sends the bytes as they are, without checking the headers in them. The tracked state stays the
// same, since whole sections leave nothing open.
int32_t sbffWriter::writeSections(const uint8_t* sections, size_t n)
{
    if (m_type != kSbffNone)
        return kSbffBadWrite;
    return n > 0 ? writeExactly(*m_stream, sections, n) : 0;
}

int32_t sbffWriter::putU32(const SbffTag& tag, uint32_t value)
{
    if (const int32_t rc = beginSection(tag, kSbffU32, 4))
        return rc;
    return writeU32(value);
}

int32_t sbffWriter::putU64(const SbffTag& tag, uint64_t value)
{
    if (const int32_t rc = beginSection(tag, kSbffU64, 8))
        return rc;
    return writeU64(value);
}

int32_t sbffWriter::putText(const SbffTag& tag, const std::wstring& text)
{
    int count = 0;
    // The first pass only measures, because the header needs the size in bytes before any payload.
    // It also catches bad text while nothing has been written yet.
    if (!wideToUtf8(text.data(), int(text.size()), nullptr, 0, &count))
        return kSbffBadText;
    if (const int32_t rc = beginSection(tag, kSbffText, uint32_t(count)))
        return rc;
    // The extra byte keeps the buffer from being empty when the text is.
    std::vector<char> bytes(size_t(count) + 1);
    wideToUtf8(text.data(), int(text.size()), bytes.data(), count + 1, &count);
    const int32_t rc = writeTextBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(count));
    cpplib::secureWipe(bytes.data(), bytes.size());
    if (rc == 0 && m_type != kSbffNone)
        return finishSection(); // an empty text has nothing to write, so close it here
    return rc;
}

// A group is just two marks, each an 8-byte header with no payload. Nothing here counts them or
// compares tags, so the caller has to pair each beginGroup with its endGroup.
int32_t sbffWriter::beginGroup(const SbffTag& tag)
{
    if (const int32_t rc = beginSection(tag, kSbffGroupBegin, 0))
        return rc;
    return finishSection();
}

int32_t sbffWriter::endGroup(const SbffTag& tag)
{
    if (const int32_t rc = beginSection(tag, kSbffGroupEnd, 0))
        return rc;
    return finishSection();
}

} // namespace Sync
