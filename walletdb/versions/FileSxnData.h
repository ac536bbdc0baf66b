#pragma once
#include "base/ByteBuffer.h"

#include <cstdint>

namespace DBWallet {

class SettingsRecord;

// The embedded-file table of a wallet: each embedded picture or attachment is the whole content
// of a file section of its own, beginning with a 20-byte head (plain length, MD5 of the plain
// data) by which equal files are found and shared.
class FileSxnData {
public:
    virtual ~FileSxnData() = default;

    // The section's head.
    [[nodiscard]] virtual uint32_t readHeader(uint32_t section, uint32_t& length, uint8_t digest[16]) = 0;
    // The whole section; an empty section gives an empty buffer.
    [[nodiscard]] virtual uint32_t readFile(uint32_t section, ByteBuffer& data) = 0;
    // A new section holding the bytes; its number is set only on success.
    [[nodiscard]] virtual uint32_t storeFile(const uint8_t* bytes, uint32_t length, uint32_t& section) = 0;
    // Whether the section may hold an embedded file (false when the settings cannot be read).
    virtual bool isEmbeddedFileSection(uint32_t section) = 0;
    // 9 when the section is not one that holds embedded files.
    [[nodiscard]] virtual uint32_t deleteFileSection(uint32_t section) = 0;
    // Deletes every embedded-file section that no card refers to.
    [[nodiscard]] virtual uint32_t RemoveUnusedFileSections(bool& anyRemoved) = 0;
    // The first section whose head has this length and digest; 61 when none (section 0xFFFF).
    [[nodiscard]] virtual uint32_t findFileSection(uint32_t length, const uint8_t digest[16], uint32_t& section) = 0;
    // 2 or more and none of the sections the settings record names.
    virtual bool isEmbeddedFileSection(uint32_t section, const SettingsRecord& settings) = 0;
};

} // namespace DBWallet
