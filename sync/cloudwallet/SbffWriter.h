#pragma once
#include "base/CRefCount.h"
#include "base/FileSystem.h"
#include "sync/cloudwallet/SbffTag.h"

#include <cstdint>
#include <string>

namespace Sync {

constexpr uint32_t kSbffHeaderSize = 8;

// Lays out a section's tag and type-and-size word in `out`, kSbffHeaderSize bytes.
void sbffSectionHeader(const SbffTag& tag, uint32_t type, uint32_t size, uint8_t* out);

// Writes the tagged sections of a cloud wallet file. Results are 0, a format code (9004-9006) or
// a negated stream error; after a failure the writer is abandoned.
class sbffWriter : public cpplib::CRefCount {
public:
    explicit sbffWriter(cpplib::TCRefPtr<cpplib::FileStream> stream);

    // Writes the tag and the type-and-size word. A size beyond 24 bits is 9005 and writes
    // nothing: masking it would declare another size than the payload that follows.
    int32_t beginSection(const SbffTag& tag, uint32_t type, uint32_t size);
    // Zero-fills what the declared size still holds, pads and closes.
    int32_t finishSection();

    int32_t writeBytes(const uint8_t* data, uint32_t n);
    int32_t writeTextBytes(const uint8_t* data, uint32_t n);
    int32_t writeU32(uint32_t value);
    int32_t writeU64(uint64_t value);

    int32_t putBytes(const SbffTag& tag, const uint8_t* data, uint32_t n);
    // Whole sections the caller laid out (headers from sbffSectionHeader, payloads padded), in one
    // write: thousands of small sections cost one system call each otherwise.
    int32_t writeSections(const uint8_t* sections, size_t n);
    int32_t putU32(const SbffTag& tag, uint32_t value);
    int32_t putU64(const SbffTag& tag, uint64_t value);
    // 9006 when the text holds a value that is not a character.
    int32_t putText(const SbffTag& tag, const std::wstring& text);
    int32_t beginGroup(const SbffTag& tag);
    int32_t endGroup(const SbffTag& tag);

private:
    int32_t writePayload(uint32_t type, const uint8_t* data, uint32_t n);
    int32_t writeZeros(uint32_t count);

    cpplib::TCRefPtr<cpplib::FileStream> m_stream;
    uint32_t m_type = kSbffNone;
    uint32_t m_left = 0;
    uint32_t m_padding = 0;
};

} // namespace Sync
