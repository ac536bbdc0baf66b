#pragma once
#include <cstddef>
#include <cstdint>

namespace Sync {

// One numbered sync message: its id (2-237) and its UTF-8 text.
struct NumberedText {
    uint32_t id;
    const char* text;
};

// In ascending id order.
extern const NumberedText kNumberedTexts[];
extern const size_t kNumberedTextCount;

} // namespace Sync
