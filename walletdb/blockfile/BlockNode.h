#pragma once
#include "walletdb/blockfile/BlockFileLayout.h"

#include <cstdint>

namespace DBWallet {

// One cached block of a section: data block `index` (level 0) or index block of a level above.
// Callers get nodes pinned and release them; the buffer may be read while pinned and changed
// after `DBAccess::writeBlock` has made the block writable.
struct BlockNode {
    uint32_t section = 0;
    uint32_t index = 0;
    uint32_t level = 0;
    bool valid = false;
    bool changed = false;
    uint32_t number = 0; // block number with the new-block flag; 0 when the block is not present
    uint32_t pins = 0;
    uint8_t data[BlockFileLayout::BLOCK_SIZE] = {};

    BlockNode* newer = nullptr;
    BlockNode* older = nullptr;
};

} // namespace DBWallet
