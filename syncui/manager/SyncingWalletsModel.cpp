/*
 * Gathers the existing wallet files that the set-up's links name and offers them as a flat list,
 * with the base name as text and the folder as second line and tooltip.
 */
#include "syncui/manager/SyncingWalletsModel.h"

#include "sync/setup/SyncSetup.h"

#include <QFileInfo>

QStringList getSyncingWalletsArray(SyncSetup& setup)
{
    QStringList paths;
    for (const WalletTargetLink& link : setup.walletTargetLinks().getAll()) {
        // A wallet linked to several locations is listed once, at its first link's position. Links
        // without a wallet and files that no longer exist are left out.
        if (link.walletPath.isEmpty() || paths.contains(link.walletPath) || !QFileInfo::exists(link.walletPath))
            continue;
        paths << link.walletPath;
    }
    return paths;
}

void SyncingWalletsModel::setPaths(QStringList paths)
{
    beginResetModel();
    m_paths = std::move(paths);
    endResetModel();
}

int SyncingWalletsModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_paths.size());
}

QVariant SyncingWalletsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QFileInfo file(m_paths[index.row()]);
    if (role == Qt::DisplayRole)
        return file.completeBaseName();
    if (role == FolderRole || role == Qt::ToolTipRole)
        return file.absolutePath();
    return {};
}
