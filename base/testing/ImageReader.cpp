/*
 * Turns the raw bytes of a block-file image into an ImageState. Reading goes from the header to
 * the root block, from there through the directory blocks to the section entries, and for an entry
 * in use through its index blocks to the data. The header's format sets the pointer width that the
 * later steps depend on. The first failure stops the walk and leaves its message in the state,
 * next to whatever was gathered before. The digest reduces a state to what two images can be
 * compared by.
 */
#include "base/testing/ImageReader.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/LittleEndian.h"

namespace blockfiletest {

namespace {

using namespace DBWallet::BlockFileLayout;
using DBWallet::getLE16;
using DBWallet::getLE32;

class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, ImageState& state) : m_bytes(bytes), m_state(state) {}

    // These do not check bounds; the callers first make sure that the block lies within the image.
    uint16_t u16(size_t at) const { return getLE16(m_bytes.data() + at); }
    uint32_t u32(size_t at) const { return getLE32(m_bytes.data() + at); }
    // Takes the format from the state, so read() has to store it before the first pointer is read.
    bool wide() const { return uint32_t(m_state.format) >= ACCESS_FORMAT_WIDE; }
    size_t width() const { return wide() ? 4 : 2; }
    // A pointer's top bit flags a block new in the transaction; the rest is the block number.
    uint32_t pointer(size_t at) const { return wide() ? u32(at) & 0x7FFFFFFF : u16(at) & 0x7FFF; }
    uint32_t perIndexBlock() const { return uint32_t(BLOCK_SIZE / width()); }
    uint32_t slots() const { return uint32_t((ENTRY_SIZE - ENTRY_SLOTS) / width()); }
    size_t blockStart(uint32_t block) const { return size_t(block) * BLOCK_SIZE; }

    // Pointers are masked to at most 31 bits, so block + 1 cannot wrap.
    bool blockPresent(uint32_t block) const { return blockStart(block + 1) <= m_bytes.size(); }

    // Returns false so that callers can pass the failure on in one statement; a later message does
    // not replace the first.
    bool fail(const std::string& error)
    {
        if (m_state.error.empty())
            m_state.error = error;
        return false;
    }

    // Pointer of data block n of a section whose entry is at `entry`.
    bool resolve(size_t entry, uint32_t n, uint32_t& block, std::vector<uint32_t>* indexBlocks)
    {
        // span is the number of data blocks under one slot. With 100 pointers to an index block
        // and depth 2 it would be 10000, so block 12345 takes slot 1, then pointer 23 of the first
        // index block and pointer 45 of the second.
        const uint32_t depth = m_bytes[entry + ENTRY_DEPTH];
        uint32_t span = 1;
        for (uint32_t d = 0; d < depth; ++d)
            span *= perIndexBlock();
        if (n / span >= slots())
            return fail("index beyond the slots");
        block = pointer(entry + ENTRY_SLOTS + width() * (n / span));
        // A zero pointer at any level ends the walk successfully with block 0: all the data below
        // it is absent.
        for (uint32_t level = depth; level > 0 && block != 0; --level) {
            if (!blockPresent(block))
                return fail("index block beyond the file");
            if (indexBlocks)
                indexBlocks->push_back(block);
            span /= perIndexBlock();
            block = pointer(blockStart(block) + width() * ((n / span) % perIndexBlock()));
        }
        return true;
    }

    bool readSection(uint32_t number, size_t entry)
    {
        ImageSection section;
        section.type = m_bytes[entry + ENTRY_TYPE];
        section.flags = m_bytes[entry + ENTRY_FLAGS];
        section.depth = m_bytes[entry + ENTRY_DEPTH];
        section.info = u16(entry + ENTRY_INFO);
        section.info2 = u16(entry + ENTRY_INFO2);
        section.changeCounter = u16(entry + ENTRY_CHANGE_COUNTER);
        const uint32_t count = u16(entry + ENTRY_BLOCK_COUNT);
        std::vector<uint32_t> indexBlocks;
        for (uint32_t n = 0; n < count; ++n) {
            uint32_t block = 0;
            if (!resolve(entry, n, block, &indexBlocks))
                return false;
            section.dataBlocks.push_back(block);
            if (block != 0) {
                if (!blockPresent(block))
                    return fail("data block beyond the file");
                ++m_state.references[block];
                section.content.insert(section.content.end(), m_bytes.begin() + blockStart(block),
                                       m_bytes.begin() + blockStart(block + 1));
            } else {
                section.content.insert(section.content.end(), BLOCK_SIZE, 0);
            }
        }
        // Index blocks are shared by the data blocks below them: count each once.
        std::map<uint32_t, bool> seen;
        // seen covers this section alone, so an index block that two sections point to still gets
        // a count of 2.
        for (uint32_t b : indexBlocks)
            if (!seen[b]) {
                seen[b] = true;
                ++m_state.references[b];
            }
        m_state.sections[number] = std::move(section);
        return true;
    }

