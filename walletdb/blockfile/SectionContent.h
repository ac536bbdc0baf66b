#pragma once
#include "base/ByteBuffer.h"

#include <cstdint>

namespace DBWallet {

class DBAccess;

// The whole content of a byte section of the block file (unit size 1), as the category
// document and the embedded files keep it.

// Reads the section whole: 6003 when it does not exist, 12 when the buffer cannot be had. An
// empty section gives an empty buffer.
[[nodiscard]] uint32_t readSectionContent(DBAccess& file, uint32_t section, ByteBuffer& content);

// Makes the bytes the section's whole content: blocks whose bytes stay the same are not
// rewritten, blocks past the new end are cut off. 6003 when the section does not exist.
[[nodiscard]] uint32_t replaceSectionContent(DBAccess& file, uint32_t section, const uint8_t* bytes, uint32_t length);

} // namespace DBWallet
