/*
 * Builds words of an exact number of letters from randomly drawn units, keeping the units that the
 * rule tables accept. getPronounceableWord picks the length, randomWord joins syllables until the
 * letters add up, and getSyllable draws units, redrawing or starting over when a rule is broken.
 * Lengths are counted in letters while the rules work on unit indexes, since one unit can be two
 * letters. Units that turn out to belong to the following syllable wait in m_saved and
 * m_savedCount between calls of getSyllable.
 */
#include "passgen/PronounceableWordGenerator.h"

#include "passgen/PronounceableTables.h"

#include <cstring>
#include <utility>

namespace passgen {

using namespace fips181;

namespace {

// Compared with a count of all draws in one attempt at a syllable, accepted ones included. A
// rejected draw that brings the count to 21 or more ends the attempt.
constexpr int kMaxUnacceptable = 20;
// A syllable that must begin with units carried over from the last one may have no valid
// completion in the letters left; after this many attempts it starts afresh instead.
constexpr int kAttemptsWithCarriedUnits = 1000;

// Looks at the Vowel bit alone; places where an initial y has to count as a consonant test
// AlternateVowel as well.
bool isVowel(uint8_t unit) { return kUnits[unit].rules & Vowel; }
bool hasRule(uint8_t unit, uint8_t rule) { return kUnits[unit].rules & rule; }
int unitLength(uint8_t unit) { return static_cast<int>(std::strlen(kUnits[unit].code)); }

// Converts units to letters: "sh", "o", "p" are three units but four letters.
int lettersIn(const std::vector<uint8_t>& units)
{
    int letters = 0;
    for (uint8_t unit : units)
        letters += unitLength(unit);
    return letters;
}

} // namespace

// The index is drawn evenly, so the weighting comes from repetition in the list: a unit entered 10
// times among the 214 has a chance of 10 in 214.
uint8_t PronounceableWordGenerator::randomUnit(bool vowel)
{
    return vowel ? kVowelWeights[m_random.below(kVowelWeightCount)] : kUnitWeights[m_random.below(kUnitWeightCount)];
}

int PronounceableWordGenerator::getPronounceableWord(SecretText& word, SecretText& hyphenated, int minLength,
                                                     int maxLength)
{
    // Has to come before the draw: a minimum one above the maximum would call below(0), which
    // divides by zero.
    if (minLength < 1 || minLength > maxLength)
        return -1;
    // Both ends are included: for 5 to 8 the draw is below(4), giving 0 to 3 and so a length of 5
    // to 8.
    const int length = minLength + static_cast<int>(m_random.below(static_cast<uint32_t>(maxLength - minLength + 1)));
    randomWord(word, hyphenated, length);
    return length;
}

// getSyllable is told how many letters are left and never returns more, so the loop ends on
// exactly `length`. The results are written only after it, so they keep their old contents if the
// random source throws.
void PronounceableWordGenerator::randomWord(SecretText& word, SecretText& hyphenated, int length)
{
    // For 8 letters this is 4 * 8 + 34 = 66.
    const int maxRetries = 4 * length + kUnitCount;
    SecretText letters;
    SecretText broken;
    Units wordUnits;
    int wordLength = 0;
    int tries = 0;
    while (wordLength < length) {
        const Units syllable = getSyllable(length - wordLength);
        const int syllableLength = lettersIn(syllable);
        // The syllable is tried on a copy, so a rejected one leaves wordUnits as it was.
        Units extended = wordUnits;
        extended.insert(extended.end(), syllable.begin(), syllable.end());

        // Checks that need the whole word; the others were made within the syllable.
        const bool rejected = improperWord(extended) || (wordLength == 0 && haveInitialY(syllable)) ||
                              (wordLength + syllableLength == length && haveFinalSplit(syllable));
        if (!rejected) {
            if (wordLength > 0)
                broken.push_back('-');
            for (uint8_t unit : syllable) {
                letters.append(kUnits[unit].code);
                broken.append(kUnits[unit].code);
            }
            wordUnits = std::move(extended);
            wordLength += syllableLength;
        }

        // Accepted syllables count too. With 8 letters, pass 67 drops everything built so far,
        // which gets the loop out of a beginning that no syllable can complete.
        if (++tries > maxRetries) {
            wordLength = 0;
            tries = 0;
            wordUnits.clear();
            letters.clear();
            broken.clear();
        }
    }
    word = std::move(letters);
    hyphenated = std::move(broken);
}

// Works in three nested loops: the outer one attempts a whole syllable, the middle one adds a unit
// per pass, and the inner one redraws until a unit is accepted or the tries run out. The result
// holds at least one unit, which illegalPlacement and haveFinalSplit rely on.
PronounceableWordGenerator::Units PronounceableWordGenerator::getSyllable(int lengthLeftInWord)
{
    // An attempt uses up the carried units and may store new ones, so they are copied here and put
    // back at the start of each attempt.
    int heldCount = m_savedCount;
    const uint8_t heldUnits[2] = {m_saved[0], m_saved[1]};
    Units units;
    for (int attempt = 0;; ++attempt) {
        if (attempt == kAttemptsWithCarriedUnits)
            heldCount = 0;
        m_savedCount = heldCount;
        m_saved[0] = heldUnits[0];
        m_saved[1] = heldUnits[1];
        units.clear();
        int vowelCount = 0;
        int lengthLeft = lengthLeftInWord;
        int tries = 0;
        bool wantAnotherUnit = true;
        bool wantVowel = false;
        bool ruleBroken = false;

        do {
            uint8_t unit = 0;
            uint8_t lastUnit = 0;
            bool saveUnit = false;
            bool savePair = false;
            bool vowelNext = false;
            do {
                // Cleared for each draw, so a rejected unit leaves no decision behind.
                // wantAnotherUnit needs no such reset, because only an accepted unit clears it.
                saveUnit = savePair = vowelNext = false;
                if (m_savedCount != 0) {
                    // Carried units were checked in the syllable before; they go in as they are.
                    if (m_savedCount == 2) {
                        // m_saved[1] is the earlier unit of the pair and goes straight into the
                        // syllable; m_saved[0] follows through the checks below as its second
                        // unit.
                        units.push_back(m_saved[1]);
                        if (isVowel(m_saved[1]))
                            ++vowelCount;
                        lengthLeft -= unitLength(m_saved[1]);
                    }
                    unit = m_saved[0];
                    // If the carried unit is rejected below, the next pass draws a random one
                    // instead of trying it again.
                    m_savedCount = 0;
                } else {
                    unit = randomUnit(wantVowel);
                }
                // The letters are charged before the checks, so from here lengthLeft == 0 means
                // that this unit would finish the word. A rejected unit gets them back at the end
                // of the loop.
                lengthLeft -= unitLength(unit);
                ruleBroken = lengthLeft < 0;

                const size_t current = units.size();
                if (current == 0) {
                    // A syllable's only unit must be a vowel.
                    if (hasRule(unit, NotBeginSyllable))
                        ruleBroken = true;
                    else if (lengthLeft == 0) {
                        if (isVowel(unit))
                            wantAnotherUnit = false;
                        else
                            ruleBroken = true;
                    }
                } else {
                    lastUnit = units[current - 1];
                    const uint8_t pair = kDigram[lastUnit][unit];
                    // A pair that forces a break or an end is refused while the syllable has no
                    // vowel; for End, the new unit may itself be that vowel.
                    if ((pair & IllegalPair) || ((pair & Break) && vowelCount == 0) ||
                        ((pair & End) && vowelCount == 0 && !isVowel(unit)))
                        ruleBroken = true;

                    if (current == 1) {
                        if (pair & NotBegin)
                            ruleBroken = true;
                    } else {
                        const uint8_t beforeLast = units[current - 2];
                        const uint8_t lastPair = kDigram[beforeLast][lastUnit];
                        // An initial y followed by a pair that may begin a syllable would be
                        // left alone; a word's last pair must be able to end it; a break must
                        // leave a pair that may end the syllable; a prefix needs a vowel before.
                        if ((current == 2 && (pair & Begin) && hasRule(units[0], AlternateVowel)) ||
                            ((pair & NotEnd) && lengthLeft == 0) || ((pair & Break) && (lastPair & NotEnd)) ||
                            ((pair & Prefix) && !isVowel(beforeLast)))
                            ruleBroken = true;

                        if (!ruleBroken && isVowel(unit) && (lengthLeft > 0 || !hasRule(lastUnit, NoFinalSplit))) {
                            if (vowelCount > 1 && isVowel(lastUnit)) {
                                ruleBroken = true; // three vowels in a row
                            } else if (vowelCount != 0 && !isVowel(lastUnit)) {
                                // Vowel, consonants, vowel: the new vowel opens the next
                                // syllable, when the pair left at the end may end this one.
                                if (lastPair & NotEnd)
                                    ruleBroken = true;
                                else {
                                    // With "a", "t" held and "o" drawn, "at" is finished and "o"
                                    // is saved. Clearing wantAnotherUnit also skips the next
                                    // block, so saveUnit and savePair are never both set.
                                    saveUnit = true;
                                    wantAnotherUnit = false;
                                }
                            }
                        }
                    }

                    if (!ruleBroken && wantAnotherUnit) {
                        if ((vowelCount != 0 && hasRule(unit, NoFinalSplit) && lengthLeft == 0 && !isVowel(lastUnit)) ||
                            (pair & End) || lengthLeft == 0) {
                            wantAnotherUnit = false;
                        } else if (vowelCount != 0 && lengthLeft > 0) {
                            // Both units of the pair move on: "o", "n", "s" followed by "t" leaves
                            // "on" if "s", "t" may begin a syllable. current > 1 keeps the
                            // remainder from being empty, and the last condition keeps the
                            // syllable's only vowel from leaving with the pair.
                            if ((pair & Begin) && current > 1 && !(vowelCount == 1 && isVowel(lastUnit))) {
                                savePair = true;
                                wantAnotherUnit = false;
                            } else if (pair & Break) {
                                saveUnit = true;
                                wantAnotherUnit = false;
                            }
                        } else if (pair & Suffix) {
                            vowelNext = true; // the pair must be followed by a vowel
                        }
                    }
                }
                ++tries;
                if (ruleBroken)
                    lengthLeft += unitLength(unit);
            } while (ruleBroken && tries <= kMaxUnacceptable);

            // Leaves the middle loop with ruleBroken still set, so the outer loop starts a new
            // attempt.
            if (ruleBroken)
                break;
            wantVowel = vowelNext;
            if (saveUnit) {
                m_savedCount = 1;
                m_saved[0] = unit;
            } else if (savePair) {
                m_savedCount = 2;
                m_saved[0] = unit;
                m_saved[1] = lastUnit;
                // lastUnit was added on the pass before and now belongs to the next syllable.
                // vowelCount may still include it, which does no harm because the loop ends here.
                units.pop_back();
            } else {
                units.push_back(unit);
                if (isVowel(unit))
                    ++vowelCount;
            }
        } while (wantAnotherUnit);

        if (!ruleBroken && !illegalPlacement(units))
            return units;
    }
}

// Repeats the pair and three-in-a-row tests over the joined units, because getSyllable can't see
// across a boundary: two consonants ending one syllable and one opening the next are caught only
// here.
bool PronounceableWordGenerator::improperWord(const Units& units) const
{
    for (size_t i = 1; i < units.size(); ++i) {
        if (kDigram[units[i - 1]][units[i]] & IllegalPair)
            return true;
        if (i < 2)
            continue;
        // Three vowels (an initial y counts as a consonant) or three consonants in a row.
        const bool threeVowels = isVowel(units[i - 2]) && !hasRule(units[i - 2], AlternateVowel) &&
                                 isVowel(units[i - 1]) && isVowel(units[i]);
        const bool threeConsonants = !isVowel(units[i - 2]) && !isVowel(units[i - 1]) && !isVowel(units[i]);
        if (threeVowels || threeConsonants)
            return true;
    }
    return false;
}

// True when the only vowel is a leading y, so "y", "t" is refused as a word's start while "y",
// "e", "t" has a normal vowel and passes. A syllable without vowels also gives true.
bool PronounceableWordGenerator::haveInitialY(const Units& syllable) const
{
    int vowels = 0;
    int normalVowels = 0;
    for (size_t i = 0; i < syllable.size(); ++i) {
        if (!isVowel(syllable[i]))
            continue;
        ++vowels;
        if (!hasRule(syllable[i], AlternateVowel) || i != 0)
            ++normalVowels;
    }
    return vowels <= 1 && normalVowels == 0;
}

// Asked only of the syllable that finishes the word: its one vowel must not be a final unit marked
// NoFinalSplit. "th", "e" is refused, while "l", "a", "t", "e" has two vowels and passes.
bool PronounceableWordGenerator::haveFinalSplit(const Units& syllable) const
{
    int vowels = 0;
    for (uint8_t unit : syllable)
        vowels += isVowel(unit) ? 1 : 0;
    return vowels == 1 && hasRule(syllable.back(), NoFinalSplit);
}

// Looks at the finished syllable, since the exception for a final unit needs to know which one is
// last. "l", "a", "t", "e" passes, but "l", "a", "t", "o" is refused because the "o" is a second
// vowel after a consonant. `vowels` is raised after the tests, so it counts only the units before
// i.
bool PronounceableWordGenerator::illegalPlacement(const Units& syllable) const
{
    const size_t last = syllable.size() - 1;
    int vowels = 0;
    for (size_t i = 0; i < syllable.size(); ++i) {
        if (i >= 1) {
            // A vowel after consonants after a vowel, unless it is a final silent e.
            const bool splitVowels = !isVowel(syllable[i - 1]) && isVowel(syllable[i]) &&
                                     !(hasRule(syllable[i], NoFinalSplit) && i == last) && vowels != 0;
            bool threeInARow = false;
            if (i >= 2) {
                threeInARow = (!isVowel(syllable[i - 2]) && !isVowel(syllable[i - 1]) && !isVowel(syllable[i])) ||
                              (isVowel(syllable[i - 2]) && !(hasRule(syllable[0], AlternateVowel) && i == 2) &&
                               isVowel(syllable[i - 1]) && isVowel(syllable[i]));
            }
            if (splitVowels || threeInARow)
                return true;
        }
        // An initial y counts as a consonant.
        if (isVowel(syllable[i]) && !(i == 0 && hasRule(syllable[i], AlternateVowel)))
            ++vowels;
    }
    return false;
}

} // namespace passgen
