/*
 * Finds, caches and changes the blocks of sections. A block is known by section, index and level,
 * where level 0 is data and higher levels are index blocks; its place in the file comes from the
 * pointer one level up, then the directory entry, and at last the root number in the working
 * header. Changes take the same path: writeBlock gives a block a new number and setPointer records
 * it in the parent, which is thereby moved too. Pointers carry a flag for blocks made in the
 * running transaction, and those are changed in place. writeChangedBlocks finally brings the
 * changed buffers to the file.
 */
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/RawBlockIO.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace DBWallet {

using namespace BlockFileLayout;

uint32_t DBAccess::getBlock(uint32_t section, uint32_t index, BlockNode*& node)
{
    return getDataBlock(section, index, node, true);
}

// DBA_INVALID_BLOCK also reports a directory entry with an impossible depth, so the code is
// translated only for an index that is itself beyond both limits.
uint32_t DBAccess::getDataBlock(uint32_t section, uint32_t index, BlockNode*& node, bool read)
{
    const uint32_t code = getBlockAt(section, index, 0, node, read);
    // Past the last block a section may hold and past its end: a writer growing it is out of room.
    if (code == DBA_INVALID_BLOCK && m_stream && index >= m_accessor->limits.sectionBlocks) {
        uint32_t count = 0;
        if (readEntryBlockCount(section, count) == RESULT_OK && index >= count)
            return DBA_NO_MORE_SPACE;
    }
    return code;
}

uint32_t DBAccess::readSectionBlocks(uint32_t section, uint32_t first, uint32_t count, uint8_t* out)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (const uint32_t code = checkSection(section))
        return code;
    // Added in 64 bits, since a large first plus count could wrap around in 32 bits and pass the
    // check.
    if (uint64_t(first) + count > m_accessor->limits.sectionBlocks)
        return DBA_INVALID_BLOCK;
    // The run of blocks still to read: its first block in `out` and in the file, and its length.
    uint32_t runStart = 0, runNumber = 0, runLength = 0;
    const auto readRun = [&] {
        const uint32_t code =
            runLength ? readRawBlocks(*m_stream, runNumber, runLength, out + size_t(runStart) * BLOCK_SIZE) : RESULT_OK;
        runLength = 0;
        return code;
    };
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* target = out + size_t(i) * BLOCK_SIZE;
        // The cache comes first because it may hold changes the file does not have yet. The hit is
        // not pinned, so it is copied before findPointer can take nodes from the cache.
        if (const BlockNode* hit = m_cache.find(section, first + i, 0)) {
            std::memcpy(target, hit->data, BLOCK_SIZE);
            continue;
        }
        uint32_t number = 0;
        if (const uint32_t code = findPointer(section, first + i, 0, number))
            return code;
        number &= mask();
        if (number == 0) {
            std::memset(target, 0, BLOCK_SIZE);
            continue;
        }
        // A run must be adjacent both in the file and in the output. Blocks at 20, 21, 30 and 31
        // take two reads of two; a cached or absent block in between also ends the run, because
        // its place in the output is already filled.
        if (runLength && i == runStart + runLength && number == runNumber + runLength) {
            ++runLength;
            continue;
        }
        if (const uint32_t code = readRun())
            return code;
        runStart = i;
        runNumber = number;
        runLength = 1;
    }
    // The last run is still pending here; with none pending this reads nothing.
    return readRun();
}

void DBAccess::releaseBlock(BlockNode* node)
{
    if (node && node->pins > 0)
        --node->pins;
}

// Gives up the extra pin getBlockAt took for m_root; the next read of the directory's first block
// can then set it again.
void DBAccess::releaseRoot()
{
    releaseBlock(m_root);
    m_root = nullptr;
}

uint32_t DBAccess::checkSection(uint32_t section) const
{
    return section < m_accessor->limits.sections ? RESULT_OK : DBA_SECTION_NUMBER;
}

