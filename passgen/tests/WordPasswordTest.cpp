/*
 * Checks the built-in word list, the passwords made from its words, and the memory aid that comes
 * back with each password. Two styles are covered: a plain word padded with three characters, and
 * a warped word with look-alike substitutions and one character at its end. The password tests go
 * through one helper that turns both secret outputs into ordinary strings. Where the exact result
 * matters a script supplies the draws, and its words must stand in the order in which the
 * generator draws them.
 */
#include "TestRandomSources.h"

#include "passgen/GeneratePasswordWordList.h"
#include "passgen/PasswordCore.h"
#include "passgen/WordPassword.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace passgen;

namespace {

// The order matters to ScriptedWarpedWord, where draw 2 has to pick "=".
constexpr const char* kWarpedPunctuation = "-_=.,>";
constexpr unsigned kWarpedExtras = OptionDigits | OptionPunctuation;

// Words of one length lie end to end without separators, so the first length characters are the
// word at index 0, the one a zero draw picks.
std::string firstWord(int length) { return std::string(GeneratePasswordWordList[length].letters, length); }

struct Worded {
    int code;
    std::string password;
    std::string memoryAid;
};

// Both outputs start as "untouched", so a refusal that wrote to either of them would show. The
// size is one more than the password length.
Worded word(RandomSource& source, unsigned options, bool warped, const char* punctuation, uint32_t size)
{
    SecretText out("untouched");
    SecretText aid("untouched");
    const int code = generateWordPassword(source, options, warped, punctuation, size, out, aid);
    return {code, std::string(out.view()), std::string(aid.view())};
}

} // namespace

