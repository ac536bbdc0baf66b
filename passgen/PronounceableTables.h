#pragma once
#include <cstdint>

// The tables of FIPS PUB 181, Automated Password Generator, as published: the units a word is
// made of with their rules, the rules for each pair of units, and the weighted choice lists.
namespace passgen::fips181 {

enum UnitRule : uint8_t {
    NoSpecial = 0,
    AlternateVowel = 01,
    Vowel = 02,
    NoFinalSplit = 04,
    NotBeginSyllable = 010,
};

enum DigramRule : uint8_t {
    AnyCombination = 0,
    NotEnd = 01,
    End = 02,
    Suffix = 04,
    IllegalPair = 010,
    Prefix = 020,
    Break = 040,
    NotBegin = 0100,
    Begin = 0200,
};

struct Unit {
    const char* code;
    uint8_t rules;
};

constexpr int kUnitCount = 34;
constexpr int kUnitWeightCount = 214;
constexpr int kVowelWeightCount = 12;

// "a" to "z" without "q", then "ch", "gh", "ph", "rh", "sh", "th", "wh", "qu", "ck".
extern const Unit kUnits[kUnitCount];
// kDigram[first][second]: the DigramRule bits of the pair.
extern const uint8_t kDigram[kUnitCount][kUnitCount];
// Unit indexes, each repeated by its weight in English; the vowel list when a vowel is needed.
extern const uint8_t kUnitWeights[kUnitWeightCount];
extern const uint8_t kVowelWeights[kVowelWeightCount];

} // namespace passgen::fips181
