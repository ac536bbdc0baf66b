#pragma once
#include "base/CRefCount.h"
#include "base/FileSystem.h"
#include "sync/cloudwallet/SbffTag.h"

#include <cstdint>
#include <string>

namespace Sync {

// Reads the tagged sections of a cloud wallet file. Results are 0, a format code (9001-9003) or
// a negated stream error; after a failure the reader is abandoned.
class sbffReader : public cpplib::CRefCount {
public:
    explicit sbffReader(cpplib::TCRefPtr<cpplib::FileStream> stream);

    // Opens the next section. A truncated file is 9002 like any other bad header.
    int32_t readHeader(SbffTag& tag, uint32_t& type, uint32_t& size);
    // Closes the open section, reading past its payload and padding.
    int32_t skip();

    // Typed reads of min(capacity, bytes left); the section closes once its payload is read.
    int32_t readBytes(uint8_t* buffer, uint32_t capacity);
    int32_t readTextBytes(uint8_t* buffer, uint32_t capacity);
    // A shorter payload gives a zero-extended value.
    int32_t readU32(uint32_t& value);
    int32_t readU64(uint64_t& value);
    // The rest of a text payload; an empty one leaves `text` unchanged, and conversion stops at
    // the first byte that is not UTF-8.
    int32_t readText(std::wstring& text);

    bool sectionOpen() const { return m_type != kSbffNone; }

private:
    int32_t readPayload(uint32_t type, uint8_t* buffer, uint32_t capacity);
    int32_t discard(uint32_t count);

    cpplib::TCRefPtr<cpplib::FileStream> m_stream;
    uint32_t m_type = kSbffNone;
    uint32_t m_left = 0;
    uint32_t m_padding = 0;
};

} // namespace Sync