TEST(GeneratePasswordWordList, BucketsHoldDistinctWordsOfTheirLength)
{
    // Indexed by word length: sizes[5] is 5678, the expected number of five-letter words.
    const uint32_t sizes[] = {0,    104,  766,  1650, 3692, 5678, 8136, 9572, 10149, 9701, 7938, 5821, 3935,
                              2628, 1649, 1052, 641,  460,  304,  231,  116,  80,    60,   40,   31,   28};
    EXPECT_EQ(GeneratePasswordWordList[0].count, 0u);
    for (int length = 1; length < kWordListLengths; ++length) {
        const WordBucket& bucket = GeneratePasswordWordList[length];
        ASSERT_GT(bucket.count, 0u) << length;
        // Debian's lists hold fewer very short and very long words than the buckets take.
        if (length >= 4 && length <= 21)
            EXPECT_EQ(bucket.count, sizes[length]) << length;
        else
            EXPECT_LE(bucket.count, sizes[length]) << length;
        // Starting from the empty string, a strict less-than against the previous word proves both
        // sorted order and the absence of duplicates in one pass.
        std::string previous;
        for (uint32_t i = 0; i < bucket.count; ++i) {
            // The word at index i starts at i times length, so the third five-letter word starts
            // at offset 10.
            const std::string w(bucket.letters + static_cast<size_t>(i) * length, length);
            ASSERT_EQ(w.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << w;
            ASSERT_LT(previous, w);
            previous = w;
        }
    }
}

TEST(WordPassword, LengthRules)
{
    struct LengthCase {
        bool warped;
        uint32_t length;
        int code;
        size_t wordLength;
    };
    // A padded word gives three characters to the padding, so lengths 4 to 28 hold words of 1 to
    // 25 letters. A warped word gives up one, so lengths 2 to 26 do.
    const LengthCase cases[] = {
        {false, 3, ResultLengthNotValid, 0},
        {false, 4, ResultSuccess, 1},
        {false, 28, ResultSuccess, 25},
        {false, 29, ResultLengthNotValid, 0},
        {true, 1, ResultLengthNotValid, 0},
        {true, 2, ResultSuccess, 1},
        {true, 26, ResultSuccess, 25},
        {true, 27, ResultLengthNotValid, 0},
        {false, 0xFFFFFFFF, ResultLengthNotValid, 0},
    };
    SeededRandomSource source(3);
    for (const LengthCase& c : cases) {
        const unsigned options = OptionLowercase | (c.warped ? kWarpedExtras : OptionDigits);
        // Adding 1 turns 0xFFFFFFFF into size 0 by unsigned wrap-around, and that must be refused
        // as a bad length.
        const Worded result = word(source, options, c.warped, kWarpedPunctuation, c.length + 1);
        ASSERT_EQ(result.code, c.code) << c.length;
        if (c.code != ResultSuccess) {
            EXPECT_EQ(result.password, "untouched");
            EXPECT_EQ(result.memoryAid, "untouched");
            continue;
        }
        EXPECT_EQ(result.password.size(), c.length);
        EXPECT_EQ(result.memoryAid.size(), c.wordLength);
        if (c.warped) {
            EXPECT_NE(std::string("0123456789-_=.,>").find(result.password.back()), std::string::npos);
        }
    }
}

TEST(WordPassword, Refusals)
{
    SeededRandomSource source(4);
    EXPECT_EQ(word(source, 0, false, nullptr, 10).code, ResultNoCharacterClass);
    // Exclusions are an option but not a class of characters, so alone they select nothing to
    // build from.
    EXPECT_EQ(word(source, OptionExclusions, false, nullptr, 10).code, ResultNoCharacterClass);
    EXPECT_EQ(word(source, OptionDigits | OptionPunctuation, false, "!", 10).code, ResultNoLetters);
    EXPECT_EQ(word(source, OptionLowercase | OptionPunctuation, false, nullptr, 10).code, ResultNoPunctuation);
    // Size 2 means one character, which is too short for a padded word as well, yet the empty
    // punctuation is what gets reported: that check comes before the length.
    EXPECT_EQ(word(source, OptionLowercase | OptionPunctuation, false, "", 2).code, ResultNoPunctuation);
    FailingRandomSource broken;
    EXPECT_EQ(word(broken, OptionLowercase, false, nullptr, 10).code, ResultInternalFailure);
}

TEST(WordPassword, ScriptedPaddedWord)
{
    // Word index 0, three digits (generator, value), then one of them before the word.
    ScriptedRandomSource source({0, 0, 1, 0, 2, 0, 3, 1});
    // Size 9 means eight characters, three of them digits, which leaves a five-letter word. The
    // script holds just the eight draws needed, so one more would fail the call.
    const Worded result = word(source, OptionLowercase | OptionDigits, false, nullptr, 9);
    ASSERT_EQ(result.code, ResultSuccess);
    EXPECT_EQ(result.password, "1" + firstWord(5) + "23");
    EXPECT_EQ(result.memoryAid, firstWord(5));
}

TEST(WordPassword, ScriptedWarpedWord)
{
    const std::string w = firstWord(5);
    // The script counts on the first letter having "4" as a look-alike. A list that began with
    // another letter would stop here and not at a puzzling mismatch below.
    ASSERT_EQ(w[0], 'a');
    // Word index 0; two substitutions, both at position 0 ("a" becomes "4" on an odd draw, and
    // "4" stays); then the punctuation generator's "=".
    ScriptedRandomSource lower({0, 1, 0, 1, 0, 1, 2});
    const Worded result = word(lower, OptionLowercase | kWarpedExtras, true, kWarpedPunctuation, 7);
    ASSERT_EQ(result.code, ResultSuccess);
    EXPECT_EQ(result.password, "4" + w.substr(1) + "=");
    EXPECT_EQ(result.memoryAid, w);

    // Both cases: the first character is tried (even), then one more at position 1.
    ScriptedRandomSource both({0, 1, 0, 1, 0, 1, 2, 2, 1, 1});
    const Worded capitalised = word(both, kLetterOptions | kWarpedExtras, true, kWarpedPunctuation, 7);
    // Position 0 already holds "4", which has no upper case, so the one visible capital is at
    // position 1. The memory aid keeps the plain word.
    std::string expected = "4" + w.substr(1) + "=";
    expected[1] = static_cast<char>(std::toupper(expected[1]));
    EXPECT_EQ(capitalised.password, expected);
    EXPECT_EQ(capitalised.memoryAid, w);
}

TEST(WordPassword, UpperCaseOnlyRaisesEveryLetter)
{
    SeededRandomSource source(5);
    for (int i = 0; i < 50; ++i) {
        // Size 12 gives a ten-letter word and one end character. Digits and marks pass the loop
        // below, as it looks for lower-case letters alone.
        const Worded result = word(source, OptionUppercase | kWarpedExtras, true, kWarpedPunctuation, 12);
        ASSERT_EQ(result.code, ResultSuccess);
        for (char c : result.password)
            ASSERT_FALSE(isLower(c)) << result.password;
    }
}

TEST(LeetCharacter, LookAlikes)
{
    ScriptedRandomSource source({1, 0, 2, 1, 2});
    RandomDraw random(source);
    // Neither E nor 7 offers a choice, so no word is drawn for them. A needless draw would also
    // shift the script for the calls below.
    EXPECT_EQ(leetCharacter(random, 'E'), '-');
    EXPECT_EQ(leetCharacter(random, '7'), '7');
    EXPECT_EQ(source.used(), 0u);
    EXPECT_EQ(leetCharacter(random, 'A'), '4'); // odd: the first
    EXPECT_EQ(leetCharacter(random, 'a'), '@'); // even: the second
    // The remaining words 2, 1 and 2 follow the same rule: even takes the second look-alike, odd
    // the first.
    EXPECT_EQ(leetCharacter(random, 'C'), '{');
    EXPECT_EQ(leetCharacter(random, 'l'), '|');
    EXPECT_EQ(leetCharacter(random, 't'), '^');
}
