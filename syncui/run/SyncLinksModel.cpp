/*
 * Feeds a table view with wallet-to-location links and keeps a check state for each beside them.
 * Links and states sit in two vectors matched by row: new links start out checked, and edits from
 * the view change only the states. Hiding leaves both vectors alone and reports zero rows, so
 * showing the list again brings back the same links and choices.
 */
#include "syncui/run/SyncLinksModel.h"

#include "sync/locations/Target.h"
#include "syncui/run/SyncDirectionIcons.h"

#include <QFileInfo>

SyncLinksModel::SyncLinksModel(QObject* parent) : QAbstractTableModel(parent) {}

void SyncLinksModel::setLinks(std::vector<WalletTargetLink> links)
{
    beginResetModel();
    m_links = std::move(links);
    // Sized from the links just moved in. Both vectors change inside one reset, so views never
    // read them between the two steps.
    m_checked.assign(m_links.size(), 1);
    endResetModel();
}

void SyncLinksModel::setAllChecked(bool checked)
{
    beginResetModel();
    m_checked.assign(m_links.size(), checked ? 1 : 0);
    endResetModel();
}

void SyncLinksModel::setHidden(bool hidden)
{
    // An unneeded reset would make attached views drop their selection.
    if (hidden == m_hidden)
        return;
    beginResetModel();
    m_hidden = hidden;
    endResetModel();
}

int SyncLinksModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_hidden ? 0 : int(m_links.size());
}

int SyncLinksModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SyncLinksModel::data(const QModelIndex& index, int role) const
{
    // While hidden, rowCount() is 0, so an index kept from before is refused here too.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WalletTargetLink& link = m_links[size_t(index.row())];
    switch (index.column()) {
    case CheckSync:
        if (role == Qt::CheckStateRole) {
            const size_t row = size_t(index.row());
            // A row without a stored state reads as checked, the same default setLinks() gives.
            const int state = row < m_checked.size() ? m_checked[row] : 1;
            return state ? Qt::Checked : Qt::Unchecked;
        }
        break;
    case WalletName:
        if (role == Qt::DisplayRole)
            return QFileInfo(link.walletPath).completeBaseName();
        if (role == Qt::DecorationRole)
            return syncDirectionIcon(link.direction);
        break;
    case SyncLocation:
        if (role == Qt::DisplayRole)
            return link.target ? link.target->userFriendlyName() : QString();
        break;
    default: break;
    }
    return {};
}

bool SyncLinksModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != CheckSync || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    const size_t row = size_t(index.row());
    if (m_checked.size() <= row)
        m_checked.resize(m_links.size(), 1);
    // Qt::Checked is 2 and is stored as 1; Qt::PartiallyChecked, which is 1, is stored as 0.
    m_checked[row] = value.toInt() == Qt::Checked ? 1 : 0;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags SyncLinksModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Without this flag the box is still drawn, but the standard delegate ignores clicks on it.
    if (index.isValid() && index.column() == CheckSync)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant SyncLinksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CheckSync: return tr("Sync");
    case WalletName: return tr("Wallet");
    case SyncLocation: return tr("Location");
    default: return {};
    }
}
