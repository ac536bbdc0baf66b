/*
 * Draws single characters by class and builds a mixed text from them. generateRandomCharacters
 * checks its arguments, lists the generators to choose from, fills the text and finally puts in a
 * digit where the options and the limit call for one. When the source fails, RandomUnavailable
 * passes through to the caller and `out` stays unchanged.
 */
#include "passgen/RandomCharacters.h"

#include "passgen/PasswordCore.h"

#include <utility>

namespace passgen {

char randomDigit(RandomDraw& random) { return static_cast<char>('0' + random.below(10)); }

char randomLowercase(RandomDraw& random) { return static_cast<char>('a' + random.below(26)); }

char randomUppercase(RandomDraw& random) { return static_cast<char>('A' + random.below(26)); }

char randomLetter(RandomDraw& random)
{
    // 0 to 25 give a to z and 26 to 51 give A to Z, so 26 is "A".
    const uint32_t n = random.below(52);
    return n < 26 ? static_cast<char>('a' + n) : static_cast<char>('A' + n - 26);
}

// `punctuation` must not be empty, since below needs at least 1.
char randomPunctuation(RandomDraw& random, std::string_view punctuation)
{
    return punctuation[random.below(static_cast<uint32_t>(punctuation.size()))];
}

namespace {

enum class Generator { Digit, Punctuation, Lowercase, Uppercase, Letter };

char draw(RandomDraw& random, Generator generator, std::string_view punctuation)
{
    switch (generator) {
    case Generator::Digit: return randomDigit(random);
    case Generator::Punctuation: return randomPunctuation(random, punctuation);
    case Generator::Lowercase: return randomLowercase(random);
    case Generator::Uppercase: return randomUppercase(random);
    case Generator::Letter: return randomLetter(random);
    }
    return '0';
}

} // namespace

int generateRandomCharacters(RandomDraw& random, unsigned options, const char* punctuation, int maxNonLetters,
                             uint32_t size, SecretText& out)
{
    if (size < 2)
        return ResultLengthNotValid;
    if ((options & kCharacterClassOptions) == 0)
        return ResultNoCharacterClass;
    if ((options & OptionPunctuation) && (!punctuation || !*punctuation))
        return ResultNoPunctuation;

    // A string_view can't be made from a null pointer, and null is allowed here when punctuation
    // isn't selected.
    const std::string_view currentPunctuation = punctuation ? punctuation : "";
    // Three slots are enough because letters share one. Each slot is equally likely, so with all
    // classes selected only about a third of the draws are letters.
    Generator generators[3];
    uint32_t generatorCount = 0;
    if (options & OptionDigits)
        generators[generatorCount++] = Generator::Digit;
    if (options & OptionPunctuation)
        generators[generatorCount++] = Generator::Punctuation;
    const bool letters = (options & kLetterOptions) != 0;
    if ((options & kLetterOptions) == kLetterOptions)
        generators[generatorCount++] = Generator::Letter;
    else if (options & OptionLowercase)
        generators[generatorCount++] = Generator::Lowercase;
    else if (options & OptionUppercase)
        generators[generatorCount++] = Generator::Uppercase;

    // Without letters the limit is dropped, or the loop below could never fill the text once it
    // was reached.
    const int limit = letters ? maxNonLetters : kNoNonLetterLimit;
    const uint32_t length = size - 1;
    SecretText text;
    int nonLetters = 0;
    while (text.size() < length) {
        const char c = draw(random, generators[random.below(generatorCount)], currentPunctuation);
        if (!isLetter(c)) {
            // Throws the character away and picks a generator anew; this ends because a letter
            // generator is always listed when a limit applies.
            if (limit != kNoNonLetterLimit && nonLetters >= limit)
                continue;
            ++nonLetters;
        }
        text.push_back(c);
    }

    if ((options & OptionDigits) && size >= 3 && limit != 0) {
        uint32_t firstNonLetter = length;
        bool hasDigit = false;
        for (uint32_t i = 0; i < length; ++i) {
            if (!isLetter(text[i]) && firstNonLetter == length)
                firstNonLetter = i;
            hasDigit = hasDigit || isDigit(text[i]);
        }
        if (letters && limit > 0 && firstNonLetter < length) {
            // Replaces a non-letter even if it is a digit already, so the number of non-letters
            // stays within the limit: in "ab!c" the "!" becomes a digit.
            text[firstNonLetter] = randomDigit(random);
        } else if (!hasDigit) {
            // Under a positive limit this is reached only when the text is all letters, so one
            // digit still fits.
            const uint32_t position = random.below(length);
            text[position] = randomDigit(random);
        }
    }
    out = std::move(text);
    return ResultSuccess;
}

} // namespace passgen
