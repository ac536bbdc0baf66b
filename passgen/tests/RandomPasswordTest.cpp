/*
 * Checks generateRandomPassword and checkCharacterClasses against expected result codes, exact
 * passwords and properties that must hold over many passwords. The size argument is one more than
 * the password length, so a size of 8 gives seven characters. Scripted sources fix the draws where
 * the expected text depends on pool order and draw order, and a seeded source serves where many
 * varied passwords are wanted. A script without repeats makes the source fail when it runs out, so
 * those tests also notice an extra draw.
 */
#include "TestRandomSources.h"

#include "passgen/PasswordCore.h"
#include "passgen/RandomPassword.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace passgen;

namespace {

// One call and the code it should return; name labels the failure message. A null pointer stands
// for absent text, which is tried separately from an empty string.
struct CheckCase {
    const char* name;
    unsigned options;
    const char* punctuation;
    const char* exclusions;
    uint32_t size;
    int code;
};

} // namespace

TEST(RandomPassword, RefusalsComeInTheirOrder)
{
    // Cases with two faults show which check comes first: length before character class, and
    // punctuation before exclusions. The 31-character set repeats a mark, but "!!@" is accepted
    // below, so the count is what refuses it. Likewise 21 exclusions still leave v to z, so that
    // refusal is about the count and not about an empty pool.
    const CheckCase cases[] = {
        {"size 0 before anything", 0, nullptr, nullptr, 0, ResultLengthNotValid},
        {"size 1", OptionLowercase, nullptr, nullptr, 1, ResultLengthNotValid},
        {"no class", OptionExclusions, nullptr, "a", 10, ResultNoCharacterClass},
        {"punctuation absent", OptionPunctuation, nullptr, nullptr, 10, ResultNoPunctuation},
        {"punctuation empty", OptionPunctuation, "", nullptr, 10, ResultNoPunctuation},
        {"letter in punctuation", OptionPunctuation, "!a", nullptr, 10, ResultPunctuationNotAllowed},
        {"31 characters", OptionPunctuation, "!@#$^&*()-=\"'|:;/~%+[]{},.?<>_!", nullptr, 10,
         ResultPunctuationNotAllowed},
        {"punctuation checked before exclusions", OptionPunctuation | OptionExclusions, "a", nullptr, 10,
         ResultPunctuationNotAllowed},
        {"exclusions absent", OptionLowercase | OptionExclusions, nullptr, nullptr, 10, ResultNoExclusions},
        {"exclusions empty", OptionLowercase | OptionExclusions, nullptr, "", 10, ResultNoExclusions},
        {"hyphen excluded", OptionLowercase | OptionExclusions, nullptr, "ab-", 10, ResultExclusionNotAlphanumeric},
        {"non-ASCII excluded", OptionLowercase | OptionExclusions, nullptr, "a\xC3\xA9", 10,
         ResultExclusionNotAlphanumeric},
        {"21 exclusions", OptionLowercase | OptionExclusions, nullptr, "abcdefghijklmnopqrstu", 10,
         ResultTooManyExclusions},
        {"all digits", OptionDigits | OptionExclusions, nullptr, "0123456789", 10, ResultAllowedSetExcluded},
        {"exclusions unused without the option", OptionLowercase, nullptr, "-", 10, ResultSuccess},
        {"20 exclusions", OptionLowercase | OptionExclusions, nullptr, "abcdefghijklmnopqrst", 10, ResultSuccess},
        {"nine digits", OptionDigits | OptionExclusions, nullptr, "012345678", 10, ResultSuccess},
        {"digits excluded but not chosen", OptionLowercase | OptionExclusions, nullptr, "0123456789", 10,
         ResultSuccess},
        {"default punctuation", OptionPunctuation, "!@#$^&*()", nullptr, 10, ResultSuccess},
        {"repeated punctuation", OptionPunctuation, "!!@", nullptr, 10, ResultSuccess},
        {"the whole allowed set", OptionPunctuation, "!@#$^&*()-=\"'|:;/~%+[]{},.?<>_", nullptr, 10, ResultSuccess},
    };
    for (const CheckCase& c : cases) {
        // A new source for each case keeps the draws of one case from affecting the next.
        SeededRandomSource source(1);
        SecretText out("untouched");
        EXPECT_EQ(generateRandomPassword(source, c.options, c.punctuation, c.exclusions, c.size, out), c.code)
            << c.name;
        // A refused call must leave the caller's text as it was, which is why out starts with a
        // known value.
        if (c.code == ResultSuccess)
            EXPECT_EQ(out.size(), c.size - 1) << c.name;
        else
            EXPECT_EQ(out.view(), "untouched") << c.name;
    }
}

