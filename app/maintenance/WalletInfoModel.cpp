/*
 * Serves a fixed table of facts about an open wallet to a Qt view. data() picks a label or a value
 * by the cell's column, and each value is fetched from the wallet at that moment, so nothing is
 * cached here. The wallet is held by reference and must outlive the model.
 */
#include "app/maintenance/WalletInfoModel.h"

#include "walletmodel/WalletDatabaseFile.h"

#include <QLocale>

WalletInfoModel::WalletInfoModel(WalletDatabaseFile& wallet, QObject* parent)
    : QAbstractTableModel(parent), m_wallet(wallet)
{}

// The limits are tested on the raw byte count, before rounding: 9999 stays in bytes, while 2500000
// passes the first two limits and gives "2.5 MB".
QString WalletInfoModel::sizeText(int64_t bytes)
{
    if (bytes < 10000)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1000000)
        return QString::asprintf("%.1f KB", double(bytes) / 1000.0);
    if (bytes < 1000000000)
        return QString::asprintf("%.1f MB", double(bytes) / 1000000.0);
    return QString::asprintf("%.1f GB", double(bytes) / 1000000000.0);
}

QString WalletInfoModel::labelForRow(int row)
{
    switch (row) {
    case SizeRow: return tr("Size:");
    case FormatRow: return tr("Format:");
    case PasswordSetRow: return tr("Password Set:");
    case CategoriesRow: return tr("Number of Categories:");
    case CardsRow: return tr("Number of Cards:");
    case SectionsRow: return tr("Available Sections:");
    default: return QString();
    }
}

QString WalletInfoModel::valueForRow(int row) const
{
    switch (row) {
    case SizeRow: return sizeText(m_wallet.fileSize());
    case FormatRow: return tr("Version %1").arg(m_wallet.getDatabaseVersion());
    case PasswordSetRow: return QLocale().toString(m_wallet.passwordTime().toLocalTime(), QLocale::ShortFormat);
    case CategoriesRow: return QString::number(m_wallet.categoryCount());
    case CardsRow: return QString::number(m_wallet.cardCount());
    case SectionsRow: return QString::number(m_wallet.availableSections());
    default: return QString();
    }
}

// The number of rows is fixed, so announcing changed cells is enough and no model reset is needed.
void WalletInfoModel::refresh() { emit dataChanged(index(0, 0), index(RowCount - 1, ValueColumn)); }

// A valid parent is a cell, and cells of a flat table have no children.
int WalletInfoModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount; }

int WalletInfoModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant WalletInfoModel::data(const QModelIndex& index, int role) const
{
    // checkIndex turns away an index of another model or outside the table before its row is used.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    return index.column() == LabelColumn ? labelForRow(index.row()) : valueForRow(index.row());
}