// The node handed out has no key yet: the caller fills it in and publishes it, or gives it back
// through dropNode.
uint32_t DBAccess::takeNode(BlockNode*& node)
{
    node = m_cache.reuse();
    if (node)
        return RESULT_OK;
    node = m_cache.add();
    return node ? RESULT_OK : DBA_NOT_ENOUGH_MEMORY;
}

void DBAccess::dropNode(BlockNode* node)
{
    node->pins = 0;
    m_cache.invalidate(node);
}

// Works by recursion: a miss asks findPointer for the number, which calls back here for the
// directory block and the index block above. On success the node carries one more pin, which the
// caller must release; on failure it is null.
uint32_t DBAccess::getBlockAt(uint32_t section, uint32_t index, uint32_t level, BlockNode*& node, bool read)
{
    node = nullptr;
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (const uint32_t code = checkSection(section))
        return code;
    if (level == 0 && index >= m_accessor->limits.sectionBlocks)
        return DBA_INVALID_BLOCK;
    if (BlockNode* hit = m_cache.find(section, index, level)) {
        ++hit->pins;
        node = hit;
        return RESULT_OK;
    }
    BlockNode* fresh = nullptr;
    if (const uint32_t code = takeNode(fresh))
        return code;
    fresh->section = section;
    fresh->index = index;
    fresh->level = level;
    fresh->number = 0;
    // Pinned before the lookup, which takes further nodes from the same cache while this one is
    // still being filled.
    fresh->pins = 1;
    const bool isRoot = section == SECTION_DIRECTORY && index == 0 && level == 0;
    uint32_t number = 0;
    uint32_t code = RESULT_OK;
    // The directory's first block holds the directory's own entry, so looking it up like other
    // blocks would need the block itself; its number comes from the header instead.
    if (isRoot)
        number = m_accessor->getRoot(m_working);
    else
        code = findPointer(section, index, level, number);
    if (!code) {
        if ((number & mask()) == 0 || !read)
            std::memset(fresh->data, 0, BLOCK_SIZE);
        else
            code = readRaw(number & mask(), fresh->data);
    }
    if (code) {
        dropNode(fresh);
        return code;
    }
    // The number keeps its flag, so a block written out and read again within one transaction
    // still counts as new and is not moved a second time. Publishing comes last, so a failed read
    // is never found in the cache.
    fresh->number = number;
    m_cache.publish(fresh);
    if (isRoot && !m_root) {
        m_root = fresh;
        ++fresh->pins;
    }
    node = fresh;
    return RESULT_OK;
}

// With 64-byte entries, eight to a block, section 19 is entry 3 of directory block 2. The entry
// points into the pinned buffer and is valid only while the caller holds the directory block; a
// depth beyond the limit is refused before anyone walks the tree with it.
uint32_t DBAccess::readEntry(uint32_t section, BlockNode*& directory, uint8_t*& entry)
{
    if (const uint32_t code = checkSection(section))
        return code;
    if (const uint32_t code = getBlockAt(SECTION_DIRECTORY, section / ENTRIES_PER_BLOCK, 0, directory))
        return code;
    entry = directory->data + (section % ENTRIES_PER_BLOCK) * ENTRY_SIZE;
    if (entry[ENTRY_DEPTH] > m_accessor->limits.greatestDepth) {
        releaseBlock(directory);
        directory = nullptr;
        return DBA_INVALID_BLOCK;
    }
    return RESULT_OK;
}

uint32_t DBAccess::readEntryBlockCount(uint32_t section, uint32_t& count)
{
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = readEntry(section, directory.target(), entry))
        return code;
    count = m_accessor->getEntryBlockCount(entry);
    return RESULT_OK;
}

// Moving the directory block changes its number but not its buffer, so the entry pointer stays
// good after the write. If the write fails the block is still pinned for the caller to release.
uint32_t DBAccess::changeEntry(uint32_t section, BlockNode*& directory, uint8_t*& entry)
{
    if (const uint32_t code = readEntry(section, directory, entry))
        return code;
    return writeBlock(directory, false);
}

