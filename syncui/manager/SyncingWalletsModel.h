#pragma once
#include <QAbstractListModel>
#include <QStringList>

class SyncSetup;

// The wallets set up for syncing: the distinct wallet paths of every link of the set-up, in the
// order they first appear, without empty paths and files that do not exist.
QStringList getSyncingWalletsArray(SyncSetup& setup);

// The list of the wallets set up for syncing: the file name without extension as the title, the
// folder as the subtitle.
class SyncingWalletsModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int FolderRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setPaths(QStringList paths);
    const QStringList& paths() const { return m_paths; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_paths;
};
