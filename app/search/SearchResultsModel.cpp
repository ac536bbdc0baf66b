/*
 * Turns a list of cards into rows of name, parent's name and picture. setResults and clear replace
 * the cards and the rows together inside one model reset, which keeps both lists the same length
 * and lets one row number serve cardAt and data alike.
 */
#include "app/search/SearchResultsModel.h"

#include "app/WalletTreeRowPicture.h"

#include "appkit/widgets/ImageAndSubtitleDelegate.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

void SearchResultsModel::setResults(WalletDatabaseFile& wallet, const CardObjectList& cards)
{
    beginResetModel();
    m_cards = cards;
    m_rows.clear();
    for (const auto& card : cards) {
        // The tree's own link first: a search through the wallet would cost a walk per row.
        WalletObject* parent = card->parent() ? card->parent() : wallet.parentOfObjectWithID(card->objectid());
        // A card whose parent is found by neither route gets an empty subtitle.
        m_rows.append({card->name(), parent ? parent->name() : QString(), walletTreeRowPicture(*card)});
    }
    endResetModel();
}

void SearchResultsModel::clear()
{
    beginResetModel();
    m_cards.clear();
    m_rows.clear();
    endResetModel();
}

std::shared_ptr<CardObject> SearchResultsModel::cardAt(int row) const
{
    // With three cards, rows 0 to 2 give a card; 3 and -1, the row of an invalid index, give null.
    return row >= 0 && row < m_cards.size() ? m_cards[row] : nullptr;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return row.name;
    case ImageAndSubtitleDelegate::subtitleRole: return row.category;
    case Qt::DecorationRole: return row.picture.isNull() ? QVariant() : QVariant(row.picture);
    default: return QVariant();
    }
}
