/*
 * Finds out which blocks of a wallet file are reachable and fills a report with what does not fit.
 * The walk starts at the root block, collects the directory's blocks and then follows each section
 * in use: walkSection hands the slots of an entry to descend, which goes down the index blocks and
 * passes each block number to mark. The marks and the report pointer are shared by these steps, so
 * run sets them up first. compareBitmap comes last because it needs the finished marks.
 */
#include "walletdb/blockfile/IntegrityWalk.h"

#include "walletdb/blockfile/BlockFileLayout.h"

#include <algorithm>
#include <utility>

namespace DBWallet {

using namespace BlockFileLayout;

IntegrityWalk::IntegrityWalk(const DBAccess::BlockAccessor& accessor, ReadBlock read)
    : m_accessor(accessor), m_read(std::move(read))
{}

void IntegrityWalk::run(const uint8_t* header, uint64_t fileSize, bool hasBitmap, DBAccess::IntegrityReport& report)
{
    report = DBAccess::IntegrityReport{};
    m_report = &report;
    const auto& limits = m_accessor.limits;
    report.NumDataBlks = m_accessor.getBlockCount(header);
    report.NumFileBlks = uint32_t(std::min<uint64_t>(fileSize / BLOCK_SIZE, UINT32_MAX));
    report.Truncated = report.NumDataBlks > report.NumFileBlks;
    // The format's own limit caps the header's count, so a huge count in a damaged header cannot
    // size the mark array. mark and readable test against this same value.
    m_markable = std::min(report.NumDataBlks, limits.blocks);
    m_marks.assign(m_markable, 0);

    const uint32_t root = m_accessor.getRoot(header) & limits.numberMask;
    if (root < report.NumDataBlks && root < report.NumFileBlks) {
        report.RootPresent = report.Sxn0Present = true;
        // Block 0 is the header. Pointers of 0 are skipped as empty slots, so no section can reach
        // it and it gets its mark here.
        mark(SECTION_DIRECTORY, 0);
        uint8_t rootBlock[BLOCK_SIZE];
        if (m_read(root, rootBlock)) {
            DataBlocks directory;
            walkSection(SECTION_DIRECTORY, rootBlock, &directory);
            // The root is the directory's first block whatever its own tree says.
            directory[0] = root;
            DataBlocks pages;
            uint8_t block[BLOCK_SIZE];
            for (const auto& [index, number] : directory) {
                if (index >= limits.sections / ENTRIES_PER_BLOCK || !readable(number) || !m_read(number, block))
                    continue;
                for (uint32_t e = 0; e < ENTRIES_PER_BLOCK; ++e) {
                    const uint32_t section = index * ENTRIES_PER_BLOCK + e;
                    const uint8_t* entry = block + e * ENTRY_SIZE;
                    // The directory was walked from the root above; walking it again would count
                    // its blocks as overused.
                    if (section != SECTION_DIRECTORY && entry[ENTRY_TYPE] != TYPE_FREE)
                        walkSection(section, entry, section == SECTION_BITMAP ? &pages : nullptr);
                }
            }
            if (hasBitmap)
                compareBitmap(pages);
        }
    }
    // The total counts repeated references too, so the repeats are added back. In a file that is
    // not truncated, 100 counted blocks with 90 references, 2 of them repeats, give 2 + 100 - 90 =
    // 12 unreferenced blocks. Waste alone does not make a file invalid.
    report.NumWasteBlks = report.NumOverUsed + report.NumDataBlks - report.NumTotalBlks;
    report.Valid = report.NumLostBlks == 0 && report.NumAtRiskBlks == 0 && report.NumOverUsed == 0 &&
                   report.NumInvalidBlks == 0 && !report.Truncated && report.Sxn0Present;
}

bool IntegrityWalk::readable(uint32_t block) const { return block < m_markable && block < m_report->NumFileBlks; }

bool IntegrityWalk::mark(uint32_t section, uint32_t block)
{
    DBAccess::IntegrityReport& r = *m_report;
    if (block >= m_markable) {
        ++r.NumInvalidBlks;
        if (section == SECTION_DIRECTORY) {
            ++r.NumSxn0InvalidBlks;
            r.Sxn0Present = false;
        }
        return false;
    }
    if (block < r.NumFileBlks) {
        ++r.NumTotalBlks;
    } else {
        ++r.NumTruncated;
        if (section == SECTION_DIRECTORY) {
            ++r.NumSxn0InvalidBlks;
            r.Sxn0Present = false;
        }
    }
    if (m_marks[block]) {
        ++r.NumOverUsed;
        return false;
    }
    m_marks[block] = 1;
    // A block past the end of the file keeps its mark, so a second reference counts as overused,
    // but the false keeps descend from reading it.
    return block < r.NumFileBlks;
}

void IntegrityWalk::walkSection(uint32_t section, const uint8_t* entry, DataBlocks* data)
{
    const uint32_t depth = entry[ENTRY_DEPTH];
    // The number of data blocks beneath one slot: 1 at depth 0, then multiplied by the pointers of
    // an index block for each level. With 128 pointers and depth 2, slot 3 would start at 3 x
    // 16384 = 49152. The loop stops once the span passes 32 bits, so a large depth byte cannot
    // overflow it.
    uint64_t span = 1;
    for (uint32_t d = 0; d < depth && span <= UINT32_MAX; ++d)
        span *= m_accessor.limits.indexPointers;
    for (uint32_t slot = 0; slot < m_accessor.limits.entrySlots; ++slot) {
        const uint32_t block = m_accessor.getSlot(entry, slot) & m_accessor.limits.numberMask;
        if (block)
            descend(section, block, depth, slot * span, data);
    }
}

void IntegrityWalk::descend(uint32_t section, uint32_t block, uint32_t level, uint64_t firstIndex, DataBlocks* data)
{
    const bool first = mark(section, block);
    if (level == 0) {
        if (data && first && firstIndex < m_accessor.limits.sectionBlocks)
            (*data)[uint32_t(firstIndex)] = block;
        return;
    }
    // A block reached twice is walked once, so a looping tree cannot hold the walk.
    uint8_t index[BLOCK_SIZE];
    if (!first || !m_read(block, index))
        return;
    // One power less than in walkSection, since the children lie one level lower: at level 1 they
    // are the data blocks themselves and the span is 1.
    uint64_t span = 1;
    for (uint32_t d = 1; d < level && span <= UINT32_MAX; ++d)
        span *= m_accessor.limits.indexPointers;
    for (uint32_t i = 0; i < m_accessor.limits.indexPointers; ++i) {
        const uint32_t child = m_accessor.getIndexPointer(index, i) & m_accessor.limits.numberMask;
        if (child)
            descend(section, child, level - 1, firstIndex + i * span, data);
    }
}

void IntegrityWalk::compareBitmap(const DataBlocks& pages)
{
    DBAccess::IntegrityReport& r = *m_report;
    uint8_t page[BLOCK_SIZE];
    for (uint32_t p = 0; p < m_accessor.limits.bitmapPages; ++p) {
        const uint64_t first = uint64_t(p) * BLOCKS_PER_BITMAP_PAGE;
        const auto stored = pages.find(p);
        const bool present = stored != pages.end() && m_read(stored->second, page);
        // A missing page counts as all clear, so its marked blocks are at risk. Past the markable
        // blocks it has nothing to compare.
        if (!present && first >= m_markable)
            continue;
        for (uint32_t b = 0; b < BLOCKS_PER_BITMAP_PAGE; ++b) {
            const bool inUse = present && (page[b / 8] & (1u << (b % 8)));
            // Bit 3 of byte 2 on page 1 stands for block 4096 + 19 = 4115. Bits set beyond the
            // markable blocks count as lost.
            const bool marked = first + b < m_markable && m_marks[first + b] != 0;
            if (inUse && !marked)
                ++r.NumLostBlks;
            else if (marked && !inUse)
                ++r.NumAtRiskBlks;
        }
    }
}

} // namespace DBWallet
