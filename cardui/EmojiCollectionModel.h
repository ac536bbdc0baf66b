#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>

// The emoji of the icon picker as one list of rows: per section a header row and its emoji (one
// section per emoji group but the empty component group, then the search results), and a last
// blank row that lets the last section scroll up to the top. Pictures are drawn on first display.
class EmojiCollectionModel : public QAbstractListModel {
public:
    enum RowKind { HeaderRow, EmojiRow, SpacerRow };
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int EmojiIndexRole = Qt::UserRole + 2;

    explicit EmojiCollectionModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Sections: the groups, then the search results (the last).
    int sectionCount() const { return int(m_groups.size()) + 1; }
    int searchSection() const { return int(m_groups.size()); }
    // The group a section shows (the component group left out).
    int groupForSection(int section) const { return m_groups.value(section, -1); }
    QModelIndex headerIndex(int section) const;
    // The row of an item of a section; invalid outside it.
    QModelIndex itemIndex(int section, int item) const;
    int itemCount(int section) const;
    // The emoji of a row; -1 for a header or the blank row.
    int emojiIndexAt(const QModelIndex& index) const;

    void setSearchResults(const QList<int>& emojiIndexes);
    const QList<int>& searchResults() const { return m_searchResults; }

private:
    struct Place {
        int section;
        int item; // -1: the header
    };
    Place placeOfRow(int row) const;
    int firstRowOfSection(int section) const;

    QList<int> m_groups;
    QList<int> m_searchResults;
    mutable QHash<int, QImage> m_pictures;
};
