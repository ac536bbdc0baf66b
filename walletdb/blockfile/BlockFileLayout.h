#pragma once
#include "walletdb/blockfile/LittleEndian.h"

#include <cstdint>

// Byte layout of the block file: the header block, directory entries and bitmap pages.
namespace DBWallet::BlockFileLayout {

constexpr uint32_t BLOCK_SIZE = 512;

// Header block (block 0).
constexpr char SIGNATURE[] = "*Velmo Software*";
constexpr uint32_t SIGNATURE_LENGTH = 16;
constexpr uint32_t HEADER_BANNER = 16;
constexpr uint32_t BANNER_LENGTH = 112;
constexpr uint32_t HEADER_MARKERS = 128;
constexpr uint16_t MARKER_FIRST = 0xFFFF;
constexpr uint16_t MARKER_SECOND = 0xDAEC;
constexpr uint32_t HEADER_CHECKSUM = 132;
constexpr uint32_t HEADER_BLOCK_SIZE = 134;
constexpr uint32_t HEADER_ACCESS_FORMAT = 136;
// From this access format on, block numbers are 32 bits wide (16 before).
constexpr uint32_t ACCESS_FORMAT_WIDE = 3;
constexpr uint32_t HEADER_IDENTIFIER = 140;
constexpr uint32_t IDENTIFIER_UNITS = 8;
constexpr uint32_t HEADER_ROOT16 = 156;
constexpr uint32_t HEADER_BLOCK_COUNT16 = 158;
constexpr uint32_t HEADER_COMMIT_COUNTER = 160;
constexpr uint32_t HEADER_CREATION_ONE = 164;
constexpr uint32_t HEADER_CREATION_ZERO = 168;
constexpr uint32_t HEADER_ROOT32 = 172;
constexpr uint32_t HEADER_BLOCK_COUNT32 = 176;
constexpr uint32_t HEADER_APP_AREA = 256;
constexpr uint32_t APP_AREA_SIZE = 256;

// Directory entries, 8 to a block; section 0 is the directory, section 1 the bitmap.
constexpr uint32_t ENTRY_SIZE = 64;
constexpr uint32_t ENTRIES_PER_BLOCK = BLOCK_SIZE / ENTRY_SIZE;
constexpr uint32_t ENTRY_BLOCK_COUNT = 0;
constexpr uint32_t ENTRY_DEPTH = 2;
constexpr uint32_t ENTRY_GROWN = 3;
constexpr uint32_t ENTRY_TYPE = 4;
constexpr uint32_t ENTRY_FLAGS = 5;
constexpr uint32_t ENTRY_INFO = 6;
constexpr uint32_t ENTRY_INFO2 = 8;
constexpr uint32_t ENTRY_CHANGE_COUNTER = 10;
constexpr uint32_t ENTRY_SLOTS = 16;
// Bit 15 of the change counter: the section changed in the running transaction.
constexpr uint16_t CHANGED_IN_TRANSACTION = 0x8000;

constexpr uint32_t SECTION_DIRECTORY = 0;
constexpr uint32_t SECTION_BITMAP = 1;
constexpr uint8_t TYPE_FREE = 0;
constexpr uint8_t TYPE_BITMAP = 1;
constexpr uint8_t TYPE_DIRECTORY = 2;

constexpr uint32_t BLOCKS_PER_BITMAP_PAGE = BLOCK_SIZE * 8;
constexpr uint32_t BITMAP_WORDS = BLOCK_SIZE / 4;

// Sum of the 256 little-endian words of a header block, modulo 65536.
inline uint16_t headerWordSum(const uint8_t* header)
{
    uint16_t sum = 0;
    for (uint32_t i = 0; i < BLOCK_SIZE; i += 2)
        sum = uint16_t(sum + getLE16(header + i));
    return sum;
}

// Sets the checksum word so that the header's words sum to 0.
inline void sealHeader(uint8_t* header)
{
    putLE16(header + HEADER_CHECKSUM, 0);
    putLE16(header + HEADER_CHECKSUM, uint16_t(0 - headerWordSum(header)));
}

} // namespace DBWallet::BlockFileLayout
