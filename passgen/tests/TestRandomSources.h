#pragma once
#include "passgen/RandomSource.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Answers the given words in order, then fails (or repeats the last word when asked).
class ScriptedRandomSource : public passgen::RandomSource {
public:
    ScriptedRandomSource(std::initializer_list<uint32_t> words, bool repeatLast = false)
        : m_words(words), m_repeatLast(repeatLast)
    {}
    explicit ScriptedRandomSource(std::vector<uint32_t> words) : m_words(std::move(words)) {}

    bool nextWord(uint32_t& word) override
    {
        ++m_draws;
        if (m_next < m_words.size()) {
            word = m_words[m_next++];
            return true;
        }
        if (m_repeatLast && !m_words.empty()) {
            word = m_words.back();
            return true;
        }
        return false;
    }
    // Words handed out, repeats included.
    size_t used() const { return m_draws; }

private:
    std::vector<uint32_t> m_words;
    bool m_repeatLast = false;
    size_t m_next = 0;
    size_t m_draws = 0;
};

// A fast reproducible stream (splitmix64) for tests that look at many passwords.
class SeededRandomSource : public passgen::RandomSource {
public:
    explicit SeededRandomSource(uint64_t seed) : m_state(seed) {}
    bool nextWord(uint32_t& word) override
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
        return true;
    }

private:
    uint64_t m_state;
};

// A source that has no randomness to give.
class FailingRandomSource : public passgen::RandomSource {
public:
    bool nextWord(uint32_t&) override { return false; }
};