// Raises the 15-bit counter once per transaction: 5 becomes 6 with the flag set, and further calls
// leave it alone; 0x7FFF wraps to 0. The directory block must be writable already, because
// prepareForChange is what clears the flag left by an earlier transaction.
void DBAccess::markSectionChanged(uint8_t* entry)
{
    const uint16_t counter = getLE16(entry + ENTRY_CHANGE_COUNTER);
    if (!(counter & CHANGED_IN_TRANSACTION))
        putLE16(entry + ENTRY_CHANGE_COUNTER, uint16_t(((counter + 1) & 0x7FFF) | CHANGED_IN_TRANSACTION));
}

// Answers 0 with RESULT_OK for a block that is not there: past the section's end, above the tree's
// top or beyond the entry's slots. With 128 pointers to an index block, data block 300 is pointer
// 44 of level 1 block 2, and at depth 1 slot 2 of the entry points to that index block.
uint32_t DBAccess::findPointer(uint32_t section, uint32_t index, uint32_t level, uint32_t& value)
{
    value = 0;
    if (level == 0 && index >= m_accessor->limits.sectionBlocks)
        return DBA_INVALID_BLOCK;
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = readEntry(section, directory.target(), entry))
        return code;
    const uint32_t depth = entry[ENTRY_DEPTH];
    if ((level == 0 && index >= m_accessor->getEntryBlockCount(entry)) || level > depth)
        return RESULT_OK;
    if (level == depth) {
        if (index < m_accessor->limits.entrySlots) {
            value = m_accessor->getSlot(entry, index);
            // Flags describe the running transaction only inside blocks it made.
            if (!isNew(directory.node()->number))
                value &= mask();
        }
        return RESULT_OK;
    }
    directory.release();
    const uint32_t perBlock = m_accessor->limits.indexPointers;
    BlockHolder parent(*this);
    if (const uint32_t code = getBlockAt(section, index / perBlock, level + 1, parent.target()))
        return code;
    // Pointers go to the file with their flags, so a committed parent still shows those of the
    // transaction that wrote it. Left in, they would make a committed block look new, and it would
    // be overwritten in place.
    value = m_accessor->getIndexPointer(parent.data(), index % perBlock);
    if (!isNew(parent.node()->number))
        value &= mask();
    return RESULT_OK;
}

// Clears the marks of earlier transactions once, before the block itself is flagged as new; from
// then on a flag found inside it belongs to the running transaction. Data blocks of other sections
// hold no pointers and are left as they are.
void DBAccess::prepareForChange(BlockNode* node) const
{
    if (node->level > 0) {
        for (uint32_t i = 0; i < m_accessor->limits.indexPointers; ++i)
            m_accessor->setIndexPointer(node->data, i, m_accessor->getIndexPointer(node->data, i) & mask());
    } else if (node->section == SECTION_DIRECTORY) {
        for (uint32_t e = 0; e < ENTRIES_PER_BLOCK; ++e) {
            uint8_t* entry = node->data + e * ENTRY_SIZE;
            putLE16(entry + ENTRY_CHANGE_COUNTER, getLE16(entry + ENTRY_CHANGE_COUNTER) & ~CHANGED_IN_TRANSACTION);
            for (uint32_t i = 0; i < m_accessor->limits.entrySlots; ++i)
                m_accessor->setSlot(entry, i, m_accessor->getSlot(entry, i) & mask());
        }
    }
}