    bool read()
    {
        if (m_bytes.size() < BLOCK_SIZE)
            return fail("no header");
        if (headerWordSum(m_bytes.data()) != 0)
            return fail("checksum");
        if (u16(HEADER_MARKERS) != MARKER_FIRST || u16(HEADER_MARKERS + 2) != MARKER_SECOND ||
            u16(HEADER_BLOCK_SIZE) != BLOCK_SIZE)
            return fail("markers");
        m_state.format = u16(HEADER_ACCESS_FORMAT);
        m_state.root = pointer(wide() ? HEADER_ROOT32 : HEADER_ROOT16);
        m_state.blockCount = wide() ? u32(HEADER_BLOCK_COUNT32) : u16(HEADER_BLOCK_COUNT16);
        m_state.commitCounter = u32(HEADER_COMMIT_COUNTER);
        m_state.appArea.assign(m_bytes.begin() + HEADER_APP_AREA, m_bytes.begin() + HEADER_APP_AREA + APP_AREA_SIZE);
        // Pointer 0 means absent, so no walk reaches the header block; it is counted here.
        m_state.references[0] = 1;
        if (!blockPresent(m_state.root) || m_state.root == 0)
            return fail("root beyond the file");
        // Section 0's own entry is the first entry of the root block; its data blocks hold the
        // entries of every section.
        const size_t rootEntry = blockStart(m_state.root);
        const uint32_t directoryBlocks = u16(rootEntry + ENTRY_BLOCK_COUNT);
        for (uint32_t j = 0; j < directoryBlocks; ++j) {
            uint32_t block = m_state.root;
            if (j > 0 && !resolve(rootEntry, j, block, nullptr))
                return false;
            // An absent directory block still takes up its range of section numbers, as j moves
            // on.
            if (block == 0)
                continue;
            if (!blockPresent(block))
                return fail("directory block beyond the file");
            for (uint32_t e = 0; e < ENTRIES_PER_BLOCK; ++e) {
                const size_t entry = blockStart(block) + e * ENTRY_SIZE;
                // With 10 entries to a block, entry 3 of directory block 2 would be section 23.
                if (m_bytes[entry + ENTRY_TYPE] != TYPE_FREE && !readSection(j * ENTRIES_PER_BLOCK + e, entry))
                    return false;
            }
        }
        const auto bitmap = m_state.sections.find(SECTION_BITMAP);
        if (bitmap != m_state.sections.end()) {
            const std::vector<uint8_t>& pages = bitmap->second.content;
            // Bits run from the lowest of each byte: bit 2 of byte 1 stands for block 10.
            for (size_t bit = 0; bit < pages.size() * 8; ++bit)
                if (pages[bit / 8] & (1 << (bit % 8)))
                    m_state.bitmap.push_back(uint32_t(bit));
        }
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    ImageState& m_state;
};

void append16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

} // namespace

ImageState readImage(const std::vector<uint8_t>& bytes)
{
    ImageState state;
    Reader(bytes, state).read();
    return state;
}

// Block numbers, depth and change counters are left out, so images that hold the same sections in
// different places give equal digests. The map's order by section number keeps the output stable.
std::vector<uint8_t> ImageState::digest() const
{
    std::vector<uint8_t> out = appArea;
    for (const auto& [number, section] : sections) {
        if (number == SECTION_DIRECTORY || number == SECTION_BITMAP)
            continue;
        append16(out, number);
        out.push_back(section.type);
        out.push_back(section.flags);
        append16(out, section.info);
        append16(out, section.info2);
        append16(out, uint32_t(section.dataBlocks.size()));
        out.insert(out.end(), section.content.begin(), section.content.end());
    }
    return out;
}

} // namespace blockfiletest
