#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <QAbstractTableModel>

#include <vector>

// The sync manager's list: one row per known location with the window's wallet's direction to it
// (the location's picture and user-friendly name, then the direction's text). Rows are the links
// the set-up answers, in its order; the model shows a copy and is refilled after every change.
class SyncLocationsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Location = 0, Direction = 1, ColumnCount = 2 };

    using QAbstractTableModel::QAbstractTableModel;

    void setLinks(std::vector<WalletTargetLink> links);
    const std::vector<WalletTargetLink>& links() const { return m_links; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<WalletTargetLink> m_links;
};
