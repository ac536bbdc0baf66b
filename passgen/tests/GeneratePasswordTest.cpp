/*
 * Drives the GeneratePassword calls as a caller would and checks what comes back: the password,
 * the error object and the memory aid. One table pairs refused settings with the code each must
 * give. The other tests cover a successful run of each type, the shape of type 4 passwords, a
 * random source that fails, and the source used when the caller names none.
 */
#include "TestRandomSources.h"

#include "passgen/GeneratePassword.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Option bits, combined with |. Exclusions only modify the other classes: set alone, even with
// characters to exclude, they are refused with code 1.
constexpr unsigned kLower = 1, kUpper = 2, kDigits = 4, kPunctuation = 8, kExclusions = 16;

// One request that must be refused, with the code it must give. A null QString means the argument
// is absent, while "" means present but empty.
struct FrontCase {
    const char* name;
    int type;
    unsigned options;
    QString punctuation;
    QString exclusions;
    int length;
    int code;
};

} // namespace

TEST(GeneratePassword, MessagesByCode)
{
    // The text for a code sits at index code - 1, so the order of this list matters. Code 12 has
    // the same text as code 1, and code 4 is the general text for unknown errors.
    const char* const messages[] = {
        "No characters are allowed. Please choose some of the \"Allowed Characters\" options.",
        "The length is not valid.",
        "There was no punctuation provided.",
        "Unknown error",
        "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\".",
        "The dictionary was not found.",
        ("There were no exclusions provided. Please enter some exclusion alphanumeric characters in the "
         "exclusions box, or uncheck the \"Exclude\" option."),
        "Exclusions can only be alphanumeric characters (a-z, A-Z, and 0-9).",
        "There are more than 20 exclusion characters provided.",
        "There is a conflict: an entire Allowed Character set is being excluded.",
        "Invalid punctuation: the valid characters are ! @ # $ ^ & * ( ) - = \" ' | : ; / ~ % + [ ] { } , . ? < > _",
        "No characters are allowed. Please choose some of the \"Allowed Characters\" options.",
        "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\" to generate a dictionary password.",
        "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\" to generate a mnemonic sentence password.",
        "Please select \"Lowercase Letters\" and/or \"Uppercase Letters\" to generate a pronounceable password.",
        "The length is too small for a dictionary password.",
        "The length is too large for a dictionary password.",
    };
    for (int code = 1; code <= 17; ++code)
        EXPECT_EQ(GeneratePassword::messageForCode(code), QString::fromUtf8(messages[code - 1])) << code;
    // The neighbours of the range 1 to 17 fall back to the text of code 4. That includes 0, the
    // code left after success, so the text alone does not tell success from failure.
    for (int code : {0, 18, -1})
        EXPECT_EQ(GeneratePassword::messageForCode(code), "Unknown error") << code;
}

TEST(GeneratePassword, RefusalsBecomeErrorsOfTheDomain)
{
    const QString none;
    // Some rows fix the order of the checks: with no options and length 0 the answer is 12, not a
    // length error. The dictionary limits follow from the word's length. Type 3 adds three
    // characters, so length 3 leaves no letters and length 29 would need a 26-letter word. Type 4
    // adds one, so lengths 1 and 27 meet the same two limits.
    const FrontCase cases[] = {
        {"no options", 0, 0, none, none, 10, 12},
        {"no options before a bad length", 3, 0, none, none, 0, 12},
        {"exclusions are no class", 0, kExclusions, none, "a", 10, 1},
        {"type 0 length 0", 0, kLower, none, none, 0, 2},
        {"negative length", 0, kLower, none, none, -5, 2},
        {"type 1 length 0", 1, kLower, none, none, 0, 2},
        {"type 2 length 0", 2, kLower, none, none, 0, 2},
        {"type 3 length 3", 3, kLower, none, none, 3, 16},
        {"type 3 length 0", 3, kLower, none, none, 0, 16},
        {"type 3 length 29", 3, kLower, none, none, 29, 17},
        {"type 4 length 1", 4, kLower, none, none, 1, 16},
        {"type 4 length 27", 4, kLower, none, none, 27, 17},
        {"type 4 length 100", 4, kUpper, none, none, 100, 17},
        {"dictionary without letters", 3, kDigits, none, none, 10, 5},
        {"warped without letters", 4, kDigits, none, none, 10, 5},
        {"punctuation absent", 0, kPunctuation, none, none, 10, 3},
        {"punctuation empty", 2, kLower | kPunctuation, "", none, 10, 3},
        {"exclusions absent", 0, kLower | kExclusions, none, none, 10, 7},
        {"exclusion hyphen", 0, kLower | kExclusions, none, "ab-", 10, 8},
        {"exclusion accented", 0, kLower | kExclusions, none, QString::fromUtf8("\xC3\xA9"), 10, 8},
        {"21 exclusions", 0, kLower | kExclusions, none, "abcdefghijklmnopqrstu", 10, 9},
        {"all digits excluded", 0, kDigits | kExclusions, none, "0123456789", 10, 10},
        {"letter in punctuation", 0, kPunctuation, "!a", none, 10, 11},
        {"non-ASCII punctuation", 1, kLower | kPunctuation, QString::fromUtf8("\xE2\x82\xAC"), none, 10, 11},
        {"unknown type", 5, kLower, none, none, 10, 4},
        {"negative type", -1, kLower, none, none, 10, 4},
    };
    for (const FrontCase& c : cases) {
        // A new source for each row keeps its result independent of the rows before it.
        SeededRandomSource source(1);
        // A marker value: a refusal must leave the caller's string as it was, neither cleared nor
        // overwritten.
        QString aid = "kept";
        PasswordGeneratorError error;
        const QString password = GeneratePassword::generatePasswordType(c.type, c.options, c.punctuation, c.exclusions,
                                                                        c.length, &aid, &error, source);
        // In Qt a null string differs from an empty one, and null is what marks a refusal here.
        EXPECT_TRUE(password.isNull()) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.domain, "com.zoverivir.DadiDazizuv.ErrorDomain") << c.name;
        EXPECT_EQ(error.localizedDescription, GeneratePassword::messageForCode(c.code)) << c.name;
        EXPECT_EQ(aid, "kept") << c.name;
        // Without an error or memory-aid pointer the refusal is only the null result.
        EXPECT_TRUE(GeneratePassword::generatePasswordType(c.type, c.options, c.punctuation, c.exclusions, c.length,
                                                           nullptr, nullptr, source)
                        .isNull());
    }
}

