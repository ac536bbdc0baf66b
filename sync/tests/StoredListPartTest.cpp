#include "sync/descent/AlikeStates.h"
#include "sync/descent/CarriedMarks.h"
#include "sync/descent/CopyMarks.h"
#include "sync/descent/FreshWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using Sync::AlikeStates;
using Sync::CarriedMarks;
using Sync::CopyMarks;
using Sync::FreshWriters;

namespace {

using ListBytes = std::vector<uint8_t>;

// `size` bytes of the value, the least significant first.
void putListWord(ListBytes& bytes, uint64_t value, int size = 8)
{
    for (int b = 0; b < size; ++b)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

void putListTag(ListBytes& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

// A list part as every version that keeps it stores it: tag, the newest mark, the count, the words.
ListBytes storedListPart(const char* tag, uint64_t newest, size_t count, const std::vector<uint64_t>& words)
{
    ListBytes bytes;
    putListTag(bytes, tag);
    putListWord(bytes, newest);
    putListWord(bytes, count, 2);
    for (const uint64_t word : words)
        putListWord(bytes, word);
    return bytes;
}

constexpr uint64_t kListNewest = 0x0123456789abcdef, kListOlder = 0x1111222233334444;

// What a list reads from the bytes, as words, and what it writes back for the newest mark.
struct ListReading {
    std::vector<uint64_t> words;
    ListBytes written;
};

struct ListKind {
    const char* tag;
    std::function<ListReading(const ListBytes&, uint64_t newest)> read;
};

const std::vector<ListKind> kListKinds{
    {"KCC1",
     [](const ListBytes& bytes, uint64_t newest) {
         const CarriedMarks list = CarriedMarks::fromBytes(bytes.data(), bytes.size(), newest);
         return ListReading{list.marks(), list.toBytes(newest)};
     }},
    {"KCA1",
     [](const ListBytes& bytes, uint64_t newest) {
         const AlikeStates list = AlikeStates::fromBytes(bytes.data(), bytes.size(), newest);
         ListReading reading{{}, list.toBytes(newest)};
         for (const AlikeStates::Pair& pair : list.pairs())
             reading.words.insert(reading.words.end(), {pair.state, pair.alike});
         return reading;
     }},
    {"KCF1",
     [](const ListBytes& bytes, uint64_t newest) {
         const FreshWriters list = FreshWriters::fromBytes(bytes.data(), bytes.size(), newest);
         ListReading reading{{}, list.toBytes(newest)};
         for (const FreshWriters::Pair& pair : list.pairs())
             reading.words.insert(reading.words.end(), {pair.writer, pair.former});
         return reading;
     }},
};

} // namespace

TEST(StoredListPart, EachListReadsItsStoredBytesAndWritesThemBackAlike)
{
    // Two entries of each list: the carried marks one word each, the pairs two (the newest first).
    const std::vector<uint64_t> words{0xa1a2a3a4a5a6a7a8, 0xb1b2b3b4b5b6b7b8, 0xc1c2c3c4c5c6c7c8, 0xd1d2d3d4d5d6d7d8};
    for (const ListKind& kind : kListKinds) {
        SCOPED_TRACE(kind.tag);
        const size_t count = std::string(kind.tag) == "KCC1" ? 4 : 2;
        const ListBytes stored = storedListPart(kind.tag, kListNewest, count, words);
        const ListReading reading = kind.read(stored, kListNewest);
        EXPECT_EQ(reading.words, words);
        EXPECT_EQ(reading.written, stored);
        // Left behind by a write that kept only marks: another newest mark, none.
        EXPECT_TRUE(kind.read(stored, kListOlder).words.empty());
        // Cut short, or counting more entries than it holds.
        EXPECT_TRUE(kind.read(ListBytes(stored.begin(), stored.end() - 1), kListNewest).words.empty());
        EXPECT_TRUE(kind.read(storedListPart(kind.tag, kListNewest, count + 1, words), kListNewest).words.empty());
        // No entries: nothing is written.
        EXPECT_TRUE(kind.read(storedListPart(kind.tag, kListNewest, 0, {}), kListNewest).written.empty());
    }
}

TEST(StoredListPart, AListWithAnEntryNoWriterStoresReadsAsNone)
{
    struct Case {
        const char* tag;
        size_t count;
        std::vector<uint64_t> words;
    };
    const std::vector<Case> cases{
        {"KCC1", 2, {7, 7}},                                  // a mark listed twice
        {"KCC1", 2, {7, 0}},                                  // no mark
        {"KCA1", 2, {7, 8, 9, 9}},                            // a state alike to itself
        {"KCA1", 1, {0, 8}},       {"KCF1", 2, {7, 8, 9, 9}}, // an id taken in place of itself
        {"KCF1", 1, {7, 0}},
    };
    for (const Case& each : cases)
        for (const ListKind& kind : kListKinds)
            if (std::string(kind.tag) == each.tag) {
                SCOPED_TRACE(std::string(each.tag) + " " + std::to_string(each.words.back()));
                EXPECT_TRUE(kind.read(storedListPart(each.tag, kListNewest, each.count, each.words), kListNewest)
                                .words.empty());
            }
}

TEST(StoredListPart, AFileSectionOfEveryListKeepsItsBytesThroughAReadAndWrite)
{
    // The copy marks as stored: two marks, no counts, no conflict copies, then the carried marks,
    // the states alike, the ids taken and the commit count of the newest write.
    ListBytes stored;
    putListTag(stored, "KCM1");
    putListWord(stored, 2, 2);
    putListWord(stored, kListNewest);
    putListWord(stored, kListOlder);
    putListTag(stored, "KCO1");
    putListWord(stored, 0, 2);
    const ListBytes carried = storedListPart("KCC1", kListNewest, 2, {0x51, 0x52});
    const ListBytes alike = storedListPart("KCA1", kListNewest, 1, {0x61, 0x62});
    const ListBytes fresh = storedListPart("KCF1", kListNewest, 1, {0x71, 0x72});
    ListBytes committed = storedListPart("KCN1", kListNewest, 1, {});
    putListWord(committed, 9, 4);
    putListWord(committed, 0x81);
    for (const ListBytes* part : std::initializer_list<const ListBytes*>{&carried, &alike, &fresh, &committed})
        stored.insert(stored.end(), part->begin(), part->end());

    const CopyMarks marks = CopyMarks::fromBytes(stored.data(), stored.size());
    EXPECT_EQ(marks.marks(), (std::vector<uint64_t>{kListNewest, kListOlder}));
    EXPECT_EQ(marks.carried().marks(), (std::vector<uint64_t>{0x51, 0x52}));
    EXPECT_EQ(marks.alike().pairs(), (std::vector<AlikeStates::Pair>{{0x61, 0x62}}));
    EXPECT_EQ(marks.fresh().pairs(), (std::vector<FreshWriters::Pair>{{0x71, 0x72}}));
    EXPECT_EQ(marks.committedAt(), 9u);
    EXPECT_EQ(marks.sameCardsAs(), 0x81u);
    EXPECT_EQ(marks.toBytes(), stored);
}
