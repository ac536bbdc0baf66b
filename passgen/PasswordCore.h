#pragma once
#include <string_view>

// What every style of the password generator shares: the option bits, the result codes and
// the punctuation a user may choose from.
namespace passgen {

enum PasswordOption : unsigned {
    OptionLowercase = 1,
    OptionUppercase = 2,
    OptionDigits = 4,
    OptionPunctuation = 8,
    OptionExclusions = 16,
};
constexpr unsigned kLetterOptions = OptionLowercase | OptionUppercase;
constexpr unsigned kCharacterClassOptions = kLetterOptions | OptionDigits | OptionPunctuation;

enum PasswordResult : int {
    ResultSuccess = 0,
    ResultNoCharacterClass = 1,
    ResultLengthNotValid = 2,
    ResultNoPunctuation = 3,
    ResultInternalFailure = 4,
    ResultNoLetters = 5,
    ResultNoExclusions = 7,
    ResultExclusionNotAlphanumeric = 8,
    ResultTooManyExclusions = 9,
    ResultAllowedSetExcluded = 10,
    ResultPunctuationNotAllowed = 11,
};

// The punctuation a user's own punctuation is checked against; its twelfth character is a
// double quotation mark, its thirteenth an apostrophe.
constexpr std::string_view kDefaultPunctuation = "!@#$^&*()-=\"'|:;/~%+[]{},.?<>_";
constexpr std::string_view kLowercaseLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUppercaseLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

constexpr int kMaxExclusions = 20;

// ASCII tests that no locale can change.
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLetter(char c) { return isLower(c) || isUpper(c); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace passgen
