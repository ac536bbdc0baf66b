#pragma once
#include "base/qt/ObservationToken.h"

#include <QAbstractItemModel>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>

class KeyValueObservable;
class WalletDatabaseFile;
class WalletObject;
struct KeyValueChange;

// The wallet's category tree as a Qt item model: one column, a row per category or card, in the
// order the model objects keep. An index's internal id is the object's identifier, so indexes
// name the same object across rebuilds. The model follows the tree's announcements (insertions,
// removals and moves become the matching row signals; a reload resets it) and caches each row's
// name, so drawing never reaches the wallet file. It holds no object: the facade's tree does; the
// window that shows it goes before the facade does.
class WalletTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        ObjectIdRole = Qt::UserRole + 1, // qulonglong
        IsCardRole,                      // bool
    };

    explicit WalletTreeModel(WalletDatabaseFile& wallet, QObject* parent = nullptr);
    ~WalletTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renames the object (with its undo step); an empty name is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Drags move objects inside this tree only: the data is empty, the model keeps what is dragged.
    static inline const QString objectMimeType = QStringLiteral("application/x-kestrin-wallet-object");
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // A drop goes into a category, or the top level (an invalid parent); never onto a card, nor
    // a category into itself or below itself. The place among the category's rows is not used.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Moves the first dragged object with its undo step; a failure is reported.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The row of the object with the identifier; invalid when the tree does not hold it.
    QModelIndex indexOfObject(uint64_t objectId) const;
    // The object a row shows; none for an invalid index.
    WalletObject* objectAt(const QModelIndex& index) const;

private:
    struct Row {
        WalletObject* object = nullptr;
        QString name;
        ObservationToken nameToken;
        ObservationToken childrenToken;
    };

    WalletObject* root() const;
    WalletObject* objectWithId(uint64_t objectId) const;
    QModelIndex indexOf(const WalletObject* object) const;
    // Follows the object and, for a category, everything below it; forgets them again.
    void follow(WalletObject& object);
    void forget(WalletObject& object);
    void followTree();
    void childListChanged(WalletObject* owner, const KeyValueChange& change);
    // The name or the icon (which announces the name too) changed: the row is drawn again.
    void nameChanged(WalletObject& object);

    WalletDatabaseFile& m_wallet;
    std::unordered_map<uint64_t, Row> m_rows;
    ObservationToken m_topLevelToken;
    // Between the two halves of a removal: the object leaving (kept alive until it is forgotten).
    std::shared_ptr<WalletObject> m_leaving;
    // What a drag in progress carries, by identifier.
    mutable QList<uint64_t> m_draggedIds;
    // A move Qt refused to take as one (it cannot happen with the tree's rules): a reset instead.
    bool m_moveAsReset = false;
};
