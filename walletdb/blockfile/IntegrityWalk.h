#pragma once
#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/DBAccess.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace DBWallet {

// The integrity walk of a committed state: marks the header and every block that a section in
// use references, through the index trees, and compares the marks with the stored bitmap. It
// reads blocks only through the given reader and never trusts a count or pointer of the file
// further than the file and the header's block count reach.
class IntegrityWalk {
public:
    // Reads block `number` into a 512-byte buffer; false when it cannot.
    using ReadBlock = std::function<bool(uint32_t number, uint8_t* buffer)>;

    IntegrityWalk(const DBAccess::BlockAccessor& accessor, ReadBlock read);
    // Fills the report from the header and the file's size; the bitmap is compared only when
    // the file has one.
    void run(const uint8_t* header, uint64_t fileSize, bool hasBitmap, DBAccess::IntegrityReport& report);

private:
    // Data blocks of a section by index, for the directory and the bitmap.
    using DataBlocks = std::map<uint32_t, uint32_t>;

    bool readable(uint32_t block) const;
    // Counts one reference; answers whether it was the first to a block that can be read.
    bool mark(uint32_t section, uint32_t block);
    void walkSection(uint32_t section, const uint8_t* entry, DataBlocks* data);
    void descend(uint32_t section, uint32_t block, uint32_t level, uint64_t firstIndex, DataBlocks* data);
    void compareBitmap(const DataBlocks& pages);

    const DBAccess::BlockAccessor& m_accessor;
    ReadBlock m_read;
    DBAccess::IntegrityReport* m_report = nullptr;
    uint32_t m_markable = 0; // blocks below this can carry a mark
    std::vector<uint8_t> m_marks;
};

} // namespace DBWallet
