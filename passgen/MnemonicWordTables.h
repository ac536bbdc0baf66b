#pragma once
#include <cstdint>

// Words for memory-aid sentences, by kind and initial letter (a to z). The kinds, in the
// order a sentence uses them: adjectives, plural nouns, verbs in the past tense, adverbs and
// words ending in -ing.
struct MnemonicWordList {
    const char* const* words;
    uint32_t count;
};

constexpr int kMnemonicKinds = 5;
extern const MnemonicWordList kMnemonicWordTables[kMnemonicKinds][26];
