#pragma once
#include "passgen/RandomDraw.h"
#include "passgen/SecretText.h"

#include <cstddef>
#include <string_view>

namespace passgen {

// The longest base password a sentence is built for: five phrases of five words.
constexpr size_t kMaxSentenceWords = 25;

// Builds a memory-aid sentence for a base password and the password the sentence stands for.
// Each letter becomes a word that begins with it, the kinds taken in turn (adjective, plural
// noun, past verb, adverb, -ing word: "careful badgers jumped quietly singing") so the words
// read as phrases; a digit or punctuation character stands for itself. Words are separated by
// one space, and the password is the first character of each. With both letter cases the
// words keep the case of their letters; otherwise the sentence is lower case and the caller
// gives the password its case.
// Refuses (false, nothing written) a base password that is empty or longer than
// kMaxSentenceWords characters.
bool buildMnemonicSentence(RandomDraw& random, std::string_view base, bool bothCases, SecretText& sentence,
                           SecretText& password);

} // namespace passgen
