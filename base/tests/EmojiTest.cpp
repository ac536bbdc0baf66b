/*
 * Checks the emoji table and the two ways into it, the lookup by exact code point sequence and the
 * search by name. Both give record numbers, which getEmojiEntry turns into records; a failed
 * lookup gives -1, for which getEmojiEntry returns null. The table's order matters, since the
 * picker relies on fixed group starts and the search returns its hits in that order.
 */
#include "base/Emoji.h"

#include <gtest/gtest.h>
#include <string>

TEST(Emoji, TableHoldsTheListInOrder)
{
    EXPECT_EQ(findEmojiIndex(U"\U0001F600"), 0);
    ASSERT_NE(getEmojiEntry(0), nullptr);
    EXPECT_STREQ(getEmojiEntry(0)->name, "grinning face");
    EXPECT_STREQ(getEmojiEntry(0)->subgroup, "face-smiling");
    ASSERT_NE(getEmojiEntry(kEmojiCount - 1), nullptr);
    EXPECT_STREQ(getEmojiEntry(kEmojiCount - 1)->name, "flag: Wales");
    EXPECT_EQ(getEmojiEntry(kEmojiCount), nullptr);
    EXPECT_EQ(getEmojiEntry(-1), nullptr);

    // If two records held the same sequence, the lookup could return only one of them and the
    // other would fail here.
    for (int i = 0; i < kEmojiCount; ++i) {
        const EmojiEntry* entry = getEmojiEntry(i);
        EXPECT_EQ(entry->ordinal, i);
        EXPECT_EQ(entry->flags, 1u);
        EXPECT_NE(entry->group, 2) << "no component entries";
        // Every sequence is found again, and only at its own record.
        EXPECT_EQ(findEmojiIndex(entry->codePoints), i) << entry->name;
    }
}

TEST(Emoji, GroupsStartWhereThePickerExpects)
{
    // First record of each group after the first (the component group 2 is empty).
    const std::pair<int, int> starts[] = {{151, 1},  {1988, 3}, {2128, 4}, {2257, 5},
                                          {2472, 6}, {2556, 7}, {2806, 8}, {3026, 9}};
    for (const auto& [first, group] : starts) {
        // Together the two checks fix the exact start. The second asks for less than, not one
        // less, because group 2 is empty and group 3 comes straight after group 1.
        EXPECT_EQ(getEmojiEntry(first)->group, group) << first;
        EXPECT_LT(getEmojiEntry(first - 1)->group, group) << first;
    }
    // Two emoji that later editions of the list moved stay in their Emoji 13 groups.
    EXPECT_EQ(getEmojiEntry(findEmojiIndex(U"\U0001F4A3"))->group, 0); // bomb
    EXPECT_EQ(getEmojiEntry(findEmojiIndex(U"\U0001F344"))->group, 4); // mushroom
}

TEST(Emoji, SequencesWithTonesAndJoiners)
{
    const int wave = findEmojiIndex(U"\U0001F44B");
    const int waveLight = findEmojiIndex(U"\U0001F44B\U0001F3FB");
    // Asserted, since -1 would lead to a null entry that the next lines read through.
    ASSERT_GE(wave, 0);
    ASSERT_GE(waveLight, 0);
    // Tone 0 means none; 1 to 5 stand for U+1F3FB to U+1F3FF, so U+1F3FE in the sequence below is
    // 4.
    EXPECT_EQ(getEmojiEntry(wave)->skinTones[0], 0u);
    EXPECT_EQ(getEmojiEntry(waveLight)->skinTones[0], 1u);

    // Two people with a tone each: the tones are kept in the order in which they occur in the
    // sequence.
    const int holding = findEmojiIndex(U"\U0001F9D1\U0001F3FE\u200D\U0001F91D\u200D\U0001F9D1\U0001F3FB");
    ASSERT_GE(holding, 0);
    EXPECT_EQ(getEmojiEntry(holding)->skinTones[0], 4u);
    EXPECT_EQ(getEmojiEntry(holding)->skinTones[1], 1u);

    EXPECT_EQ(findEmojiIndex(U"\U0001F468\u200D"), -1); // a prefix of sequences only
    EXPECT_EQ(findEmojiIndex(U"A"), -1);
    EXPECT_EQ(findEmojiIndex(U"\U0001FAE8"), -1); // Emoji 15.0: not in the table
    EXPECT_EQ(findEmojiIndex(U"\U0001F3FB"), -1); // a component alone
    EXPECT_EQ(findEmojiIndex(U"\u263A"), -1);     // unqualified form of U+263A U+FE0F
    EXPECT_GE(findEmojiIndex(U"\u263A\uFE0F"), 0);
}

TEST(Emoji, SearchByNameInTableOrder)
{
    // With true, upper-case text finds the lower-case names.
    const std::vector<int> found = searchEmojiByName("GRINNING", true);
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], 0);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_NE(std::string(getEmojiEntry(found[i])->name).find("grinning"), std::string::npos);
        if (i > 0) {
            // Strictly rising numbers also rule out a record that is returned twice.
            EXPECT_LT(found[i - 1], found[i]);
        }
    }
    EXPECT_TRUE(searchEmojiByName("no such emoji name", false).empty());
    // Empty text is part of every name, so it matches the whole table.
    EXPECT_EQ(searchEmojiByName("", false).size(), static_cast<size_t>(kEmojiCount));
    EXPECT_EQ(searchEmojiByName((std::string(127, ' ') + "x").c_str(), false).size(), 0u);
}
