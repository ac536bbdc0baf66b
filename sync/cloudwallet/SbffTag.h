#pragma once
#include <array>
#include <cstdint>

namespace Sync {

// A section tag: four ASCII characters in reading order.
using SbffTag = std::array<char, 4>;

constexpr SbffTag sbffTag(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

// Section types.
enum SbffType : uint32_t {
    kSbffNone = 0,
    kSbffBytes = 1,
    kSbffU32 = 2,
    kSbffU64 = 3,
    kSbffText = 4,
    kSbffGroupBegin = 5,
    kSbffGroupEnd = 6,
};

// Payloads are sized in 24 bits.
constexpr uint32_t kSbffMaxSize = 0xFFFFFF;

} // namespace Sync
