/*
 * Lays out a block file byte by byte in memory and writes it to disk for tests. The image starts
 * with a header, a directory and a bitmap block; further sections append their blocks and are
 * entered in the directory. Block count, bitmap and checksum are worked out only on writing.
 * Scratch files provide a path that is cleared before and after use.
 */
#include "WalletImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {

// Low byte first, whatever the byte order of the host: 0xDAEC is stored as EC DA.
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void markUsed(WalletImage::Block& bitmap, uint32_t block) { bitmap[block / 8] |= uint8_t(1u << (block % 8)); }

} // namespace

WalletImage::WalletImage() : m_blocks(3)
{
    for (auto& block : m_blocks) block.fill(0);
    uint8_t* header = m_blocks[0].data();
    std::memcpy(header, "*Velmo Software*", 16);
    std::memcpy(header + 16, "test image", 10);
    put16(header + 128, 0xFFFF);
    put16(header + 130, 0xDAEC);
    put16(header + 134, 512);
    put16(header + 136, 2); // 16-bit block numbers
    put16(header + 156, 1); // root: the directory's first block
    header[160] = 1;        // commit counter
    header[164] = 1;

    // Entry 0, the directory itself; entry 1, the bitmap with its one page.
    uint8_t* directory = m_blocks[1].data();
    put16(directory + 0, 1);
    directory[3] = 1;
    directory[4] = 2;
    put16(directory + 6, 64);
    put16(directory + 8, 2);
    put16(directory + 16, 1);
    uint8_t* bitmapEntry = directory + 64;
    put16(bitmapEntry + 0, 1);
    bitmapEntry[4] = 1;
    put16(bitmapEntry + 16, 2);
}

// Sections 0 and 1 belong to the constructor, and eight 64-byte entries fill the 512-byte
// directory. Block numbers start at byte 16 of an entry, so 24 of them end exactly at byte 64.
void WalletImage::addSection(uint32_t number, uint8_t type, uint16_t info, uint16_t info2,
                             const std::vector<Block>& blocks)
{
    if (number < 2 || number >= 8 || blocks.size() > 24) throw std::invalid_argument("section");
    const auto first = uint16_t(m_blocks.size());
    m_blocks.insert(m_blocks.end(), blocks.begin(), blocks.end());
    // Fetched after the insert, which may move the blocks in memory.
    uint8_t* entry = m_blocks[1].data() + 64 * number;
    put16(entry + 0, uint16_t(blocks.size()));
    entry[4] = type;
    put16(entry + 6, info);
    put16(entry + 8, info2);
    for (size_t i = 0; i < blocks.size(); ++i) put16(entry + 16 + 2 * i, uint16_t(first + i));
}

void WalletImage::setAppData(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() > 256) throw std::invalid_argument("app data");
    std::memcpy(m_blocks[0].data() + 256, bytes.data(), bytes.size());
}

void WalletImage::writeTo(const std::string& path) const
{
    // Works on a copy, so the image can be extended and written again.
    std::vector<Block> blocks = m_blocks;
    uint8_t* header = blocks[0].data();
    put16(header + 158, uint16_t(blocks.size()));
    for (uint32_t b = 0; b < blocks.size(); ++b) markUsed(blocks[2], b);
    // The checksum field is still 0 here, so the stored value makes the 256 words of the header
    // add up to 0 modulo 65536: a sum of 0x1234 stores 0xEDCC. The block count has to be in place
    // first.
    uint16_t sum = 0;
    for (int i = 0; i < 512; i += 2) sum = uint16_t(sum + get16(header + i));
    put16(header + 132, uint16_t(0 - sum));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Block& block : blocks) out.write(reinterpret_cast<const char*>(block.data()), 512);
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Rounds up to whole blocks: 257 words take two, the last word opening the second, and no words
// take none.
std::vector<WalletImage::Block> WalletImage::plainBlocks(const std::vector<uint16_t>& words)
{
    std::vector<Block> blocks((words.size() + 255) / 256);
    for (auto& block : blocks) block.fill(0);
    for (size_t i = 0; i < words.size(); ++i) put16(blocks[i / 256].data() + 2 * (i % 256), words[i]);
    return blocks;
}

// Only the words are complemented; the padding behind them stays 0.
std::vector<WalletImage::Block> WalletImage::complementedBlocks(const std::vector<uint16_t>& words)
{
    std::vector<uint16_t> complemented;
    for (uint16_t w : words) complemented.push_back(uint16_t(~w));
    return plainBlocks(complemented);
}

ScratchFile::ScratchFile(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The process id keeps parallel runs apart, but the same name
    // used twice in one process is the same file.
    m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid()) + ".wlt";
    std::remove(m_path.c_str());
}

ScratchFile::~ScratchFile() { std::remove(m_path.c_str()); }

std::vector<uint8_t> ScratchFile::bytes() const
{
    std::ifstream in(m_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
