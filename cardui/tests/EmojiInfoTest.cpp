/*
 * Checks the emoji table's lookups against fixed counts and positions. An emoji is addressed
 * either by one flat index from 0 to 3294 or by a group and an offset in it, and the tests convert
 * in both directions and check what comes back just outside the range. The text lookups return the
 * same flat indices, so a string or a name that is found leads back to a table position.
 */
#include "cardui/EmojiInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(EmojiInfo, GroupsOfTheTable)
{
    EXPECT_EQ(EmojiInfo::groupCount(), 10);
    EXPECT_EQ(EmojiInfo::emojiCount(), 3295);
    EXPECT_EQ(EmojiInfo::emojisInGroup(0), 151);
    EXPECT_EQ(EmojiInfo::emojisInGroup(2), 0);
    EXPECT_EQ(EmojiInfo::emojisInGroup(9), 269);
    int total = 0;
    for (int group = 0; group < EmojiInfo::groupCount(); ++group)
        total += EmojiInfo::emojisInGroup(group);
    EXPECT_EQ(total, 3295);
    EXPECT_EQ(EmojiInfo::titleForGroup(3), "Animals & Nature");
    EXPECT_EQ(EmojiInfo::titleForGroup(10), "");
    EXPECT_FALSE(EmojiInfo::titleForGroup(10).isNull());
    EXPECT_EQ(EmojiInfo::indexForComponentGroup(), 2);
}

TEST(EmojiInfo, GroupAndOffsetOfAnIndex)
{
    struct Case {
        int index, group, offset;
    };
    // Group 0 holds 151 emojis, so 150 is its last and 151 is offset 0 of group 1. Index 1987 is
    // offset 1987 - 151 = 1836 there, and group 2 is empty, so 1988 falls in group 3. The last
    // group starts at 3295 - 269 = 3026.
    for (const Case c : {Case{0, 0, 0}, Case{150, 0, 150}, Case{151, 1, 0}, Case{1987, 1, 1836}, Case{1988, 3, 0},
                         Case{3026, 9, 0}, Case{3294, 9, 268}, Case{3295, -1, -1}, Case{-1, -1, -1}}) {
        EXPECT_EQ(EmojiInfo::groupForIndex(c.index), c.group) << c.index;
        EXPECT_EQ(EmojiInfo::offsetForIndex(c.index), c.offset) << c.index;
        // The reverse conversion is checked for valid indices only, as -1 names no group.
        if (c.group >= 0) {
            EXPECT_EQ(EmojiInfo::indexForGroup(c.group, c.offset), c.index);
        }
    }
}

TEST(EmojiInfo, StringsNamesAndLookUps)
{
    EXPECT_EQ(EmojiInfo::emojiString(0), "😀");
    EXPECT_EQ(EmojiInfo::emojiName(0), "grinning face");
    EXPECT_TRUE(EmojiInfo::emojiString(3295).isNull());
    EXPECT_TRUE(EmojiInfo::emojiName(-1).isNull());
    EXPECT_TRUE(EmojiInfo::emojiImage(3295).isNull());
    EXPECT_FALSE(EmojiInfo::emojiImage(0).isNull());

    EXPECT_EQ(EmojiInfo::indexForEmojiString("😀"), 0);
    const int last = 3294;
    EXPECT_EQ(EmojiInfo::indexForEmojiString(EmojiInfo::emojiString(last)), last) << "a flag of several code points";
    EXPECT_EQ(EmojiInfo::indexForEmojiString("hello"), -1);
    EXPECT_EQ(EmojiInfo::indexForEmojiString(""), -1);
    // A longer sequence that begins with an emoji is not that emoji.
    EXPECT_EQ(EmojiInfo::indexForEmojiString("😀😀"), -1);
}

TEST(EmojiInfo, FindReturnsTableOrderAndUsesTheFirst127Bytes)
{
    const QList<int> faces = EmojiInfo::find("Grinning");
    ASSERT_GE(faces.size(), 2);
    EXPECT_EQ(faces.first(), 0) << "case folded";
    // Results are flat indices, so ascending order is table order.
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    for (int index : faces)
        EXPECT_TRUE(EmojiInfo::emojiName(index).contains("grinning"));
    EXPECT_TRUE(EmojiInfo::find("no emoji is called this").isEmpty());
    // A query past 127 bytes is cut, not read past its buffer: no name is that long.
    EXPECT_TRUE(EmojiInfo::find("grinning face" + QString(300, 'x')).isEmpty());
}

} // namespace
