/*
 * Checks pronounceable passwords from the bottom up: the unit tables, the generator that joins
 * weighted units into a word with syllable breaks, the joining of the memory aid, and the finished
 * password of syllables followed by digits or punctuation. Scripted sources supply the draws in
 * the exact order the code takes them, so a changed order breaks those tests. Seeded sources check
 * rules that must hold for words of many lengths.
 */
#include "TestRandomSources.h"

#include "passgen/PasswordCore.h"
#include "passgen/PronounceablePassword.h"
#include "passgen/PronounceableTables.h"
#include "passgen/PronounceableWordGenerator.h"

#include <gtest/gtest.h>

#include <string>

using namespace passgen;
using namespace passgen::fips181;

TEST(PronounceableTables, ThirtyFourUnitsInTheStandardsOrder)
{
    // The weight tables refer to units by their index, so the order matters as much as the
    // content. There is no plain "q": it exists only within "qu", at index 32.
    const char* const expected[] = {"a", "b",  "c",  "d",  "e",  "f",  "g",  "h",  "i",  "j", "k", "l",
                                    "m", "n",  "o",  "p",  "r",  "s",  "t",  "u",  "v",  "w", "x", "y",
                                    "z", "ch", "gh", "ph", "rh", "sh", "th", "wh", "qu", "ck"};
    // Must stop the test on failure, because the loop below uses kUnitCount to index this array.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(kUnitCount));
    for (int i = 0; i < kUnitCount; ++i)
        EXPECT_STREQ(kUnits[i].code, expected[i]);
    std::string vowels;
    for (const Unit& unit : kUnits)
        if (unit.rules & Vowel)
            vowels += unit.code;
    // "y" carries the vowel flag too, so it can be drawn where a vowel is asked for.
    EXPECT_EQ(vowels, "aeiouy");
    // The entries are indexes into kUnits. A consonant among them would break a draw that asks for
    // a vowel.
    for (uint8_t unit : kVowelWeights)
        EXPECT_TRUE(kUnits[unit].rules & Vowel) << kUnits[unit].code;
}

TEST(PronounceableWordGenerator, UnitsAreDrawnThroughTheWeightTables)
{
    // Index 14 of the weights is the first "b"; the last entries are "qu" and "ck".
    ScriptedRandomSource source({0, 14, 212, 213, 11, 0});
    RandomDraw random(source);
    PronounceableWordGenerator generator(random);
    EXPECT_STREQ(kUnits[generator.randomUnit(false)].code, "a");
    EXPECT_STREQ(kUnits[generator.randomUnit(false)].code, "b");
    EXPECT_STREQ(kUnits[generator.randomUnit(false)].code, "qu");
    EXPECT_STREQ(kUnits[generator.randomUnit(false)].code, "ck");
    // With true the draw uses the vowel table, which has its own indexes: 11 is "y" there, while 0
    // is "a" in both tables.
    EXPECT_STREQ(kUnits[generator.randomUnit(true)].code, "y");
    EXPECT_STREQ(kUnits[generator.randomUnit(true)].code, "a");
}

TEST(PronounceableWordGenerator, AScriptedWord)
{
    // Length draw, then "b" and "a": one syllable that ends with the word.
    ScriptedRandomSource source({0, 14, 0});
    RandomDraw random(source);
    PronounceableWordGenerator generator(random);
    SecretText word;
    SecretText hyphenated;
    // Shortest and longest length are both 2, yet the length draw still takes a word from the
    // source, hence the leading 0 in the script. The return value is the length of the word made.
    ASSERT_EQ(generator.getPronounceableWord(word, hyphenated, 2, 2), 2);
    EXPECT_EQ(word.view(), "ba");
    EXPECT_EQ(hyphenated.view(), "ba");
}

