#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <QAbstractTableModel>

#include <vector>

// The confirmation list: one row per candidate link with its check box ("checkSync"), the wallet's
// file name without extension under its direction icon ("walletName") and the location's name
// ("syncLocation"). Shows no rows while hidden (the run is cancelled or closing).
class SyncLinksModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckSync, WalletName, SyncLocation, ColumnCount };

    explicit SyncLinksModel(QObject* parent = nullptr);

    void setLinks(std::vector<WalletTargetLink> links);
    const std::vector<WalletTargetLink>& links() const { return m_links; }
    // 1 checked, 0 not; one per link.
    const std::vector<int>& checkedStates() const { return m_checked; }
    void setAllChecked(bool checked);
    void setHidden(bool hidden);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<WalletTargetLink> m_links;
    std::vector<int> m_checked;
    bool m_hidden = false;
};