TEST(RandomPassword, ManyPasswordsKeepToThePoolAndHoldEveryClass)
{
    struct PoolCase {
        unsigned options;
        const char* punctuation;
        const char* exclusions;
        std::string pool;
    };
    const PoolCase cases[] = {
        {OptionLowercase | OptionExclusions, nullptr, "1Il0oO", "abcdefghijkmnpqrstuvwxyz"},
        {OptionLowercase | OptionUppercase | OptionDigits | OptionExclusions, nullptr, "1Il0oO",
         "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"},
        {OptionUppercase | OptionDigits | OptionPunctuation, "!@#", nullptr, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#"},
        {OptionDigits | OptionPunctuation | OptionExclusions, "(", "012345678", "9("},
    };
    // One stream feeds all four cases, 2500 passwords each, and the fixed seed lets a failure be
    // repeated.
    SeededRandomSource source(20240611);
    for (const PoolCase& c : cases) {
        for (int i = 0; i < 2500; ++i) {
            // Lengths run from 4 to 20: i = 0 gives 4, i = 16 gives 20 and i = 17 starts again at
            // 4.
            const uint32_t length = 4 + i % 17;
            SecretText out;
            ASSERT_EQ(generateRandomPassword(source, c.options, c.punctuation, c.exclusions, length + 1, out),
                      ResultSuccess);
            ASSERT_EQ(out.size(), length);
            const std::string password(out.view());
            ASSERT_EQ(password.find_first_not_of(c.pool), std::string::npos) << password;
            // Below eight characters a chosen class may be missing, so just the length and the
            // pool are checked there.
            if (length < 8)
                continue;
            // Punctuation is null in two of the cases, and building a std::string from a null
            // pointer is undefined, hence the fallback to empty text. The loop then skips that
            // entry, because those cases don't set the punctuation option.
            const std::pair<unsigned, std::string> classes[] = {
                {OptionLowercase, "abcdefghijklmnopqrstuvwxyz"},
                {OptionUppercase, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                {OptionDigits, "0123456789"},
                {OptionPunctuation, c.punctuation ? c.punctuation : ""},
            };
            for (const auto& [option, members] : classes) {
                // With the pool "9(" an eight-character draw lacks one of the two classes in 2 of
                // 256 outcomes, so this case makes the generator meet such misses and mend them.
                if (c.options & option) {
                    ASSERT_NE(password.find_first_of(members), std::string::npos) << password;
                }
            }
        }
    }
}

TEST(RandomPassword, EachCharacterIsThePoolCharacterAtTheDrawnIndex)
{
    // Pool with exclusions "bB": a, c..z, A, C..Z, 0..9.
    ScriptedRandomSource source({0, 1, 24, 25, 49, 50, 59});
    SecretText out;
    ASSERT_EQ(generateRandomPassword(source, OptionLowercase | OptionUppercase | OptionDigits | OptionExclusions,
                                     nullptr, "bB", 8, out),
              ResultSuccess);
    // Without b and B each letter class has 25 characters: indexes 0 to 24 are lower case, 25 to
    // 49 upper case and 50 to 59 digits. So 24 gives z and 25 gives A.
    EXPECT_EQ(out.view(), "aczAZ09");
}

TEST(RandomPassword, ShortPasswordsMayLackAClass)
{
    ScriptedRandomSource zeros({0}, true);
    SecretText out;
    ASSERT_EQ(generateRandomPassword(zeros, OptionLowercase | OptionUppercase, nullptr, nullptr, 8, out),
              ResultSuccess);
    EXPECT_EQ(out.view(), "aaaaaaa");
    // Seven draws for seven characters: the missing upper-case letter caused neither a second try
    // nor a replacement.
    EXPECT_EQ(zeros.used(), 7u);
}

TEST(RandomPassword, AfterAHundredMissesTheMissingClassesAreSupplied)
{
    // Every candidate is "aaaaaaaa"; upper case, digit and punctuation are then put at
    // distinct positions.
    ScriptedRandomSource zeros({0}, true);
    SecretText out;
    ASSERT_EQ(generateRandomPassword(zeros, OptionLowercase | OptionUppercase | OptionDigits | OptionPunctuation, "!",
                                     nullptr, 9, out),
              ResultSuccess);
    // A zero picks the first position that may be taken and the first member of the class, so A
    // lands at 0, the digit at 1 and the mark at 2. The letters left over keep lower case present.
    EXPECT_EQ(out.view(), "A0!aaaaa");
}

TEST(RandomPassword, SupplyingAClassNeverRemovesTheOnlyCharacterOfAnother)
{
    // Every candidate is "0aaaaaaa" (pool index 52 is "0"): the upper-case letter may not take
    // the digit's place.
    std::vector<uint32_t> words;
    // A hundred tries of eight words make 800. One try fewer would read 52 and 0 as the
    // replacement draws, and one more would run out of words, so the script pins the number of
    // tries.
    for (int attempt = 0; attempt < 100; ++attempt)
        words.insert(words.end(), {52, 0, 0, 0, 0, 0, 0, 0});
    // The position is drawn first, then the letter. Draw 0 means the first place that may be
    // taken, which is index 1 because the only digit sits at 0; draw 25 is Z.
    words.insert(words.end(), {0, 25});
    ScriptedRandomSource source(words);
    SecretText out;
    ASSERT_EQ(
        generateRandomPassword(source, OptionLowercase | OptionUppercase | OptionDigits, nullptr, nullptr, 9, out),
        ResultSuccess);
    EXPECT_EQ(out.view(), "0Zaaaaaa");
}

TEST(RandomPassword, ABrokenSourceGivesNoPassword)
{
    FailingRandomSource source;
    SecretText out("untouched");
    // The failed draw comes back as a result code, and no partial password reaches out.
    EXPECT_EQ(generateRandomPassword(source, OptionLowercase, nullptr, nullptr, 12, out), ResultInternalFailure);
    EXPECT_EQ(out.view(), "untouched");
}

TEST(CheckCharacterClasses, LooksForEachSelectedClassFromEightCharacters)
{
    const unsigned all = OptionLowercase | OptionUppercase | OptionDigits | OptionPunctuation;
    EXPECT_TRUE(checkCharacterClasses(all, "!", "aaaaaaa"));
    EXPECT_FALSE(checkCharacterClasses(all, "!", "aaaaaaaa"));
    EXPECT_TRUE(checkCharacterClasses(all, "!", "aA1!aaaa"));
    // The class is the given set "!", so another punctuation mark such as @ doesn't count for it.
    EXPECT_FALSE(checkCharacterClasses(all, "!", "aA1@aaaa"));
    // Classes that are not selected are not looked for, so digits alone are enough here.
    EXPECT_TRUE(checkCharacterClasses(OptionDigits, "", "12345678"));
    EXPECT_FALSE(checkCharacterClasses(OptionUppercase, "", "12345678"));
}
