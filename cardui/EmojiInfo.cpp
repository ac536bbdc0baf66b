/*
 * Answers questions about emoji by their index in the built-in table. The groups are consecutive
 * index ranges described only by their first index, so sizes, offsets and the group of an index
 * are all derived from neighbouring entries. Text look-ups go through the functions of the emoji
 * table, and pictures through the shared icon list.
 */
#include "cardui/EmojiInfo.h"

#include "base/Emoji.h"
#include "cardui/IconList.h"

#include <QCoreApplication>

#include <array>
#include <vector>

namespace EmojiInfo {

namespace {

struct Group {
    int firstIndex;
    const char* title;
};

// First indices must not decrease, as each group ends where the next begins. Component and Animals
// & Nature both start at 1988, which makes the former empty. The titles are source texts,
// translated when titleForGroup is called.
constexpr std::array<Group, 10> kGroups{{
    {0, QT_TRANSLATE_NOOP("EmojiInfo", "Smileys & Emotion")},
    {151, QT_TRANSLATE_NOOP("EmojiInfo", "People & Body")},
    {1988, QT_TRANSLATE_NOOP("EmojiInfo", "Component")},
    {1988, QT_TRANSLATE_NOOP("EmojiInfo", "Animals & Nature")},
    {2128, QT_TRANSLATE_NOOP("EmojiInfo", "Food & Drink")},
    {2257, QT_TRANSLATE_NOOP("EmojiInfo", "Travel & Places")},
    {2472, QT_TRANSLATE_NOOP("EmojiInfo", "Activities")},
    {2556, QT_TRANSLATE_NOOP("EmojiInfo", "Objects")},
    {2806, QT_TRANSLATE_NOOP("EmojiInfo", "Symbols")},
    {3026, QT_TRANSLATE_NOOP("EmojiInfo", "Flags")},
}};
// The position of "Component" in kGroups; it must follow any reordering there.
constexpr int kComponentGroup = 2;

bool isGroup(int group) { return group >= 0 && group < int(kGroups.size()); }

} // namespace

int groupCount() { return int(kGroups.size()); }

int emojisInGroup(int group)
{
    if (!isGroup(group))
        return 0;
    // Food & Drink holds 2257 - 2128 = 129 emoji; the last group runs to the end of the table.
    const int next = group + 1 < groupCount() ? kGroups[group + 1].firstIndex : kEmojiCount;
    return next - kGroups[group].firstIndex;
}

int emojiCount() { return kEmojiCount; }

QString emojiString(int index)
{
    const EmojiEntry* entry = getEmojiEntry(index);
    if (!entry)
        return {};
    qsizetype length = 0;
    // The code points end with a zero, which is not part of the string.
    while (entry->codePoints[length])
        ++length;
    return QString::fromUcs4(entry->codePoints, length);
}

QString emojiName(int index)
{
    const EmojiEntry* entry = getEmojiEntry(index);
    return entry ? QString::fromUtf8(entry->name) : QString();
}

QImage emojiImage(int index)
{
    const QString emoji = emojiString(index);
    if (emoji.isNull())
        return {};
    return IconList::sharedIconList().getImageForIcon(IconList::iconForEmoji(emoji));
}

QImage emojiImageForGroup(int group, int offset) { return emojiImage(indexForGroup(group, offset)); }

// An offset past the group's end runs into the next group: group 3 with offset 140 gives 2128, the
// first of group 4.
int indexForGroup(int group, int offset) { return (isGroup(group) ? kGroups[group].firstIndex : 0) + offset; }

int groupForIndex(int index)
{
    if (index < 0 || index >= kEmojiCount)
        return -1;
    // The first group whose successor starts beyond the index wins. For 1988, group 2 is passed
    // over because group 3 starts at 1988 too, so the answer is 3.
    for (int group = 0; group + 1 < groupCount(); ++group)
        if (kGroups[group + 1].firstIndex > index)
            return group;
    return groupCount() - 1;
}

int offsetForIndex(int index)
{
    const int group = groupForIndex(index);
    return group < 0 ? -1 : index - kGroups[group].firstIndex;
}

int indexForComponentGroup() { return kComponentGroup; }

QString titleForGroup(int group)
{
    if (!isGroup(group))
        return QString("");
    return QCoreApplication::translate("EmojiInfo", kGroups[group].title);
}

int indexForEmojiString(const QString& emoji)
{
    if (emoji.isEmpty())
        return -1;
    std::vector<char32_t> codePoints;
    for (const char32_t c : emoji.toUcs4())
        codePoints.push_back(c);
    // Only a pointer is handed over, so the zero has to mark the end.
    codePoints.push_back(0);
    return findEmojiIndex(codePoints.data());
}

QList<int> find(const QString& text)
{
    const QByteArray query = text.toLower().toUtf8();
    const std::vector<int> found = searchEmojiByName(query.constData(), true);
    return QList<int>(found.begin(), found.end());
}

} // namespace EmojiInfo
