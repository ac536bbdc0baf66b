#pragma once
#include "passgen/RandomSource.h"
#include "passgen/SecretText.h"

#include <cstdint>
#include <string_view>

namespace passgen {

// Type 0: size - 1 characters drawn from the pool of the selected classes (less the
// exclusions with option 16). From 8 characters on, every selected class is present.
int generateRandomPassword(RandomSource& source, unsigned options, const char* punctuation, const char* exclusions,
                           uint32_t size, SecretText& out);

// True when the candidate holds each selected class; shorter than 8 characters always passes.
bool checkCharacterClasses(unsigned options, std::string_view punctuation, std::string_view candidate);

} // namespace passgen