uint32_t DBAccess::writeBlock(BlockNode* node, bool release)
{
    uint32_t code = RESULT_OK;
    if (!node)
        code = DBA_INVALID_BUFFER;
    else if (!m_stream)
        code = DBA_DATABASE_NOT_OPEN;
    else if (!node->valid)
        code = DBA_BLOCK_BUFFER_NOT_FOUND;
    else if (!m_writeEnabled) {
        // The buffer may already hold changes that must not survive in the cache.
        if (!isNew(node->number))
            m_cache.invalidate(node);
        code = DBA_ERR_NOT_WRITE_ENABLED;
    } else if (!isNew(node->number)) {
        // A committed block (or none yet) moves to a new block before its first change.
        if (node->number & mask())
            prepareForChange(node);
        uint32_t moved = 0;
        code = allocateBlock(moved);
        if (!code) {
            // The old number is read only now, because allocateBlock may have to rebuild the
            // bitmap first, and that can move a directory block.
            const uint32_t old = node->number & mask();
            // The new number must stand before setPointer runs. For the directory's first block
            // setPointer comes back to writeBlock with this same node, and only the flag stops it
            // from moving the block again without end.
            node->number = moved | flag();
            code = setPointer(node->section, node->index, node->level, node->number, old != 0);
        }
    }
    if (!code) {
        m_cache.markChanged(node);
        m_headerDirty = true;
    }
    if (release)
        releaseBlock(node);
    return code;
}

uint32_t DBAccess::overwriteBlock(uint32_t section, uint32_t index, BlockNode*& node)
{
    node = nullptr;
    const bool cached = m_stream && m_cache.find(section, index, 0);
    BlockNode* block = nullptr;
    // The buffer is not read but the block's number is still looked up, so that writeBlock can
    // free the block it replaces.
    if (const uint32_t code = getDataBlock(section, index, block, false))
        return code;
    if (const uint32_t code = writeBlock(block, false)) {
        // An unread buffer must never be found as the block's contents.
        if (cached)
            releaseBlock(block);
        else
            dropNode(block);
        return code;
    }
    node = block;
    return RESULT_OK;
}

uint32_t DBAccess::setPointer(uint32_t section, uint32_t index, uint32_t level, uint32_t value, bool freeOld)
{
    // Loaded before the entry is read, since rebuilding the bitmap of an older file changes the
    // directory itself.
    if (const uint32_t code = loadBitmap())
        return code;
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = readEntry(section, directory.target(), entry))
        return code;
    if (entry[ENTRY_TYPE] == TYPE_FREE)
        return DBA_SECTION_NUMBER;
    // One growth puts the top above this level and ends the loop. If the parent's own index does
    // not fit the slots either, the nested setPointer for the parent adds the next level.
    while (level == entry[ENTRY_DEPTH] && index >= m_accessor->limits.entrySlots) {
        if (const uint32_t code = growTree(section, directory.node(), entry))
            return code;
    }
    const uint32_t depth = entry[ENTRY_DEPTH];
    if (level > depth)
        return DBA_INVALID_BLOCK;

    uint32_t old = 0;
    if (level == depth) {
        if (const uint32_t code = writeBlock(directory.node(), false))
            return code;
        old = m_accessor->getSlot(entry, index);
        m_accessor->setSlot(entry, index, value);
        markSectionChanged(entry);
    } else {
        const uint32_t perBlock = m_accessor->limits.indexPointers;
        BlockHolder parent(*this);
        if (const uint32_t code = getBlockAt(section, index / perBlock, level + 1, parent.target()))
            return code;
        if (const uint32_t code = writeBlock(parent.node(), false))
            return code;
        old = m_accessor->getIndexPointer(parent.data(), index % perBlock);
        m_accessor->setIndexPointer(parent.data(), index % perBlock, value);
    }
    // Only data blocks lengthen a section. Setting block 9 of a section of 4 makes the count 10;
    // blocks 4 to 8 keep pointer 0 and read as zeros.
    if (level == 0 && value != 0 && index >= m_accessor->getEntryBlockCount(entry)) {
        if (const uint32_t code = writeBlock(directory.node(), false))
            return code;
        m_accessor->setEntryBlockCount(entry, index + 1);
        markSectionChanged(entry);
    }
    if (freeOld && (old & mask())) {
        if (const uint32_t code = freeBlock(old & mask()))
            return code;
    }
    // The header needs the directory's root as well, flag included; writeBitmapPages tests that
    // flag to see whether anything moved.
    if (section == SECTION_DIRECTORY && index == 0 && level == 0) {
        m_accessor->setRoot(m_working, value);
        m_headerDirty = true;
    }
    return RESULT_OK;
}

