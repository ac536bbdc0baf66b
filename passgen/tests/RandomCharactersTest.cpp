/*
 * Checks the draw of random characters on which other password types build. Each character takes
 * two draws, one for the generator and one for the value within it. A limit can cap the
 * non-letters, and a digit may be put in afterwards. Scripts trace single results, and used()
 * shows that no draw was added or skipped.
 */
#include "TestRandomSources.h"

#include "passgen/PasswordCore.h"
#include "passgen/RandomCharacters.h"

#include <gtest/gtest.h>

#include <string>

using namespace passgen;

namespace {

SecretText draw(RandomSource& source, unsigned options, const char* punctuation, int maxNonLetters, uint32_t size)
{
    // The RandomDraw is new for each call, but the source belongs to the caller, so its sequence
    // and its count of used words carry on.
    RandomDraw random(source);
    SecretText out;
    // EXPECT is needed here, as the ASSERT macros of GoogleTest work only in functions that return
    // void.
    EXPECT_EQ(generateRandomCharacters(random, options, punctuation, maxNonLetters, size, out), ResultSuccess);
    return out;
}

} // namespace

TEST(RandomCharacters, GeneratorsAreDigitsPunctuationThenLetters)
{
    // Generators: 0 digit, 1 punctuation, 2 lower case; each character is (generator, value).
    ScriptedRandomSource source({0, 7, 1, 1, 2, 3, 2, 25});
    EXPECT_EQ(draw(source, OptionLowercase | OptionDigits | OptionPunctuation, "!@", kNoNonLetterLimit, 5).view(),
              "7@dz");
    // Four characters at two words each. A digit was drawn, so none has to be put in afterwards.
    EXPECT_EQ(source.used(), 8u);
}

TEST(RandomCharacters, BothCasesDrawFromFiftyTwoLetters)
{
    ScriptedRandomSource source({0, 26, 0, 51, 0, 0});
    // Letters form a single generator, so its draw is 0 each time. Values 0 to 25 are lower case
    // and 26 to 51 upper case.
    EXPECT_EQ(draw(source, OptionLowercase | OptionUppercase, nullptr, kNoNonLetterLimit, 4).view(), "AZa");
}

TEST(RandomCharacters, NonLettersOverTheLimitAreDrawnAgainAndTheFirstBecomesADigit)
{
    // "5" counts, "6" and "1" are over the limit of one; then the first non-letter is drawn
    // again as a digit (9).
    ScriptedRandomSource source({0, 5, 0, 6, 1, 0, 0, 1, 1, 1, 1, 2, 9});
    EXPECT_EQ(draw(source, OptionLowercase | OptionDigits, nullptr, 1, 5).view(), "9abc");
    // Six pairs and the final digit make 13: a rejected character uses up both of its words.
    EXPECT_EQ(source.used(), 13u);
}

TEST(RandomCharacters, ADigitIsWrittenOverARandomCharacterWhenNoneWasDrawn)
{
    ScriptedRandomSource source({1, 0, 1, 1, 1, 2, 1, 4});
    // The pairs give "ABC", which has no digit. The last two words are a position and a value:
    // place 1 becomes "4".
    EXPECT_EQ(draw(source, OptionUppercase | OptionDigits, nullptr, kNoNonLetterLimit, 4).view(), "A4C");
}

TEST(RandomCharacters, LimitZeroGivesOnlyLettersAndNoLimitWithoutLetters)
{
    SeededRandomSource source(7);
    for (int i = 0; i < 200; ++i) {
        // A limit of zero also rules out the digit that would otherwise be put in.
        const std::string letters(draw(source, OptionLowercase | OptionDigits, nullptr, 0, 12).view());
        ASSERT_EQ(letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << letters;
        // Without letters the limit of one must be ignored, or the drawing could never fill five
        // places.
        const std::string digits(draw(source, OptionDigits, nullptr, 1, 6).view());
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
        ASSERT_EQ(digits.size(), 5u);
    }
}

TEST(RandomCharacters, Refusals)
{
    SeededRandomSource source(1);
    RandomDraw random(source);
    SecretText out("untouched");
    EXPECT_EQ(generateRandomCharacters(random, OptionLowercase, nullptr, kNoNonLetterLimit, 1, out),
              ResultLengthNotValid);
    EXPECT_EQ(generateRandomCharacters(random, OptionExclusions, nullptr, kNoNonLetterLimit, 5, out),
              ResultNoCharacterClass);
    EXPECT_EQ(generateRandomCharacters(random, OptionPunctuation, nullptr, kNoNonLetterLimit, 5, out),
              ResultNoPunctuation);
    EXPECT_EQ(generateRandomCharacters(random, OptionPunctuation, "", kNoNonLetterLimit, 5, out), ResultNoPunctuation);
    // None of the refusals above may write to the output.
    EXPECT_EQ(out.view(), "untouched");
}
