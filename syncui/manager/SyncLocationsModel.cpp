/*
 * Presents the wallet's links as a flat, read-only table of two columns. setLinks replaces all
 * rows at once, and the view then asks data for each cell's text or picture.
 */
#include "syncui/manager/SyncLocationsModel.h"

#include "sync/locations/Target.h"
#include "syncui/manager/SyncDirectionTexts.h"
#include "syncui/manager/SyncLocationIcons.h"

#include <QIcon>

void SyncLocationsModel::setLinks(std::vector<WalletTargetLink> links)
{
    // The rows must change only between these two calls, so that views drop their old indexes. A
    // reset also clears a view's selection.
    beginResetModel();
    m_links = std::move(links);
    endResetModel();
}

int SyncLocationsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_links.size());
}

int SyncLocationsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SyncLocationsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WalletTargetLink& link = m_links[static_cast<size_t>(index.row())];
    // A link without a target still counts as a row but shows blank, which keeps row numbers equal
    // to positions in links().
    if (!link.target)
        return {};
    const QString name = link.target->userFriendlyName();
    if (index.column() == Location) {
        if (role == Qt::DisplayRole)
            return name;
        if (role == Qt::DecorationRole)
            return QIcon(syncLocationIcon(*link.target, 16));
    } else if (index.column() == Direction && role == Qt::DisplayRole) {
        return syncDirectionString(link.direction, name);
    }
    return {};
}

QVariant SyncLocationsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == Location ? tr("Location") : tr("Direction");
}