TEST(GeneratePassword, EachTypeMakesAPasswordOfTheLength)
{
    struct TypeCase {
        int type;
        unsigned options;
        int length;
        bool memoryAid;
    };
    // Type 2 appears twice because its memory aid depends on the options: letters give syllables
    // to remember, digits alone give none. Type 0 has no memory aid at all.
    const TypeCase cases[] = {
        {0, kLower | kUpper | kDigits, 14, false}, {1, kLower | kUpper | kDigits, 14, true},
        {2, kLower | kDigits, 12, true},           {2, kDigits, 12, false},
        {3, kLower | kDigits, 12, true},           {4, kLower, 12, true},
    };
    SeededRandomSource source(2);
    for (const TypeCase& c : cases) {
        QString aid = "kept";
        PasswordGeneratorError error;
        // Null punctuation and exclusions are accepted here because neither of their option bits
        // is set.
        const QString password = GeneratePassword::generatePasswordType(c.type, c.options, QString(), QString(),
                                                                        c.length, &aid, &error, source);
        EXPECT_EQ(password.size(), c.length) << c.type;
        EXPECT_EQ(error.code, 0) << c.type;
        // When a type makes no memory aid, the caller's string keeps its old content. A caller
        // that reuses one string must therefore clear it between calls.
        if (c.memoryAid)
            EXPECT_NE(aid, "kept") << c.type;
        else
            EXPECT_EQ(aid, "kept") << c.type;
    }
}

TEST(GeneratePassword, WarpedWordsAlwaysEndWithADigitOrTheirPunctuation)
{
    SeededRandomSource source(3);
    // The last character is random, so one password would show little; a hundred give a wrong
    // character many chances to appear.
    for (int i = 0; i < 100; ++i) {
        QString aid;
        // 26 is the longest length type 4 accepts. The "!" is passed without the punctuation bit,
        // so it must have no effect, and the set of endings below leaves it out.
        const QString password =
            GeneratePassword::generatePasswordType(4, kLower, "!", QString(), 26, &aid, nullptr, source);
        ASSERT_EQ(password.size(), 26);
        EXPECT_TRUE(QString("0123456789-_=.,>").contains(password.back())) << password.toStdString();
        // The memory aid is the dictionary word without the trailing character: 26 - 1 = 25
        // letters.
        EXPECT_EQ(aid.size(), 25);
    }
}

TEST(GeneratePassword, ABrokenSourceIsAnUnknownError)
{
    FailingRandomSource source;
    PasswordGeneratorError error;
    // The settings are valid for all five types, so only the source can cause the failure. Type 5
    // must stay out of the loop, since an unknown type also gives code 4.
    for (int type = 0; type <= 4; ++type) {
        EXPECT_TRUE(GeneratePassword::generatePasswordType(type, kLower | kDigits, QString(), QString(), 10, nullptr,
                                                           &error, source)
                        .isNull());
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.localizedDescription, "Unknown error");
    }
}

TEST(GeneratePassword, ThePlatformsRandomnessMakesPasswords)
{
    QString first;
    for (int i = 0; i < 2; ++i) {
        PasswordGeneratorError error;
        // No source is passed, so the default one is used, and the test cannot know the characters
        // in advance.
        const QString password = GeneratePassword::generatePasswordType(0, kLower | kUpper | kDigits, QString(),
                                                                        QString(), 20, nullptr, &error);
        ASSERT_EQ(error.code, 0) << error.localizedDescription.toStdString();
        ASSERT_EQ(password.size(), 20);
        // The first round compares with a null string and passes trivially; the second compares
        // two real passwords. With 62 possible characters in 20 places, an equal pair by chance is
        // out of the question.
        EXPECT_NE(password, first);
        first = password;
    }
}
