#pragma once
#include "passgen/RandomDraw.h"
#include "passgen/SecretText.h"

#include <cstdint>
#include <vector>

namespace passgen {

// The pronounceable word generator of FIPS PUB 181: units are drawn by the standard's weights
// and kept or rejected by its unit and digram rules; syllables are built one at a time and the
// hyphenated form records where they break.
class PronounceableWordGenerator {
public:
    explicit PronounceableWordGenerator(RandomDraw& random) : m_random(random) {}

    // A word of minLength to maxLength lower-case letters in `word`, the same with "-" between
    // syllables in `hyphenated`. Answers the number of letters, or -1 when the lengths make no
    // word (below 1, or minimum above maximum).
    int getPronounceableWord(SecretText& word, SecretText& hyphenated, int minLength, int maxLength);

    // One unit index drawn by the weights; a vowel when `vowel` is set.
    uint8_t randomUnit(bool vowel);

private:
    using Units = std::vector<uint8_t>;

    void randomWord(SecretText& word, SecretText& hyphenated, int length);
    Units getSyllable(int lengthLeftInWord);
    bool improperWord(const Units& units) const;
    bool haveInitialY(const Units& syllable) const;
    bool haveFinalSplit(const Units& syllable) const;
    bool illegalPlacement(const Units& syllable) const;

    RandomDraw& m_random;
    // Units that a syllable pushed to the start of the next one: m_saved[1] then m_saved[0].
    int m_savedCount = 0;
    uint8_t m_saved[2] = {};
};

} // namespace passgen
