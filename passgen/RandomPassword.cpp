/*
 * Draws each character evenly from one pool of the allowed characters and redraws the whole
 * candidate until each selected class is present. generateRandomPassword validates first, because
 * buildPool reads the punctuation and exclusions without checking them. After 100 misses
 * supplyMissingClasses patches the last candidate, so the work is bounded. A failing source gives
 * ResultInternalFailure and leaves `out` unchanged.
 */
#include "passgen/RandomPassword.h"

#include "passgen/PasswordCore.h"
#include "passgen/RandomDraw.h"

#include <string>
#include <utility>
#include <vector>

namespace passgen {

namespace {

constexpr int kAttempts = 100;
// Shorter candidates are accepted on the first attempt, whatever classes they hold.
constexpr size_t kCheckedLength = 8;
constexpr unsigned kClasses[] = {OptionLowercase, OptionUppercase, OptionDigits, OptionPunctuation};

// The user's punctuation holds only characters of the default set, so the four classes never
// share a character.
unsigned classOf(char c)
{
    if (isLower(c))
        return OptionLowercase;
    if (isUpper(c))
        return OptionUppercase;
    if (isDigit(c))
        return OptionDigits;
    return OptionPunctuation;
}

int checkPunctuation(unsigned options, const char* punctuation)
{
    if (!(options & OptionPunctuation))
        return ResultSuccess;
    if (!punctuation || !*punctuation)
        return ResultNoPunctuation;
    const std::string_view chosen(punctuation);
    // Repeats within this length are accepted, and each one gives its character another place in
    // the pool, making it likelier to be drawn.
    if (chosen.size() > kDefaultPunctuation.size())
        return ResultPunctuationNotAllowed;
    for (char c : chosen)
        if (kDefaultPunctuation.find(c) == std::string_view::npos)
            return ResultPunctuationNotAllowed;
    return ResultSuccess;
}

int checkExclusions(unsigned options, const char* exclusions)
{
    if (!(options & OptionExclusions))
        return ResultSuccess;
    if (!exclusions || !*exclusions)
        return ResultNoExclusions;
    const std::string_view excluded(exclusions);
    for (char c : excluded)
        if (!isLetter(c) && !isDigit(c))
            return ResultExclusionNotAlphanumeric;
    // Repeated characters count towards this limit too.
    if (excluded.size() > kMaxExclusions)
        return ResultTooManyExclusions;
    // With all ten digits excluded, the pool could never supply the digit class that was asked
    // for.
    if (options & OptionDigits) {
        bool allDigits = true;
        for (char digit : kDigits)
            allDigits = allDigits && excluded.find(digit) != std::string_view::npos;
        if (allDigits)
            return ResultAllowedSetExcluded;
    }
    return ResultSuccess;
}

std::string buildPool(unsigned options, const char* punctuation, const char* exclusions)
{
    std::string pool;
    if (options & OptionLowercase)
        pool += kLowercaseLetters;
    if (options & OptionUppercase)
        pool += kUppercaseLetters;
    if (options & OptionDigits)
        pool += kDigits;
    if (options & OptionPunctuation)
        pool += punctuation;
    if (options & OptionExclusions) {
        for (const char* c = exclusions; *c; ++c) {
            // Exclusions are letters and digits, which the pool holds at most once, so erasing one
            // place is enough. A repeated exclusion, or one from a class not selected, finds
            // nothing and is skipped.
            const size_t at = pool.find(*c);
            if (at != std::string::npos)
                pool.erase(at, 1);
        }
    }
    return pool;
}

// When every attempt missed a class: each missing class replaces a character at a random
// position whose class occurs more than once, so no class present is lost. The checks before
// leave every selected class a character in the pool, and 8 characters leave room for all.
void supplyMissingClasses(RandomDraw& random, unsigned options, std::string_view pool, SecretText& candidate)
{
    // Indexed by the option bit itself, so OptionPunctuation has to be the largest of the four.
    size_t classCount[OptionPunctuation + 1] = {};
    for (size_t i = 0; i < candidate.size(); ++i)
        ++classCount[classOf(candidate[i])];
    std::vector<bool> replaced(candidate.size(), false);

    for (unsigned wanted : kClasses) {
        if (!(options & wanted) || classCount[wanted] != 0)
            continue;
        // Only characters whose class occurs at least twice may go. With 7 lower-case letters and
        // 1 digit but no capital, one of the 7 is replaced, leaving 6, 1 and 1.
        std::vector<uint32_t> positions;
        for (uint32_t i = 0; i < candidate.size(); ++i)
            if (!replaced[i] && classCount[classOf(candidate[i])] > 1)
                positions.push_back(i);
        // Taken from the pool, so a supplied character respects the exclusions as well.
        std::string choices;
        for (char c : pool)
            if (classOf(c) == wanted)
                choices += c;
        if (positions.empty() || choices.empty())
            return;
        const uint32_t position = positions[random.below(static_cast<uint32_t>(positions.size()))];
        // The old character's class must be read before it is overwritten; the updated counts then
        // guide the choice for the next missing class.
        --classCount[classOf(candidate[position])];
        candidate[position] = choices[random.below(static_cast<uint32_t>(choices.size()))];
        ++classCount[wanted];
        replaced[position] = true;
    }
}

} // namespace

// Demands the selected classes but does not refuse characters of others. Punctuation means
// membership in the given set, not merely being neither letter nor digit.
bool checkCharacterClasses(unsigned options, std::string_view punctuation, std::string_view candidate)
{
    if (candidate.size() < kCheckedLength)
        return true;
    auto holds = [&](auto test) {
        for (char c : candidate)
            if (test(c))
                return true;
        return false;
    };
    if ((options & OptionLowercase) && !holds(isLower))
        return false;
    if ((options & OptionUppercase) && !holds(isUpper))
        return false;
    if ((options & OptionDigits) && !holds(isDigit))
        return false;
    if ((options & OptionPunctuation) && !holds([&](char c) { return punctuation.find(c) != std::string_view::npos; }))
        return false;
    return true;
}

int generateRandomPassword(RandomSource& source, unsigned options, const char* punctuation, const char* exclusions,
                           uint32_t size, SecretText& out)
{
    if (size < 2)
        return ResultLengthNotValid;
    if ((options & kCharacterClassOptions) == 0)
        return ResultNoCharacterClass;
    // ResultSuccess has to be 0 for this form of test to let valid input through.
    if (int code = checkPunctuation(options, punctuation))
        return code;
    if (int code = checkExclusions(options, exclusions))
        return code;

    const std::string pool = buildPool(options, punctuation, exclusions);
    // Empty when the option is off, as the pointer may then be null.
    const std::string_view chosenPunctuation = (options & OptionPunctuation) ? punctuation : "";
    RandomDraw random(source);
    try {
        SecretText candidate;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            candidate.clear();
            // `size` is one more than the number of characters, so 9 gives 8.
            for (uint32_t i = 0; i + 1 < size; ++i)
                candidate.push_back(pool[random.below(static_cast<uint32_t>(pool.size()))]);
            if (checkCharacterClasses(options, chosenPunctuation, candidate.view())) {
                out = std::move(candidate);
                return ResultSuccess;
            }
        }
        // `candidate` still holds the last failed attempt, at full length.
        supplyMissingClasses(random, options, pool, candidate);
        out = std::move(candidate);
        return ResultSuccess;
    } catch (const RandomUnavailable&) {
        return ResultInternalFailure;
    }
}

} // namespace passgen
