/*
 * Reads and writes block numbers in the header, directory entries and index blocks of a block
 * file, little-endian, in 16 or 32 bits. forFormat picks the width once, and callers then work
 * through the base class with 32-bit values. The accessors hold nothing but their constant limits,
 * so one object of each width serves every file.
 */
#include "walletdb/blockfile/BlockAccessor.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/LittleEndian.h"

namespace DBWallet {

using namespace BlockFileLayout;

const DBAccess::BlockAccessor& DBAccess::BlockAccessor::forFormat(uint32_t accessFormat)
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // stored.
    static const BlockAccessor16 narrow;
    static const BlockAccessor32 wide;
    if (accessFormat < ACCESS_FORMAT_WIDE)
        return narrow;
    return wide;
}

uint32_t DBAccess::BlockAccessor::getEntryBlockCount(const uint8_t* entry) const
{
    // The count is 16 bits wide in both formats; even the wide format keeps a section below 32768
    // data blocks.
    return getLE16(entry + ENTRY_BLOCK_COUNT);
}

void DBAccess::BlockAccessor::setEntryBlockCount(uint8_t* entry, uint32_t value) const
{
    // Higher bits are dropped: 65536 would be stored as 0, so the caller must keep to the section
    // limit.
    putLE16(entry + ENTRY_BLOCK_COUNT, uint16_t(value));
}

// The values follow the order of Limits and depend on each other: 8 bitmap pages of 4096 blocks
// cover the 32768 blocks, and 24 slots of 256 pointers reach the 6144 blocks of a section.
DBAccess::BlockAccessor16::BlockAccessor16() : BlockAccessor({192, 32768, 32768, 24, 8, 256, 6144, 1, 0x7FFF, 0x8000})
{}

uint32_t DBAccess::BlockAccessor16::getRoot(const uint8_t* header) const { return getLE16(header + HEADER_ROOT16); }
void DBAccess::BlockAccessor16::setRoot(uint8_t* header, uint32_t value) const
{
    putLE16(header + HEADER_ROOT16, uint16_t(value));
}
uint32_t DBAccess::BlockAccessor16::getBlockCount(const uint8_t* header) const
{
    return getLE16(header + HEADER_BLOCK_COUNT16);
}
void DBAccess::BlockAccessor16::setBlockCount(uint8_t* header, uint32_t value) const
{
    putLE16(header + HEADER_BLOCK_COUNT16, uint16_t(value));
}
uint32_t DBAccess::BlockAccessor16::getSlot(const uint8_t* entry, uint32_t i) const
{
    // The value is returned as stored, flag included: 0x8005 is block 5 marked as new. Slot 3 lies
    // 6 bytes after the first. The index isn't checked here.
    return getLE16(entry + ENTRY_SLOTS + 2 * i);
}
void DBAccess::BlockAccessor16::setSlot(uint8_t* entry, uint32_t i, uint32_t value) const
{
    putLE16(entry + ENTRY_SLOTS + 2 * i, uint16_t(value));
}
uint32_t DBAccess::BlockAccessor16::getIndexPointer(const uint8_t* block, uint32_t i) const
{
    return getLE16(block + 2 * i);
}
void DBAccess::BlockAccessor16::setIndexPointer(uint8_t* block, uint32_t i, uint32_t value) const
{
    putLE16(block + 2 * i, uint16_t(value));
}

// Twice the width halves slots and index pointers, so both keep their size in bytes (12 * 4 = 24 *
// 2). One index level would reach only 12 * 128 = 1536 blocks, hence the depth of 2.
DBAccess::BlockAccessor32::BlockAccessor32()
    : BlockAccessor({12288, 262144, 65536, 12, 64, 128, 32768, 2, 0x7FFFFFFF, 0x80000000})
{}

uint32_t DBAccess::BlockAccessor32::getRoot(const uint8_t* header) const { return getLE32(header + HEADER_ROOT32); }
void DBAccess::BlockAccessor32::setRoot(uint8_t* header, uint32_t value) const
{
    putLE32(header + HEADER_ROOT32, value);
}
uint32_t DBAccess::BlockAccessor32::getBlockCount(const uint8_t* header) const
{
    return getLE32(header + HEADER_BLOCK_COUNT32);
}
void DBAccess::BlockAccessor32::setBlockCount(uint8_t* header, uint32_t value) const
{
    putLE32(header + HEADER_BLOCK_COUNT32, value);
}
uint32_t DBAccess::BlockAccessor32::getSlot(const uint8_t* entry, uint32_t i) const
{
    // Slot 3 lies 12 bytes after the first.
    return getLE32(entry + ENTRY_SLOTS + 4 * i);
}
void DBAccess::BlockAccessor32::setSlot(uint8_t* entry, uint32_t i, uint32_t value) const
{
    putLE32(entry + ENTRY_SLOTS + 4 * i, value);
}
uint32_t DBAccess::BlockAccessor32::getIndexPointer(const uint8_t* block, uint32_t i) const
{
    return getLE32(block + 4 * i);
}
void DBAccess::BlockAccessor32::setIndexPointer(uint8_t* block, uint32_t i, uint32_t value) const
{
    putLE32(block + 4 * i, value);
}

} // namespace DBWallet
