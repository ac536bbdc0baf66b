/*
 * Makes a password from one word of the word list and returns the unaltered word as the memory
 * aid. The plain form spreads three padding characters around the word; the warped form
 * substitutes characters at up to three positions and adds one at the end. The requested size
 * fixes the word's length, so a list without words of that length makes generateWordPassword fail.
 * Letter case is applied last, and the results are written only on success.
 */
#include "passgen/WordPassword.h"

#include "passgen/GeneratePasswordWordList.h"
#include "passgen/PasswordCore.h"
#include "passgen/RandomCharacters.h"

#include <algorithm>
#include <utility>

namespace passgen {

namespace {

constexpr unsigned kExtraOptions = OptionDigits | OptionPunctuation;
constexpr int kPaddingCount = 3;

// Substitutes of a to z; "|" stands for itself.
constexpr std::string_view kLeetSubstitutes[26] = {
    "4@", "3d", "([{", "b", "-", "[",  "&6",  "#", "1|:!", ";)]", "<k", "1|/!", "wn",
    "~m", "*0", "qb",  "p", "w", "z5", "+7^", "v", "u",    "m",   "%k", "v",    "2s",
};

// Characters drawn for padding: digits and punctuation, or letters when neither is chosen.
unsigned extraOptions(unsigned options)
{
    return (options & kExtraOptions) ? (options & kExtraOptions) : (options & kLetterOptions);
}

} // namespace

// Answers an empty view when there is no word of that length; otherwise the view points into the
// list itself.
std::string_view pickDictionaryWord(RandomDraw& random, int length)
{
    if (length < 1 || length >= kWordListLengths || GeneratePasswordWordList[length].count == 0)
        return {};
    const WordBucket& bucket = GeneratePasswordWordList[length];
    const uint32_t index = random.below(bucket.count);
    // Words of one length lie end to end without separators: for length 5, index 2 starts at
    // letter 10.
    return std::string_view(bucket.letters + static_cast<size_t>(index) * length, length);
}

char leetCharacter(RandomDraw& random, char c)
{
    if (!isLetter(c))
        return c;
    // Capitals and small letters share one entry.
    const std::string_view substitutes = kLeetSubstitutes[isLower(c) ? c - 'a' : c - 'A'];
    switch (substitutes.size()) {
    case 1: return substitutes[0];
    case 2: return random.isEven() ? substitutes[1] : substitutes[0];
    default: return substitutes[random.below(static_cast<uint32_t>(substitutes.size()))];
    }
}

// The first character is raised half the time, then none to two random positions, which may
// repeat, so the text can stay unchanged. `text` must not be empty.
void randomCapitalise(RandomDraw& random, SecretText& text)
{
    if (random.isEven())
        text[0] = toUpper(text[0]);
    const uint32_t count = random.below(3);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t position = random.below(static_cast<uint32_t>(text.size()));
        text[position] = toUpper(text[position]);
    }
}

int generateWordPassword(RandomSource& source, unsigned options, bool warped, const char* punctuation, uint32_t size,
                         SecretText& out, SecretText& memoryAid)
{
    if ((options & kCharacterClassOptions) == 0)
        return ResultNoCharacterClass;
    if (!(options & kLetterOptions))
        return ResultNoLetters;
    if ((options & OptionPunctuation) && (!punctuation || !*punctuation))
        return ResultNoPunctuation;
    // Signed and wider than `size`, so a size of 0 becomes -1 and is refused below instead of
    // wrapping. A size of 9 means 8 characters: a word of 5 in the plain form, or of 7 in the
    // warped one.
    const int64_t length = static_cast<int64_t>(size) - 1;
    const int64_t wordLength = warped ? length - 1 : length - kPaddingCount;
    if (wordLength < 1 || wordLength >= kWordListLengths)
        return ResultLengthNotValid;

    RandomDraw random(source);
    try {
        const std::string_view word = pickDictionaryWord(random, static_cast<int>(wordLength));
        if (word.empty())
            return ResultInternalFailure;
        SecretText password;
        if (!warped) {
            SecretText padding;
            if (int code = generateRandomCharacters(random, extraOptions(options), punctuation, kNoNonLetterLimit,
                                                    kPaddingCount + 1, padding))
                return code;
            // 0 to 3 characters go in front and the rest behind: padding "7!2" with 1 gives "7",
            // the word, then "!2".
            const uint32_t before = random.below(kPaddingCount + 1);
            password.append(padding.view().substr(0, before));
            password.append(word);
            password.append(padding.view().substr(before));
        } else {
            password.append(word);
            const uint32_t n = static_cast<uint32_t>(word.size());
            // No more draws than the word has letters.
            const uint32_t substitutions = std::min(random.below(3) + 1, n);
            for (uint32_t i = 0; i < substitutions; ++i) {
                // A position can come up twice. "d" becomes "b", which a second draw may turn into
                // "3" or "d"; a digit or sign is kept as it is.
                const uint32_t position = random.below(n);
                password[position] = leetCharacter(random, password[position]);
            }
            SecretText trailing;
            if (int code = generateRandomCharacters(random, extraOptions(options), punctuation, kNoNonLetterLimit, 2,
                                                    trailing))
                return code;
            password.append(trailing.view());
        }

        // Covers padding and substitutes as well as the word. With lower case alone, the text is
        // left as it stands.
        const unsigned letters = options & kLetterOptions;
        if (letters == OptionUppercase) {
            for (size_t i = 0; i < password.size(); ++i)
                password[i] = toUpper(password[i]);
        } else if (letters == kLetterOptions) {
            randomCapitalise(random, password);
        }
        out = std::move(password);
        memoryAid = SecretText(word);
        return ResultSuccess;
    } catch (const RandomUnavailable&) {
        return ResultInternalFailure;
    }
}

} // namespace passgen
