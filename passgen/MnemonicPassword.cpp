/*
 * Draws a random base password and looks for a sentence that helps to remember it.
 * generateRandomCharacters limits the non-letters and refuses bad options or lengths,
 * buildMnemonicSentence supplies the words, and the letter case is settled last. A failure of the
 * random source arrives as an exception and becomes a result code.
 */
#include "passgen/MnemonicPassword.h"

#include "passgen/MnemonicSentence.h"
#include "passgen/PasswordCore.h"
#include "passgen/RandomCharacters.h"

#include <algorithm>
#include <utility>

namespace passgen {

namespace {
constexpr int kMaxNonLetters = 3;
}

int generateMnemonicPassword(RandomSource& source, unsigned options, const char* punctuation, uint32_t size,
                             SecretText& out, SecretText& memoryAid)
{
    RandomDraw random(source);
    try {
        // The smaller of the length and 3 (size 0 and 1 are refused by the draw).
        const int maxNonLetters = static_cast<int>(std::min<uint32_t>(size - 1, kMaxNonLetters));
        SecretText base;
        if (int code = generateRandomCharacters(random, options, punctuation, maxNonLetters, size, base))
            return code;

        const unsigned letters = options & kLetterOptions;
        SecretText sentence;
        SecretText password;
        if (buildMnemonicSentence(random, base.view(), letters == kLetterOptions, sentence, password)) {
            // With capitals alone the sentence stays in lower case, and only the password is
            // raised here.
            if (letters == OptionUppercase)
                for (size_t i = 0; i < password.size(); ++i)
                    password[i] = toUpper(password[i]);
            out = std::move(password);
            memoryAid = std::move(sentence);
        } else {
            // The builder refuses more than 25 characters, but the base is still a valid password
            // and is handed out with a fixed note as its aid.
            out = std::move(base);
            memoryAid = SecretText(kPasswordTooLongAid);
        }
        return ResultSuccess;
    } catch (const RandomUnavailable&) {
        return ResultInternalFailure;
    }
}

} // namespace passgen
