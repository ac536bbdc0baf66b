#include "base/testing/ImageReader.h"

#include <cstring>

namespace blockfiletest {

namespace {

class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, ImageState& state) : m_bytes(bytes), m_state(state) {}

    uint16_t u16(size_t at) const { return uint16_t(m_bytes[at] | (m_bytes[at + 1] << 8)); }
    uint32_t u32(size_t at) const { return u16(at) | (uint32_t(u16(at + 2)) << 16); }
    uint32_t pointer(size_t at) const { return m_state.format == 3 ? u32(at) & 0x7FFFFFFF : u16(at) & 0x7FFF; }
    uint32_t perIndexBlock() const { return m_state.format == 3 ? 128 : 256; }
    uint32_t slots() const { return m_state.format == 3 ? 12 : 24; }
    size_t width() const { return m_state.format == 3 ? 4 : 2; }

    bool blockPresent(uint32_t block) const { return (size_t(block) + 1) * 512 <= m_bytes.size(); }

    bool fail(const std::string& error)
    {
        if (m_state.error.empty())
            m_state.error = error;
        return false;
    }

    // Pointer of data block n of a section whose entry is at `entry`.
    bool resolve(size_t entry, uint32_t n, uint32_t& block, std::vector<uint32_t>* indexBlocks)
    {
        const uint32_t depth = m_bytes[entry + 2];
        uint32_t span = 1;
        for (uint32_t d = 0; d < depth; ++d)
            span *= perIndexBlock();
        if (n / span >= slots())
            return fail("index beyond the slots");
        block = pointer(entry + 16 + width() * (n / span));
        for (uint32_t level = depth; level > 0 && block != 0; --level) {
            if (!blockPresent(block))
                return fail("index block beyond the file");
            if (indexBlocks)
                indexBlocks->push_back(block);
            span /= perIndexBlock();
            block = pointer(size_t(block) * 512 + width() * ((n / span) % perIndexBlock()));
        }
        return true;
    }

    bool readSection(uint32_t number, size_t entry)
    {
        ImageSection section;
        section.type = m_bytes[entry + 4];
        section.flags = m_bytes[entry + 5];
        section.depth = m_bytes[entry + 2];
        section.info = u16(entry + 6);
        section.info2 = u16(entry + 8);
        section.changeCounter = u16(entry + 10);
        const uint32_t count = u16(entry);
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
                section.content.insert(section.content.end(), m_bytes.begin() + block * 512,
                                       m_bytes.begin() + (block + 1) * 512);
            } else {
                section.content.insert(section.content.end(), 512, 0);
            }
        }
        // Index blocks are shared by the data blocks below them: count each once.
        std::map<uint32_t, bool> seen;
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
        if (m_bytes.size() < 512)
            return fail("no header");
        uint16_t sum = 0;
        for (size_t i = 0; i < 512; i += 2)
            sum = uint16_t(sum + u16(i));
        if (sum != 0)
            return fail("checksum");
        if (u16(128) != 0xFFFF || u16(130) != 0xDAEC || u16(134) != 512)
            return fail("markers");
        m_state.format = u16(136);
        m_state.root = m_state.format == 3 ? u32(172) & 0x7FFFFFFF : u16(156) & 0x7FFF;
        m_state.blockCount = m_state.format == 3 ? u32(176) : u16(158);
        m_state.commitCounter = u32(160);
        m_state.appArea.assign(m_bytes.begin() + 256, m_bytes.begin() + 512);
        m_state.references[0] = 1;
        if (!blockPresent(m_state.root) || m_state.root == 0)
            return fail("root beyond the file");
        // Section 0's own entry is the first entry of the root block; its data blocks hold the
        // entries of every section.
        const size_t rootEntry = size_t(m_state.root) * 512;
        const uint32_t directoryBlocks = u16(rootEntry);
        for (uint32_t j = 0; j < directoryBlocks; ++j) {
            uint32_t block = m_state.root;
            if (j > 0 && !resolve(rootEntry, j, block, nullptr))
                return false;
            if (block == 0)
                continue;
            if (!blockPresent(block))
                return fail("directory block beyond the file");
            for (uint32_t e = 0; e < 8; ++e) {
                const size_t entry = size_t(block) * 512 + e * 64;
                if (m_bytes[entry + 4] != 0 && !readSection(j * 8 + e, entry))
                    return false;
            }
        }
        const auto bitmap = m_state.sections.find(1);
        if (bitmap != m_state.sections.end()) {
            const std::vector<uint8_t>& pages = bitmap->second.content;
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

std::vector<uint8_t> ImageState::digest() const
{
    std::vector<uint8_t> out = appArea;
    for (const auto& [number, section] : sections) {
        if (number < 2)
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
