/*
 * Checks mnemonic passwords, whose memory aid is a sentence with one word for each letter, while
 * digits and punctuation stand in it as themselves. Scripted sources fix the draws, so that a
 * sentence can be compared word by word with the tables. Seeded sources run through many lengths
 * and check the general rule that the sentence's initials spell the password.
 */
#include "TestRandomSources.h"

#include "passgen/MnemonicPassword.h"
#include "passgen/MnemonicWordTables.h"
#include "passgen/PasswordCore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

using namespace passgen;

namespace {

// Used as the first index into kMnemonicWordTables, so the order must be that of the tables. The
// sentence also takes its words in this order.
enum Kind { Adjective, PluralNoun, PastVerb, Adverb, IngWord };

// The word that a draw of 0 picks. The letter must be lower case, as it becomes an index: 'c' -
// 'a' = 2.
std::string firstWord(Kind kind, char letter) { return kMnemonicWordTables[kind][letter - 'a'].words[0]; }

// Works on its own copy of the word, which must not be empty.
std::string capitalised(std::string word)
{
    word[0] = static_cast<char>(std::toupper(word[0]));
    return word;
}

struct Mnemonic {
    int code;
    std::string password;
    std::string memoryAid;
};

// The size is one more than the number of characters wanted: 6 gives five. Both results are copied
// into strings because the SecretText objects end with this function.
Mnemonic mnemonic(RandomSource& source, unsigned options, const char* punctuation, uint32_t size)
{
    SecretText out;
    SecretText aid;
    const int code = generateMnemonicPassword(source, options, punctuation, size, out, aid);
    return {code, std::string(out.view()), std::string(aid.view())};
}

} // namespace

TEST(MnemonicWordTables, EveryKindHasWordsForEveryInitial)
{
    for (int kind = 0; kind < kMnemonicKinds; ++kind) {
        for (int letter = 0; letter < 26; ++letter) {
            const MnemonicWordList& list = kMnemonicWordTables[kind][letter];
            // A password can contain any letter, so an empty list would leave that letter without
            // a word.
            ASSERT_GT(list.count, 0u) << kind << " " << letter;
            for (uint32_t i = 0; i < list.count; ++i) {
                const std::string word = list.words[i];
                EXPECT_EQ(word[0], 'a' + letter) << word;
                // The tables hold lower case only; a capital is added when the sentence is built,
                // to mark an upper-case letter of the password.
                EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << word;
            }
        }
    }
}

TEST(MnemonicPassword, ScriptedSentence)
{
    // Base "aB7cd" (generator, value pairs), whose first non-letter is drawn again as "4"; then
    // the first word of each kind in turn.
    ScriptedRandomSource source({1, 0, 1, 27, 0, 7, 1, 2, 1, 3, 4, 0, 0, 0, 0});
    // Generator 0 is the digits and 1 the letters, where values from 26 up are upper case: 27 - 26
    // = 1 gives "B".
    const Mnemonic result = mnemonic(source, kLetterOptions | OptionDigits, nullptr, 6);
    ASSERT_EQ(result.code, ResultSuccess);
    EXPECT_EQ(result.password, "aB4cd");
    // The digit uses up no kind of word: "b" takes the plural noun, and "c" after the "4" goes on
    // with the past verb.
    EXPECT_EQ(result.memoryAid, firstWord(Adjective, 'a') + " " + capitalised(firstWord(PluralNoun, 'b')) + " 4 " +
                                    firstWord(PastVerb, 'c') + " " + firstWord(Adverb, 'd'));
}

TEST(MnemonicPassword, UpperCaseOnlyKeepsALowerCaseSentence)
{
    // Three (generator, value) pairs for "ABC", then one word draw for each letter. With no digits
    // allowed there is no extra draw between them.
    ScriptedRandomSource source({0, 0, 0, 1, 0, 2, 0, 0, 0});
    const Mnemonic result = mnemonic(source, OptionUppercase, nullptr, 4);
    ASSERT_EQ(result.code, ResultSuccess);
    EXPECT_EQ(result.password, "ABC");
    EXPECT_EQ(result.memoryAid,
              firstWord(Adjective, 'a') + " " + firstWord(PluralNoun, 'b') + " " + firstWord(PastVerb, 'c'));
}

TEST(MnemonicPassword, ThePasswordIsTheSentencesInitials)
{
    SeededRandomSource source(11);
    // 25 characters is the longest password that still gets a sentence; the next test covers 26.
    for (uint32_t length = 1; length <= 25; ++length) {
        for (int i = 0; i < 20; ++i) {
            const Mnemonic result =
                mnemonic(source, kLetterOptions | OptionDigits | OptionPunctuation, "!?", length + 1);
            ASSERT_EQ(result.code, ResultSuccess);
            ASSERT_EQ(result.password.size(), length);
            std::istringstream words(result.memoryAid);
            std::string initials;
            // Splitting at spaces makes a digit or punctuation mark a word of its own, so its
            // first character is the character itself. The comparison also covers case.
            for (std::string w; words >> w;)
                initials += w[0];
            ASSERT_EQ(initials, result.password) << result.memoryAid;
            size_t nonLetters = 0;
            for (char c : result.password)
                nonLetters += isLetter(c) ? 0 : 1;
            ASSERT_LE(nonLetters, 3u) << result.password;
        }
    }
}

TEST(MnemonicPassword, LongPasswordsGetNoSentence)
{
    SeededRandomSource source(12);
    // Size 27 asks for 26 characters. The call still succeeds, and a fixed text takes the place of
    // the sentence.
    const Mnemonic result = mnemonic(source, OptionLowercase | OptionDigits, nullptr, 27);
    ASSERT_EQ(result.code, ResultSuccess);
    EXPECT_EQ(result.password.size(), 26u);
    EXPECT_EQ(result.memoryAid, "(password too long)");
}

TEST(MnemonicPassword, RefusalsOfTheCharacterDraw)
{
    SeededRandomSource source(13);
    EXPECT_EQ(mnemonic(source, OptionLowercase, nullptr, 1).code, ResultLengthNotValid);
    // Size is unsigned, so 0 has to be refused before one is subtracted, or it would wrap to a
    // huge length.
    EXPECT_EQ(mnemonic(source, OptionLowercase, nullptr, 0).code, ResultLengthNotValid);
    EXPECT_EQ(mnemonic(source, OptionExclusions, nullptr, 8).code, ResultNoCharacterClass);
    EXPECT_EQ(mnemonic(source, OptionLowercase | OptionPunctuation, nullptr, 8).code, ResultNoPunctuation);
    FailingRandomSource broken;
    // The failure arrives as a result code, not as an exception that the caller would have to
    // catch.
    EXPECT_EQ(mnemonic(broken, OptionLowercase, nullptr, 8).code, ResultInternalFailure);
}
