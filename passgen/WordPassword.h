#pragma once
#include "passgen/RandomDraw.h"
#include "passgen/SecretText.h"

#include <cstdint>
#include <string_view>

namespace passgen {

// Types 3 and 4: a dictionary word of size - 4 letters padded with three digits or
// punctuation characters, or (warped) a word of size - 2 letters with look-alike substitutions
// and one trailing character. The memory aid is the word as the dictionary has it.
int generateWordPassword(RandomSource& source, unsigned options, bool warped, const char* punctuation, uint32_t size,
                         SecretText& out, SecretText& memoryAid);

// A word of `length` letters from the dictionary; empty when it has no such length.
std::string_view pickDictionaryWord(RandomDraw& random, int length);

// A look-alike of a letter of either case; other characters stay as they are.
char leetCharacter(RandomDraw& random, char c);

// Upper-cases the first character half of the time, then up to two characters at random.
void randomCapitalise(RandomDraw& random, SecretText& text);

} // namespace passgen
