#pragma once
#include <QAbstractTableModel>

#include <cstdint>

class WalletDatabaseFile;

// The six facts of the wallet information window, "Label" and "Value" columns, read from the
// wallet file each time the table asks (the file changes under the window).
class WalletInfoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Row { SizeRow, FormatRow, PasswordSetRow, CategoriesRow, CardsRow, SectionsRow, RowCount };
    enum Column { LabelColumn, ValueColumn };

    explicit WalletInfoModel(WalletDatabaseFile& wallet, QObject* parent = nullptr);

    // Decimal units, one decimal: "9999 bytes", "10.0 KB", "1.0 MB", "1.0 GB".
    static QString sizeText(int64_t bytes);
    static QString labelForRow(int row);
    QString valueForRow(int row) const;
    // The values changed (after a conversion).
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    WalletDatabaseFile& m_wallet;
};