// Puts a new index block between the entry and what its slots pointed to. Slot i becomes pointer i
// of the new block, so existing blocks keep their index, and slot 0 alone then points to the new
// top.
uint32_t DBAccess::growTree(uint32_t section, BlockNode* directory, uint8_t* entry)
{
    const uint32_t depth = entry[ENTRY_DEPTH];
    if (depth >= m_accessor->limits.greatestDepth)
        return DBA_INVALID_BLOCK;
    // findPointer gives 0 for a level above the depth, so an all-zero block may be cached under
    // this key; it has to go before the new top is published there.
    m_cache.invalidateKey(section, 0, depth + 1);
    BlockHolder top(*this);
    BlockNode*& node = top.target();
    if (const uint32_t code = takeNode(node))
        return code;
    node->section = section;
    node->index = 0;
    node->level = depth + 1;
    node->pins = 1;
    uint32_t number = 0;
    if (const uint32_t code = allocateBlock(number)) {
        dropNode(node);
        // The holder shares this pointer; set to null, it does not release a node already given
        // back.
        node = nullptr;
        return code;
    }
    node->number = number | flag();
    std::memset(node->data, 0, BLOCK_SIZE);
    m_cache.publish(node);
    m_cache.markChanged(node);
    // The new top block takes over the entry's slots.
    const bool directoryIsNew = isNew(directory->number);
    for (uint32_t i = 0; i < m_accessor->limits.entrySlots; ++i) {
        const uint32_t slot = m_accessor->getSlot(entry, i);
        m_accessor->setIndexPointer(node->data, i, directoryIsNew ? slot : slot & mask());
    }
    if (const uint32_t code = writeBlock(directory, false))
        return code;
    for (uint32_t i = 0; i < m_accessor->limits.entrySlots; ++i)
        m_accessor->setSlot(entry, i, 0);
    m_accessor->setSlot(entry, 0, node->number);
    entry[ENTRY_DEPTH] = uint8_t(depth + 1);
    entry[ENTRY_GROWN] = 1;
    markSectionChanged(entry);
    return RESULT_OK;
}

uint32_t DBAccess::writeChangedBlocks()
{
    // In block order, so that a large commit writes the file front to back, and each run of
    // adjacent blocks in one write.
    std::vector<BlockNode*> nodes = m_cache.changedNodes();
    std::sort(nodes.begin(), nodes.end(),
              [this](const BlockNode* a, const BlockNode* b) { return (a->number & mask()) < (b->number & mask()); });
    std::vector<uint8_t> run;
    for (size_t first = 0; first < nodes.size();) {
        // Only blocks new in this transaction are ever changed, so this never touches the
        // committed state; block 0 is the header and never goes this way.
        const uint32_t number = nodes[first]->number & mask();
        if (number == 0)
            return DBA_BLOCK_ZERO_WRITE;
        size_t end = first + 1;
        // Blocks 40, 41, 42 and 50 go out as one write of three and one of a single block, which
        // needs no copy into the joined buffer.
        while (end < nodes.size() && end - first < BLOCKS_PER_WRITE &&
               (nodes[end]->number & mask()) == number + (end - first))
            ++end;
        const auto count = uint32_t(end - first);
        const uint8_t* data = nodes[first]->data;
        if (count > 1) {
            run.resize(size_t(count) * BLOCK_SIZE);
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(run.data() + size_t(i) * BLOCK_SIZE, nodes[first + i]->data, BLOCK_SIZE);
            data = run.data();
        }
        if (const uint32_t code = writeRaw(number, count, data))
            return code;
        // Marked only after their write succeeded, so after a failure the remaining blocks still
        // count as changed.
        for (; first < end; ++first)
            m_cache.markWritten(nodes[first]);
    }
    return RESULT_OK;
}

} // namespace DBWallet
