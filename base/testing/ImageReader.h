#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace blockfiletest {

// Reads a block-file image by the layout constants alone, independently of the block file's own
// code: the header, every section in use, its data, and which blocks are referenced and marked
// in the bitmap.
struct ImageSection {
    uint8_t type = 0;
    uint8_t flags = 0;
    uint8_t depth = 0;
    uint16_t info = 0;
    uint16_t info2 = 0;
    uint16_t changeCounter = 0;
    std::vector<uint32_t> dataBlocks; // 0 for a block not present
    std::vector<uint8_t> content;     // the data blocks in order, absent ones as zeros
};

struct ImageState {
    std::string error; // empty when the image could be read
    int format = 0;
    uint32_t root = 0;
    uint32_t blockCount = 0;
    uint32_t commitCounter = 0;
    std::vector<uint8_t> appArea;
    std::map<uint32_t, ImageSection> sections;
    std::map<uint32_t, int> references; // block -> times referenced, block 0 included
    std::vector<uint32_t> bitmap;       // blocks marked in use

    // Everything a reader of the wallet can see: the application area and the record sections.
    std::vector<uint8_t> digest() const;
};

ImageState readImage(const std::vector<uint8_t>& bytes);

} // namespace blockfiletest
