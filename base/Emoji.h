#pragma once
#include <cstdint>
#include <vector>

// The built-in emoji table: the fully-qualified emoji of the Unicode emoji list (Emoji 13.0),
// without the component group, in the list's order.
struct EmojiEntry {
    const char32_t* codePoints; // NUL-terminated
    const char* name;           // English short name, UTF-8
    uint32_t skinTones[2];      // 0 for none, else 1 (light) to 5 (dark)
    const char* subgroup;
    int group;      // the list's groups in order, 0-9 (2, the components, is empty)
    uint32_t flags; // 1 in every record
    int ordinal;
};

constexpr int kEmojiCount = 3295;

// The record whose sequence equals the given one, or -1.
int findEmojiIndex(const char32_t* codePoints);
// The record, or null when the number is negative or not below kEmojiCount.
const EmojiEntry* getEmojiEntry(int index);
// Records, in table order, whose name contains the query (both lower-cased A-Z only; the query
// cut to 127 bytes); with flaggedOnly, records whose flags are not 1 are skipped.
std::vector<int> searchEmojiByName(const char* query, bool flaggedOnly);
