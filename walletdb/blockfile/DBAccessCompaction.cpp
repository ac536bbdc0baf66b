/*
 * Shrinks the file by moving blocks from its end into free space lower down and then cutting off
 * the tail. compactFile derives a threshold from the bitmap and an estimate of the index blocks to
 * be rewritten, moves what lies at or above it, commits, lowers the block count and commits again.
 * Estimate and move both run through forEachSection and descend the index trees by section, index
 * and level, where level 0 is a data block.
 */
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

using namespace BlockFileLayout;

namespace {

// Directory and bitmap blocks that move besides the index blocks: the root and a few others.
constexpr uint32_t SPARE_BLOCKS = 4;

} // namespace

uint32_t DBAccess::compactFile()
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (!m_writeEnabled)
        return DBA_ERR_NOT_WRITE_ENABLED;
    if (const uint32_t code = loadBitmap())
        return code;
    if (m_bitmap.anyChanged())
        return DBA_UNCOMMITED_UPDATES;

    // Blocks at or above the threshold move below it; the threshold leaves room for every
    // block in use and for the index, directory and bitmap blocks that moving them rewrites.
    const uint32_t inUse = m_bitmap.blocksInUse();
    uint32_t rewritten = 0;
    if (const uint32_t code = estimateRewrittenIndexBlocks(inUse, rewritten))
        return code;
    // With 100 blocks in use and an estimate of 6, the threshold is 6 + 100 + 4 = 110: a file of
    // 110 blocks is left alone, while one of 300 has its used blocks from 110 to 299 moved.
    uint32_t threshold = rewritten + inUse + SPARE_BLOCKS;
    if (threshold >= m_accessor->getBlockCount(m_working))
        return DBA_COMPACT_UNNEEDED;

    uint32_t code = relocateFrom(threshold);
    if (!code)
        code = commit();
    // The highest used block is taken after the first commit, because that commit still writes
    // bitmap pages. If the second commit fails, rollback returns to the first: the blocks have
    // moved but the file keeps its length.
    if (!code) {
        m_accessor->setBlockCount(m_working, highestBlockInUse() + 1);
        m_headerDirty = true;
        code = commit();
    }
    if (code) {
        rollback();
        return code;
    }
    // The state before compaction lay partly in the blocks cut off.
    m_undoAvailable = m_redoAvailable = false;
    // The file is cut only after the header with the lower count is committed, so a failure here
    // leaves a file that is merely too long.
    if (!m_stream->setSize(int64_t(m_accessor->getBlockCount(m_working)) * BLOCK_SIZE))
        return DBA_FILE_WRITE;
    return RESULT_OK;
}

uint32_t DBAccess::highestBlockInUse() const { return m_bitmap.highestUsed(); }

// The limit passed in is the number of blocks in use, which is below the final threshold, so the
// count errs on the high side.
uint32_t DBAccess::estimateRewrittenIndexBlocks(uint32_t limit, uint32_t& count)
{
    count = 0;
    return forEachSection([&](uint32_t section, const uint8_t* entry) -> uint32_t {
        const uint32_t depth = entry[ENTRY_DEPTH];
        const uint32_t blocks = m_accessor->getEntryBlockCount(entry);
        // Any directory or bitmap block may move: they all change when anything does.
        if (section == SECTION_DIRECTORY || section == SECTION_BITMAP)
            count += blocks + depth;
        if (section == SECTION_BITMAP || depth == 0 || blocks == 0)
            return RESULT_OK;
        for (uint32_t slot = 0; slot < m_accessor->limits.entrySlots; ++slot) {
            bool reaches = false;
            if (const uint32_t code = subtreeReaches(section, slot, depth, limit, count, reaches))
                return code;
        }
        return RESULT_OK;
    });
}

