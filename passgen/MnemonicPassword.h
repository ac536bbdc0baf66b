#pragma once
#include "passgen/RandomSource.h"
#include "passgen/SecretText.h"

#include <cstdint>
#include <string_view>

namespace passgen {

// The memory aid of a base password the sentence builder refuses.
constexpr std::string_view kPasswordTooLongAid = "(password too long)";

// Type 1: random characters, at most three of them not letters, with a sentence whose words
// begin with the password's characters as memory aid.
int generateMnemonicPassword(RandomSource& source, unsigned options, const char* punctuation, uint32_t size,
                             SecretText& out, SecretText& memoryAid);

} // namespace passgen
