#pragma once
#include "walletdb/blockfile/DBAccess.h"

#include <cstdint>

namespace DBWallet {

// The block-number width of a block file and every quantity that follows from it. Pointers
// carry the new-block flag in their top bit; the rest is the block number.
class DBAccess::BlockAccessor {
public:
    struct Limits {
        uint32_t sections;      // section numbers below this
        uint32_t blocks;        // block numbers below this
        uint32_t blocksInUse;   // blocks in use at commit below this
        uint32_t entrySlots;    // pointer slots of a directory entry
        uint32_t bitmapPages;   // free-space bitmap pages of 4096 blocks
        uint32_t indexPointers; // pointers in an index block
        uint32_t sectionBlocks; // data blocks of a section below this
        uint32_t greatestDepth; // of a section's index tree
        uint32_t numberMask;
        uint32_t newBlockFlag;
    };

    // The accessor of an access format: 16-bit block numbers below format 3, else 32-bit.
    static const BlockAccessor& forFormat(uint32_t accessFormat);

    explicit BlockAccessor(const Limits& limits) : limits(limits) {}
    virtual ~BlockAccessor() = default;

    const Limits limits;

    [[nodiscard]] virtual uint32_t getRoot(const uint8_t* header) const = 0;
    virtual void setRoot(uint8_t* header, uint32_t value) const = 0;
    [[nodiscard]] virtual uint32_t getBlockCount(const uint8_t* header) const = 0;
    virtual void setBlockCount(uint8_t* header, uint32_t value) const = 0;
    [[nodiscard]] uint32_t getEntryBlockCount(const uint8_t* entry) const;
    void setEntryBlockCount(uint8_t* entry, uint32_t value) const;
    [[nodiscard]] virtual uint32_t getSlot(const uint8_t* entry, uint32_t i) const = 0;
    virtual void setSlot(uint8_t* entry, uint32_t i, uint32_t value) const = 0;
    [[nodiscard]] virtual uint32_t getIndexPointer(const uint8_t* block, uint32_t i) const = 0;
    virtual void setIndexPointer(uint8_t* block, uint32_t i, uint32_t value) const = 0;
};

class DBAccess::BlockAccessor16 final : public DBAccess::BlockAccessor {
public:
    BlockAccessor16();
    [[nodiscard]] uint32_t getRoot(const uint8_t* header) const override;
    void setRoot(uint8_t* header, uint32_t value) const override;
    [[nodiscard]] uint32_t getBlockCount(const uint8_t* header) const override;
    void setBlockCount(uint8_t* header, uint32_t value) const override;
    [[nodiscard]] uint32_t getSlot(const uint8_t* entry, uint32_t i) const override;
    void setSlot(uint8_t* entry, uint32_t i, uint32_t value) const override;
    [[nodiscard]] uint32_t getIndexPointer(const uint8_t* block, uint32_t i) const override;
    void setIndexPointer(uint8_t* block, uint32_t i, uint32_t value) const override;
};

class DBAccess::BlockAccessor32 final : public DBAccess::BlockAccessor {
public:
    BlockAccessor32();
    [[nodiscard]] uint32_t getRoot(const uint8_t* header) const override;
    void setRoot(uint8_t* header, uint32_t value) const override;
    [[nodiscard]] uint32_t getBlockCount(const uint8_t* header) const override;
    void setBlockCount(uint8_t* header, uint32_t value) const override;
    [[nodiscard]] uint32_t getSlot(const uint8_t* entry, uint32_t i) const override;
    void setSlot(uint8_t* entry, uint32_t i, uint32_t value) const override;
    [[nodiscard]] uint32_t getIndexPointer(const uint8_t* block, uint32_t i) const override;
    void setIndexPointer(uint8_t* block, uint32_t i, uint32_t value) const override;
};

} // namespace DBWallet
