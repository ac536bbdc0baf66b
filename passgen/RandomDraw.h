#pragma once
#include "passgen/RandomSource.h"

#include <cstdint>

namespace passgen {

// Raised inside the generator when its source fails; the core's entry points turn it into
// result 4, so a password is never made from a broken source.
struct RandomUnavailable {};

// Every random choice of the generator, one source word per draw (more only when a word is
// rejected). Range reduction is unbiased: the top values that would favour small results are
// drawn again, so small words always map to themselves and a scripted source stays readable.
class RandomDraw {
public:
    explicit RandomDraw(RandomSource& source) : m_source(source) {}

    uint32_t word();
    // A value in 0 .. n - 1; n is at least 1.
    uint32_t below(uint32_t n);
    bool isEven() { return (word() & 1) == 0; }

private:
    RandomSource& m_source;
};

} // namespace passgen
