/*
 * Collects sections and application bytes in memory and lays them out as a block file only when
 * writeTo is called. Blocks 0 to 2 are fixed, and section blocks follow in the order of the
 * addSection calls, not of their numbers. The static helpers turn 16-bit words into blocks fit for
 * addSection, and ScratchFile provides a path to write to and read back.
 */
#include "base/testing/WalletImage.h"

#include "base/testing/BlockFileImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr uint32_t kDirectoryBlock = 1;
constexpr uint32_t kBitmapBlock = 2;
} // namespace

void WalletImage::addSection(uint32_t number, uint8_t type, uint16_t info, uint16_t info2,
                             const std::vector<Block>& blocks)
{
    // Numbers 0 and 1 are taken by the directory and the bitmap, which writeTo enters itself.
    if (number < 2 || number >= 8 || blocks.size() > 24)
        throw std::invalid_argument("section");
    m_sections.push_back({number, type, info, info2, blocks});
}

void WalletImage::setAppData(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() > 256)
        throw std::invalid_argument("app data");
    m_appData = bytes;
}

void WalletImage::writeTo(const std::string& path) const
{
    // The count must be known before the image is made. Two sections of 2 and 1 blocks give 3 + 2
    // + 1 = 6: the first gets blocks 3 and 4, the second block 5.
    uint32_t blockCount = 3;
    for (const Section& s : m_sections)
        blockCount += uint32_t(s.blocks.size());
    blockfiletest::BlockFileImage image(2, blockCount);
    image.writeHeader(kDirectoryBlock, blockCount, 1);
    image.setEntry(kDirectoryBlock, 0,
                   {.blockCount = 1, .grown = 1, .type = 2, .info = 64, .info2 = 2, .slots = {kDirectoryBlock}});
    image.setEntry(kDirectoryBlock, 1, {.blockCount = 1, .type = 1, .slots = {kBitmapBlock}});
    image.markUsedRange(kBitmapBlock, 0, blockCount);

    uint32_t next = 3;
    for (const Section& s : m_sections) {
        blockfiletest::BlockFileImage::Entry entry{
            .blockCount = uint16_t(s.blocks.size()), .type = s.type, .info = s.info, .info2 = s.info2, .slots = {}};
        for (const Block& block : s.blocks) {
            std::memcpy(image.block(next), block.data(), block.size());
            entry.slots.push_back(next++);
        }
        image.setEntry(kDirectoryBlock, s.number, entry);
    }
    // The application area is the second half of the 512-byte header block, hence the limit of 256
    // bytes in setAppData.
    if (!m_appData.empty())
        std::memcpy(image.block(0) + 256, m_appData.data(), m_appData.size());
    image.seal();

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.bytes.data()), std::streamsize(image.bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<WalletImage::Block> WalletImage::plainBlocks(const std::vector<uint16_t>& words)
{
    // Rounds up to whole blocks of 256 words: 257 words take two blocks, no words take none.
    std::vector<Block> blocks((words.size() + 255) / 256);
    for (auto& block : blocks)
        block.fill(0);
    for (size_t i = 0; i < words.size(); ++i) {
        // Low byte first. Word 300 lands in block 1 at bytes 88 and 89.
        blocks[i / 256][2 * (i % 256)] = uint8_t(words[i]);
        blocks[i / 256][2 * (i % 256) + 1] = uint8_t(words[i] >> 8);
    }
    return blocks;
}

std::vector<WalletImage::Block> WalletImage::complementedBlocks(const std::vector<uint16_t>& words)
{
    std::vector<uint16_t> complemented;
    // Inverting before the split leaves the padding after the last word zero. 0x1234 becomes
    // 0xEDCB, stored as CB ED.
    for (uint16_t w : words)
        complemented.push_back(uint16_t(~w));
    return plainBlocks(complemented);
}

ScratchFile::ScratchFile(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps test processes running side by side apart; within one process, files in
    // use together need different names. An empty TMPDIR counts as unset.
    m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid()) + ".wlt";
    std::remove(m_path.c_str());
}

ScratchFile::~ScratchFile() { std::remove(m_path.c_str()); }

std::vector<uint8_t> ScratchFile::bytes() const
{
    std::ifstream in(m_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
