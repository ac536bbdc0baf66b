/*
 * Walks the base password once and builds the sentence and its initials side by side.
 */
#include "passgen/MnemonicSentence.h"

#include "passgen/MnemonicWordTables.h"
#include "passgen/PasswordCore.h"

#include <utility>

namespace passgen {

bool buildMnemonicSentence(RandomDraw& random, std::string_view base, bool bothCases, SecretText& sentence,
                           SecretText& password)
{
    if (base.empty() || base.size() > kMaxSentenceWords)
        return false;
    SecretText words;
    SecretText initials;
    int kind = 0;
    for (char c : base) {
        // No initials yet means this is the first character, which gets no space before it.
        if (!initials.empty())
            words.push_back(' ');
        if (!isLetter(c)) {
            words.push_back(c);
            initials.push_back(c);
            continue;
        }
        const int letter = isLower(c) ? c - 'a' : c - 'A';
        const MnemonicWordList& list = kMnemonicWordTables[kind][letter];
        // Moves on only after a letter, so in "a1b" the b takes the second kind, as if the digit
        // were not there.
        kind = (kind + 1) % kMnemonicKinds;
        const std::string_view word = list.words[random.below(list.count)];
        const size_t start = words.size();
        words.append(word);
        if (bothCases && isUpper(c))
            words[start] = toUpper(words[start]);
        initials.push_back(words[start]);
    }
    // Assigned only at the end, so an exception from a draw leaves both outputs unchanged.
    sentence = std::move(words);
    password = std::move(initials);
    return true;
}

} // namespace passgen
