/*
 * Flattens the emoji groups and the search results into one list, so that a plain list view can
 * show them with headers. No row table is kept: a row's place is worked out on demand by walking
 * the sections, whose sizes come from EmojiInfo or from the current results. The group sections
 * are fixed at construction, so only the search section changes the row count.
 */
#include "cardui/EmojiCollectionModel.h"

#include "cardui/EmojiInfo.h"

#include <QCoreApplication>

EmojiCollectionModel::EmojiCollectionModel(QObject* parent) : QAbstractListModel(parent)
{
    for (int group = 0; group < EmojiInfo::groupCount(); ++group)
        if (group != EmojiInfo::indexForComponentGroup())
            m_groups << group;
}

int EmojiCollectionModel::itemCount(int section) const
{
    if (section == searchSection())
        return int(m_searchResults.size());
    return section >= 0 && section < searchSection() ? EmojiInfo::emojisInGroup(m_groups[section]) : 0;
}

// With 151 emoji in section 0, its header is row 0, its emoji are rows 1 to 151, and the header of
// section 1 is row 152.
int EmojiCollectionModel::firstRowOfSection(int section) const
{
    int row = 0;
    for (int s = 0; s < section; ++s)
        row += 1 + itemCount(s);
    return row;
}

int EmojiCollectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : firstRowOfSection(sectionCount()) + 1;
}

EmojiCollectionModel::Place EmojiCollectionModel::placeOfRow(int row) const
{
    // Row 153 lies beyond the 152 rows of section 0, so 1 is left over: in section 1 that is item
    // 0.
    for (int section = 0; section < sectionCount(); ++section) {
        const int size = 1 + itemCount(section);
        if (row < size)
            return {section, row - 1};
        row -= size;
    }
    // A row past every section is the blank one, which data reports as SpacerRow.
    return {-1, -1};
}

QModelIndex EmojiCollectionModel::headerIndex(int section) const
{
    return section >= 0 && section < sectionCount() ? index(firstRowOfSection(section)) : QModelIndex();
}

QModelIndex EmojiCollectionModel::itemIndex(int section, int item) const
{
    if (section < 0 || section >= sectionCount() || item < 0 || item >= itemCount(section))
        return {};
    return index(firstRowOfSection(section) + 1 + item);
}

int EmojiCollectionModel::emojiIndexAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const Place place = placeOfRow(index.row());
    if (place.section < 0 || place.item < 0)
        return -1;
    return place.section == searchSection() ? m_searchResults[place.item]
                                            : EmojiInfo::indexForGroup(m_groups[place.section], place.item);
}

QVariant EmojiCollectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Place place = placeOfRow(index.row());
    const RowKind kind = place.section < 0 ? SpacerRow : place.item < 0 ? HeaderRow : EmojiRow;
    if (role == KindRole)
        return kind;
    if (kind == HeaderRow && role == Qt::DisplayRole)
        return place.section == searchSection()
                   ? QCoreApplication::translate("PickIconViewController", "Search Results")
                   : EmojiInfo::titleForGroup(m_groups[place.section]);
    if (kind != EmojiRow)
        return {};
    const int emoji = emojiIndexAt(index);
    switch (role) {
    case EmojiIndexRole: return emoji;
    case Qt::ToolTipRole: return EmojiInfo::emojiName(emoji);
    case Qt::DecorationRole: {
        // Keyed by emoji index, so a search result shares the picture of its group row.
        auto cached = m_pictures.find(emoji);
        if (cached == m_pictures.end())
            cached = m_pictures.insert(emoji, EmojiInfo::emojiImage(emoji));
        return *cached;
    }
    default: return {};
    }
}

Qt::ItemFlags EmojiCollectionModel::flags(const QModelIndex& index) const
{
    // An invalid index gives an empty variant, which reads as 0 (HeaderRow) and so gets no flags.
    return data(index, KindRole).toInt() == EmojiRow ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void EmojiCollectionModel::setSearchResults(const QList<int>& emojiIndexes)
{
    // This row depends on the groups alone, so it holds for both the removal and the insertion.
    // The announced ranges are inclusive, hence the - 1 below, and an empty list has no such
    // range, so its step is skipped.
    const int first = firstRowOfSection(searchSection()) + 1;
    if (!m_searchResults.isEmpty()) {
        beginRemoveRows(QModelIndex(), first, first + int(m_searchResults.size()) - 1);
        m_searchResults.clear();
        endRemoveRows();
    }
    if (!emojiIndexes.isEmpty()) {
        beginInsertRows(QModelIndex(), first, first + int(emojiIndexes.size()) - 1);
        m_searchResults = emojiIndexes;
        endInsertRows();
    }
}
