#pragma once
#include "passgen/RandomDraw.h"
#include "passgen/SecretText.h"

#include <cstdint>
#include <string_view>

namespace passgen {

constexpr int kNoNonLetterLimit = -1;

char randomDigit(RandomDraw& random);
char randomLowercase(RandomDraw& random);
char randomUppercase(RandomDraw& random);
// Draws from 52: a to z, then A to Z.
char randomLetter(RandomDraw& random);
char randomPunctuation(RandomDraw& random, std::string_view punctuation);

// Fills `out` with size - 1 characters, each from a generator chosen at random among those the
// options select (digits, punctuation, one letter generator). With letters selected, at most
// maxNonLetters characters are not letters (kNoNonLetterLimit: no limit). Checks size, class
// and punctuation (results 2, 1, 3); `out` is only written on success.
int generateRandomCharacters(RandomDraw& random, unsigned options, const char* punctuation, int maxNonLetters,
                             uint32_t size, SecretText& out);

} // namespace passgen
