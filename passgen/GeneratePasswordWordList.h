#pragma once
#include <cstdint>

// The dictionary of word passwords: lower-case words (a to z) by length. Bucket n holds
// `count` words of exactly n letters stored back to back; bucket 0 is empty.
struct WordBucket {
    const char* letters;
    uint32_t count;
};

constexpr int kWordListLengths = 26;
extern const WordBucket GeneratePasswordWordList[kWordListLengths];
