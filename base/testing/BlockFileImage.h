#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace blockfiletest {

// Writes block-file images byte by byte from the file format's tables, independently of the
// block file's own code, so that tests check its reader against the format itself.
class BlockFileImage {
public:
    // An image of `blocks` zeroed 512-byte blocks; access format 2 (16-bit pointers) or 3.
    BlockFileImage(int accessFormat, uint32_t blocks);

    uint8_t* block(uint32_t number) { return bytes.data() + size_t(number) * 512; }
    void put16(size_t offset, uint16_t value);
    void put32(size_t offset, uint32_t value);
    // A pointer of the format's width.
    void putPointer(size_t offset, uint32_t value);

    // Signature, banner, markers, block size, format, root, block count and commit counter.
    void writeHeader(uint32_t root, uint32_t blockCount, uint32_t commitCounter,
                     const std::string& banner = "\r\n\r\nThis is an Velmo Software data file.");
    // Sets the checksum so that the header's 256 words sum to 0.
    void seal();

    struct Entry {
        uint16_t blockCount = 0;
        uint8_t depth = 0;
        uint8_t grown = 0;
        uint8_t type = 0;
        uint8_t flags = 0;
        uint16_t info = 0;
        uint16_t info2 = 0;
        uint16_t changeCounter = 0;
        std::vector<uint32_t> slots;
    };
    void setEntry(uint32_t directoryBlock, uint32_t entry, const Entry& value);
    void setIndexPointer(uint32_t block, uint32_t i, uint32_t value);
    void markUsed(uint32_t bitmapBlock, std::initializer_list<uint32_t> blocks);
    void markUsedRange(uint32_t bitmapBlock, uint32_t first, uint32_t end);
    // Fills a data block with bytes that name it.
    void fillData(uint32_t block, uint32_t tag);
    static std::vector<uint8_t> dataPattern(uint32_t tag);

    int format;
    std::vector<uint8_t> bytes;
};

} // namespace blockfiletest
