#pragma once
#include <QImage>
#include <QList>
#include <QString>

// The built-in emoji table as the icon picker presents it: ten groups (the third, "Component",
// is empty), look-up by group and offset, by emoji string and by name.
namespace EmojiInfo {

int groupCount();
int emojisInGroup(int group);
int emojiCount();
// The emoji, or a null string outside the table.
QString emojiString(int index);
// The English short name, or a null string outside the table.
QString emojiName(int index);
// The emoji drawn as an icon picture; none outside the table.
QImage emojiImage(int index);
QImage emojiImageForGroup(int group, int offset);
// The group's first index plus the offset, unchecked.
int indexForGroup(int group, int offset);
// -1 outside the table; an index in the empty group's range belongs to the group after it.
int groupForIndex(int index);
int offsetForIndex(int index);
int indexForComponentGroup();
// Empty for a group past the last.
QString titleForGroup(int group);
// The emoji's index, or -1.
int indexForEmojiString(const QString& emoji);
// The indices, in table order, of the emoji whose names contain the text (case folded; only the
// first 127 bytes of its UTF-8 count).
QList<int> find(const QString& text);

} // namespace EmojiInfo