TEST(PronounceableWordGenerator, WordsHaveTheAskedLengthAndTheirSyllableBreaks)
{
    SeededRandomSource source(181);
    RandomDraw random(source);
    for (int length = 1; length <= 25; ++length) {
        for (int i = 0; i < 40; ++i) {
            // The generator is new for each word, but the random draw is shared, so the sequence
            // runs on and the words differ.
            PronounceableWordGenerator generator(random);
            SecretText word;
            SecretText hyphenated;
            ASSERT_EQ(generator.getPronounceableWord(word, hyphenated, length, length), length);
            const std::string letters(word.view());
            std::string joined(hyphenated.view());
            ASSERT_EQ(letters.size(), static_cast<size_t>(length));
            ASSERT_EQ(letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << letters;
            // Two hyphens in a row would mean an empty syllable, and so would a hyphen at either
            // end.
            ASSERT_EQ(joined.find("--"), std::string::npos) << joined;
            ASSERT_NE(joined.front(), '-');
            ASSERT_NE(joined.back(), '-');
            std::erase(joined, '-');
            // Without its hyphens the second form must be the word itself, letter for letter.
            ASSERT_EQ(joined, letters);
            // "qu" is a single unit, so a "q" must never stand alone. At the end of a word substr
            // returns just "q", which fails the comparison as it should.
            for (size_t q = letters.find('q'); q != std::string::npos; q = letters.find('q', q + 1))
                ASSERT_EQ(letters.substr(q, 2), "qu") << letters;
        }
    }
}

TEST(PronounceableWordGenerator, LengthsThatMakeNoWord)
{
    SeededRandomSource source(1);
    RandomDraw random(source);
    PronounceableWordGenerator generator(random);
    SecretText word;
    SecretText hyphenated;
    // A negative result stands for failure, here for a length of zero and then for a minimum above
    // the maximum.
    EXPECT_LT(generator.getPronounceableWord(word, hyphenated, 0, 0), 0);
    EXPECT_LT(generator.getPronounceableWord(word, hyphenated, 5, 4), 0);
}

TEST(JoinMemoryAid, NoHyphenBetweenTwoNonLetterPieces)
{
    auto join = [](std::initializer_list<const char*> pieces) {
        std::vector<SecretText> texts;
        for (const char* piece : pieces)
            texts.emplace_back(piece);
        return std::string(joinMemoryAid(texts).view());
    };
    // A hyphen is left out only where both neighbours are non-letters: "7" and "2" join to "72",
    // but "nite" and "7" are kept apart.
    EXPECT_EQ(join({"ba", "ro", "nite", "7", "2"}), "ba-ro-nite-72");
    // The "!" follows "7" directly, yet the "x" after it gets a hyphen because one of the two
    // pieces is a letter.
    EXPECT_EQ(join({"Ba", "7", "!", "x"}), "Ba-7!-x");
    EXPECT_EQ(join({"ba"}), "ba");
}

namespace {

struct Pronounced {
    int code;
    std::string password;
    std::string memoryAid;
    bool memoryAidMade;
};

Pronounced pronounce(RandomSource& source, unsigned options, const char* punctuation, uint32_t size)
{
    SecretText out;
    SecretText aid;
    // Starts as true, so that a false in the result can only come from the generator.
    bool made = true;
    const int code = generatePronounceablePassword(source, options, punctuation, size, out, aid, made);
    return {code, std::string(out.view()), std::string(aid.view()), made};
}

} // namespace

TEST(PronounceablePassword, ScriptedSyllablesThenTheirExtras)
{
    // Length 3 with digits: the word "ba" (length draw, b, a), then two digits drawn (generator,
    // value) of which the first is kept.
    ScriptedRandomSource lower({0, 14, 0, 0, 7, 0, 3});
    // Size 4 means three characters, two letters and one extra. The second digit drawn, 3, is
    // dropped but still uses up its two words of the script.
    EXPECT_EQ(pronounce(lower, OptionLowercase | OptionDigits, nullptr, 4).password, "ba7");

    // Both cases: an even draw upper-cases the syllable's first letter.
    ScriptedRandomSource both({0, 14, 0, 2, 0, 7, 0, 3});
    // The case draw, 2, comes after the word's units and before the extras. The hyphen appears
    // only in the memory aid, not in the password.
    const Pronounced result = pronounce(both, OptionLowercase | OptionUppercase | OptionDigits, nullptr, 4);
    EXPECT_EQ(result.password, "Ba7");
    EXPECT_EQ(result.memoryAid, "Ba-7");
    EXPECT_TRUE(result.memoryAidMade);
}

TEST(PronounceablePassword, LettersThenExtrasByLength)
{
    struct LengthCase {
        unsigned options;
        uint32_t length;
        size_t letters;
    };
    // The number of extras grows with the length: none at 1, one at 2, 3 and 7, two at 8, and
    // three at 12 and still at 30. Without digits or punctuation every character is a letter.
    const LengthCase cases[] = {
        {OptionLowercase | OptionDigits, 1, 1},
        {OptionLowercase | OptionDigits, 2, 1},
        {OptionLowercase | OptionDigits, 3, 2},
        {OptionLowercase | OptionDigits, 7, 6},
        {OptionLowercase | OptionDigits, 8, 6},
        {OptionLowercase | OptionDigits, 12, 9},
        {OptionLowercase | OptionDigits, 30, 27},
        {OptionLowercase | OptionPunctuation, 12, 9},
        {OptionLowercase, 12, 12},
    };
    SeededRandomSource source(2);
    for (const LengthCase& c : cases) {
        for (int i = 0; i < 20; ++i) {
            // The punctuation is passed in each case, but must have no effect unless its option
            // bit is set; the digit rows check this.
            const Pronounced result = pronounce(source, c.options, "!@", c.length + 1);
            ASSERT_EQ(result.code, ResultSuccess);
            ASSERT_EQ(result.password.size(), c.length);
            const std::string letters = result.password.substr(0, c.letters);
            const std::string extras = result.password.substr(c.letters);
            EXPECT_EQ(letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << result.password;
            EXPECT_EQ(extras.find_first_not_of(c.options & OptionDigits ? "0123456789" : "!@"), std::string::npos)
                << result.password;
            std::string aid = result.memoryAid;
            std::erase(aid, '-');
            EXPECT_EQ(aid, result.password);
            if (!extras.empty()) {
                // The extras form one block at the end of the memory aid, with a hyphen before it
                // and none inside. Length 12 ends in a hyphen and three characters.
                EXPECT_EQ(result.memoryAid.substr(result.memoryAid.size() - extras.size() - 1), "-" + extras);
            }
        }
    }
}

TEST(PronounceablePassword, CaseOptions)
{
    SeededRandomSource source(3);
    bool sawUpper = false;
    bool sawLower = false;
    for (int i = 0; i < 50; ++i) {
        const Pronounced upper = pronounce(source, OptionUppercase, nullptr, 11);
        ASSERT_EQ(upper.password.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
        const Pronounced both = pronounce(source, OptionLowercase | OptionUppercase, nullptr, 11);
        // Only the first letter of a syllable may be upper case.
        for (size_t at = 0; at < both.memoryAid.size(); ++at) {
            const char c = both.memoryAid[at];
            // The memory aid is scanned instead of the password because only its hyphens show
            // where a syllable starts.
            const bool starts = at == 0 || both.memoryAid[at - 1] == '-';
            if (isUpper(c)) {
                ASSERT_TRUE(starts) << both.memoryAid;
                sawUpper = true;
            } else if (starts) {
                sawLower = true;
            }
        }
    }
    // Both cases must turn up at syllable starts. Without these two checks, a generator that never
    // used a capital would pass.
    EXPECT_TRUE(sawUpper);
    EXPECT_TRUE(sawLower);
}

TEST(PronounceablePassword, WithoutLettersItIsRandomCharactersWithoutMemoryAid)
{
    SeededRandomSource source(4);
    const Pronounced result = pronounce(source, OptionDigits, nullptr, 9);
    ASSERT_EQ(result.code, ResultSuccess);
    EXPECT_EQ(result.password.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(result.password.size(), 8u);
    // With no syllables there is nothing to remember, and the flag tells the caller so although
    // the call succeeds.
    EXPECT_FALSE(result.memoryAidMade);
}

TEST(PronounceablePassword, Refusals)
{
    SeededRandomSource source(5);
    EXPECT_EQ(pronounce(source, OptionLowercase, nullptr, 1).code, ResultLengthNotValid);
    EXPECT_EQ(pronounce(source, OptionLowercase | OptionPunctuation, nullptr, 8).code, ResultNoPunctuation);
    // Digits alone take the path of plain random characters, so the length check is tested there
    // as well.
    EXPECT_EQ(pronounce(source, OptionDigits, nullptr, 1).code, ResultLengthNotValid);
    EXPECT_EQ(pronounce(source, OptionExclusions, nullptr, 8).code, ResultNoCharacterClass);
    FailingRandomSource broken;
    EXPECT_EQ(pronounce(broken, OptionLowercase, nullptr, 8).code, ResultInternalFailure);
}
