#pragma once
#include <cstdint>

namespace passgen {

// Where the generator's randomness comes from: the platform's crypto service in the
// application, a scripted sequence in tests.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // One uniformly distributed 32-bit word; false when no more randomness can be had.
    virtual bool nextWord(uint32_t& word) = 0;
};

} // namespace passgen