// Adds one to count for an index block when its own pointer or one beneath it is at or above
// limit, since moving a child means rewriting the block that points to it. A zero pointer is an
// empty branch and adds nothing.
uint32_t DBAccess::subtreeReaches(uint32_t section, uint32_t index, uint32_t level, uint32_t limit, uint32_t& count,
                                  bool& reaches)
{
    reaches = false;
    uint32_t pointer = 0;
    if (const uint32_t code = findPointer(section, index, level, pointer))
        return code;
    if (!(pointer & mask()))
        return RESULT_OK;
    reaches = (pointer & mask()) >= limit;
    if (level == 0)
        return RESULT_OK;
    const uint32_t perBlock = m_accessor->limits.indexPointers;
    std::vector<uint32_t> children;
    {
        // The child numbers are copied out so that this holder ends before the recursion starts.
        BlockHolder block(*this);
        if (const uint32_t code = getBlockAt(section, index, level, block.target()))
            return code;
        for (uint32_t i = 0; i < perBlock; ++i)
            children.push_back(m_accessor->getIndexPointer(block.data(), i) & mask());
    }
    for (uint32_t i = 0; i < perBlock; ++i) {
        if (!children[i])
            continue;
        if (level == 1) {
            reaches |= children[i] >= limit;
            continue;
        }
        bool below = false;
        if (const uint32_t code = subtreeReaches(section, index * perBlock + i, level - 1, limit, count, below))
            return code;
        reaches |= below;
    }
    count += reaches;
    return RESULT_OK;
}

uint32_t DBAccess::relocateFrom(uint32_t& threshold)
{
    return forEachSection([&](uint32_t section, const uint8_t* entry) -> uint32_t {
        const uint32_t depth = entry[ENTRY_DEPTH];
        const uint32_t blocks = m_accessor->getEntryBlockCount(entry);
        if (depth == 0) {
            for (uint32_t index = 0; index < blocks; ++index)
                if (const uint32_t code = relocate(section, index, 0, threshold))
                    return code;
            return RESULT_OK;
        }
        // Top down: an index block moves before the blocks below it re-point it.
        for (uint32_t slot = 0; slot < m_accessor->limits.entrySlots; ++slot)
            if (const uint32_t code = relocateTree(section, slot, depth, blocks, threshold))
                return code;
        return RESULT_OK;
    });
}

uint32_t DBAccess::relocateTree(uint32_t section, uint32_t index, uint32_t level, uint32_t blocks, uint32_t& threshold)
{
    uint32_t pointer = 0;
    if (const uint32_t code = findPointer(section, index, level, pointer))
        return code;
    if (!(pointer & mask()))
        return RESULT_OK;
    if (const uint32_t code = relocate(section, index, level, threshold))
        return code;
    if (level == 0)
        return RESULT_OK;
    const uint64_t perBlock = m_accessor->limits.indexPointers;
    // With 256 pointers per block, index 2 covers children 512 to 767. At level 1 these are data
    // blocks, so the walk ends at the section's block count.
    for (uint64_t child = index * perBlock; child < (index + 1) * perBlock; ++child) {
        if (level == 1 && child >= blocks)
            break;
        if (const uint32_t code = relocateTree(section, uint32_t(child), level - 1, blocks, threshold))
            return code;
    }
    return RESULT_OK;
}

uint32_t DBAccess::relocate(uint32_t section, uint32_t index, uint32_t level, uint32_t& threshold)
{
    uint32_t pointer = 0;
    if (const uint32_t code = findPointer(section, index, level, pointer))
        return code;
    if ((pointer & mask()) < threshold)
        return RESULT_OK;
    BlockHolder block(*this);
    if (const uint32_t code = getBlockAt(section, index, level, block.target()))
        return code;
    // A block already new in this transaction is not moved a second time.
    if (isNew(block.node()->number))
        return RESULT_OK;
    if (const uint32_t code = block.write())
        return code;
    // No lower block was free: the file keeps what lies below this one.
    const uint32_t moved = block.node()->number & mask();
    // With a threshold of 110 and a block that lands at 120, the threshold rises to 121. It is
    // passed by reference through the whole walk, so later blocks up to 120 stay where they are.
    if (moved >= threshold)
        threshold = moved + 1;
    return RESULT_OK;
}

} // namespace DBWallet
