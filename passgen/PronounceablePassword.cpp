/*
 * Builds a password from a pronounceable word and, if asked for, a few digits or punctuation
 * characters at its end. The generator's hyphenated form is cut into syllables, their case is set,
 * and each extra character is added as a piece of its own. The same list of pieces then gives both
 * the password, joined without separators, and the memory aid.
 */
#include "passgen/PronounceablePassword.h"

#include "passgen/PasswordCore.h"
#include "passgen/PronounceableWordGenerator.h"
#include "passgen/RandomCharacters.h"

#include <algorithm>
#include <utility>

namespace passgen {

namespace {

constexpr unsigned kExtraOptions = OptionDigits | OptionPunctuation;

// Lengths 2 to 7 get one extra, 8 to 11 two and longer ones three; length 1 gets none. Without the
// special case 2 and 3 would divide to 0.
int extraCount(unsigned options, int length)
{
    if (!(options & kExtraOptions))
        return 0;
    if (length == 2 || length == 3)
        return 1;
    return std::min(length / 4, 3);
}

std::vector<SecretText> splitSyllables(std::string_view hyphenated)
{
    // Starts with one empty piece so that back() is valid for the first character.
    std::vector<SecretText> syllables(1);
    for (char c : hyphenated) {
        if (c == '-')
            syllables.emplace_back();
        else
            syllables.back().push_back(c);
    }
    return syllables;
}

} // namespace

SecretText joinMemoryAid(const std::vector<SecretText>& pieces)
{
    SecretText joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Leaves out the hyphen only between two pieces that both start with a non-letter: ab, cd,
        // 7 and ! give "ab-cd-7!". Pieces must not be empty, as front() reads their first
        // character.
        if (i > 0 && !(!isLetter(pieces[i - 1].view().front()) && !isLetter(pieces[i].view().front())))
            joined.push_back('-');
        joined.append(pieces[i].view());
    }
    return joined;
}

int generatePronounceablePassword(RandomSource& source, unsigned options, const char* punctuation, uint32_t size,
                                  SecretText& out, SecretText& memoryAid, bool& memoryAidMade)
{
    memoryAidMade = false;
    RandomDraw random(source);
    try {
        // Without letters there are no syllables to form, so plain random characters are drawn and
        // memoryAidMade stays false.
        if (!(options & kLetterOptions))
            return generateRandomCharacters(random, options, punctuation, kNoNonLetterLimit, size, out);
        if (size < 2)
            return ResultLengthNotValid;
        if ((options & OptionPunctuation) && (!punctuation || !*punctuation))
            return ResultNoPunctuation;

        const int length = static_cast<int>(size - 1);
        const int extras = extraCount(options, length);
        SecretText word;
        SecretText hyphenated;
        PronounceableWordGenerator generator(random);
        // Equal limits ask for an exact length: for 10 characters with two extras the word has 8.
        if (generator.getPronounceableWord(word, hyphenated, length - extras, length - extras) < 0)
            return ResultInternalFailure;

        std::vector<SecretText> pieces = splitSyllables(hyphenated.view());
        const unsigned letters = options & kLetterOptions;
        for (SecretText& syllable : pieces) {
            if (letters == OptionUppercase) {
                for (size_t i = 0; i < syllable.size(); ++i)
                    syllable[i] = toUpper(syllable[i]);
            } else if (letters == kLetterOptions && isLower(syllable[0]) && random.isEven()) {
                syllable[0] = toUpper(syllable[0]);
            }
        }

        if (extras > 0) {
            SecretText drawn;
            // Draws twice as many characters as needed, and the loop below keeps every second one:
            // three extras ask for size 7, which is 6 characters, and use positions 0, 2 and 4.
            const int code = generateRandomCharacters(random, options & kExtraOptions, punctuation, kNoNonLetterLimit,
                                                      static_cast<uint32_t>(2 * extras + 1), drawn);
            if (code != ResultSuccess)
                return code;
            for (int i = 0; i < extras; ++i)
                pieces.emplace_back(drawn.view().substr(2 * i, 1));
        }

        SecretText password;
        for (const SecretText& piece : pieces)
            password.append(piece.view());
        out = std::move(password);
        memoryAid = joinMemoryAid(pieces);
        memoryAidMade = true;
        return ResultSuccess;
    } catch (const RandomUnavailable&) {
        return ResultInternalFailure;
    }
}

} // namespace passgen
