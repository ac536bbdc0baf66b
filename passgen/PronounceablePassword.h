#pragma once
#include "passgen/RandomSource.h"
#include "passgen/SecretText.h"

#include <cstdint>
#include <vector>

namespace passgen {

// Type 2: pronounceable syllables followed by up to three digits or punctuation characters;
// the memory aid is the pieces joined by "-". Without letters it is type 0's characters and
// gives no memory aid (memoryAidMade false).
int generatePronounceablePassword(RandomSource& source, unsigned options, const char* punctuation, uint32_t size,
                                  SecretText& out, SecretText& memoryAid, bool& memoryAidMade);

// The pieces joined by "-", with none between two neighbours that both begin with a non-letter
// ("ba", "ro", "nite", "7", "2" give "ba-ro-nite-72").
SecretText joinMemoryAid(const std::vector<SecretText>& pieces);

} // namespace passgen
