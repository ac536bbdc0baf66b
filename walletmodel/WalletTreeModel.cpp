/*
 * Presents the wallet's categories and cards as Qt rows, resolving an index through m_rows, which
 * maps an identifier to the object, its cached name and its observation tokens. Changes to a child
 * list arrive in two halves, before and after; childListChanged opens the matching Qt row
 * operation on the first and closes it on the second, keeping m_rows in step. Renames and drops
 * change the wallet's objects, and the rows follow from the resulting announcements. The top
 * category has no row and no entry: it is the invalid index.
 */
#include "walletmodel/WalletTreeModel.h"

#include "walletmodel/CategoryObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QMimeData>

#include <algorithm>

static_assert(sizeof(quintptr) >= sizeof(uint64_t), "an index's internal id holds an object identifier");

namespace {

// Finds the row by pointer in the parent's present list, -1 when it is not there. The parent must
// be a category, since its list is used without a null check; the cast is needed because
// children() is not const.
int rowIn(const WalletObject& parent, const WalletObject* object)
{
    const WalletObjectList& children = *const_cast<WalletObject&>(parent).children();
    const auto found =
        std::find_if(children.begin(), children.end(), [object](const auto& child) { return child.get() == object; });
    return found == children.end() ? -1 : int(found - children.begin());
}

} // namespace

WalletTreeModel::WalletTreeModel(WalletDatabaseFile& wallet, QObject* parent)
    : QAbstractItemModel(parent), m_wallet(wallet)
{
    // The top-level list is observed on the wallet, not on the root category, whose children
    // followTree enters without entering the root itself. childListChanged needs both halves of a
    // change.
    m_topLevelToken = wallet.addObserver(
        WalletFileKeys::Categories,
        [this](KeyValueObservable&, const std::string&, const KeyValueChange& change) {
            childListChanged(root(), change);
        },
        true);
    followTree();
}

WalletTreeModel::~WalletTreeModel() = default;

WalletObject* WalletTreeModel::root() const { return m_wallet.rootCategory().get(); }

WalletObject* WalletTreeModel::objectWithId(uint64_t objectId) const
{
    // An identifier no longer followed gives null, so an index kept past its object's removal
    // finds nothing instead of a dead pointer.
    const auto found = m_rows.find(objectId);
    return found == m_rows.end() ? nullptr : found->second.object;
}

void WalletTreeModel::followTree()
{
    m_rows.clear();
    if (WalletObject* top = root())
        for (const auto& child : *top->children())
            follow(*child);
}

// Enters the object before its children and replaces the contents of an entry that already exists.
// The observers capture the model and not the row, so a callback looks the entry up afresh.
void WalletTreeModel::follow(WalletObject& object)
{
    Row& row = m_rows[object.objectid()];
    row.object = &object;
    row.name = object.name();
    row.nameToken = object.addObserver(WalletObjectKeys::Name,
                                       [this](KeyValueObservable& named, const std::string&, const KeyValueChange&) {
                                           nameChanged(static_cast<WalletObject&>(named));
                                       });
    // Cards stop here: the base answers null for children(), which the loop below would
    // dereference.
    if (object.isCard())
        return;
    row.childrenToken = object.addObserver(
        CategoryKeys::Children,
        [this](KeyValueObservable& owner, const std::string&, const KeyValueChange& change) {
            childListChanged(&static_cast<WalletObject&>(owner), change);
        },
        true);
    for (const auto& child : *object.children())
        follow(*child);
}

// Walks the children that the object still lists, so the object must be alive and its list intact;
// childListChanged holds it in m_leaving for that.
void WalletTreeModel::forget(WalletObject& object)
{
    if (WalletObjectList* children = object.children())
        for (const auto& child : *children)
            forget(*child);
    m_rows.erase(object.objectid());
}

QModelIndex WalletTreeModel::indexOf(const WalletObject* object) const
{
    // Null and the root both give the invalid index, Qt's name for the top level, so parent() of a
    // top-level row comes out right without a case of its own.
    if (!object || object == root())
        return {};
    const WalletObject* parent = object->parent();
    const int row = parent ? rowIn(*parent, object) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(object->objectid()));
}

QModelIndex WalletTreeModel::indexOfObject(uint64_t objectId) const { return indexOf(objectWithId(objectId)); }

WalletObject* WalletTreeModel::objectAt(const QModelIndex& index) const
{
    return index.isValid() ? objectWithId(index.internalId()) : nullptr;
}

QModelIndex WalletTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex compares with rowCount and columnCount; a row that passes proves that the owner and
    // its list exist, which the next lines rely on.
    if (!hasIndex(row, column, parent))
        return {};
    WalletObject* owner = parent.isValid() ? objectAt(parent) : root();
    return createIndex(row, column, quintptr(owner->children()->at(row)->objectid()));
}

QModelIndex WalletTreeModel::parent(const QModelIndex& child) const
{
    const WalletObject* object = objectAt(child);
    return object ? indexOf(object->parent()) : QModelIndex();
}

int WalletTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention just the first column has children. A card or an object no longer
    // followed counts 0 rows.
    if (parent.column() > 0)
        return 0;
    WalletObject* owner = parent.isValid() ? objectAt(parent) : root();
    const WalletObjectList* children = owner ? owner->children() : nullptr;
    return children ? int(children->size()) : 0;
}

int WalletTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant WalletTreeModel::data(const QModelIndex& index, int role) const
{
    const auto found = index.isValid() ? m_rows.find(index.internalId()) : m_rows.end();
    if (found == m_rows.end())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return found->second.name;
    case ObjectIdRole: return qulonglong(found->first);
    case IsCardRole: return found->second.object->isCard();
    default: return {};
    }
}

Qt::ItemFlags WalletTreeModel::flags(const QModelIndex& index) const
{
    const WalletObject* object = objectAt(index);
    // The empty area below the rows takes drops: the top level.
    if (!object)
        return Qt::ItemIsDropEnabled;
    // Cards take drops so that the drop check can refuse them, rather than the view turning a
    // drop onto a card into one beside it.
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (object->isCard())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

bool WalletTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    WalletObject* object = objectAt(index);
    const QString name = value.toString();
    if (!object || role != Qt::EditRole || name.isEmpty())
        return false;
    // An unchanged name counts as accepted but makes no undo step. dataChanged is not emitted
    // here: nameChanged does it when the name is announced.
    if (name != object->name())
        object->setName(name);
    return true;
}

QStringList WalletTreeModel::mimeTypes() const { return {objectMimeType}; }

QMimeData* WalletTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // Identifiers left from an earlier drag go first. Returning null below tells the view that
    // there is nothing to drag; otherwise the data carries the format name alone and its ownership
    // passes to the caller.
    m_draggedIds.clear();
    for (const QModelIndex& index : indexes)
        if (objectAt(index))
            m_draggedIds.append(index.internalId());
    if (m_draggedIds.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(objectMimeType, QByteArray());
    return data;
}

bool WalletTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                      const QModelIndex& parent) const
{
    if (!data || !data->hasFormat(objectMimeType) || action != Qt::MoveAction || m_draggedIds.isEmpty())
        return false;
    WalletObject* dragged = objectWithId(m_draggedIds.first());
    // The identifier is looked up again because the object may have left the tree since the drag
    // began.
    if (!dragged || !dragged->isInWallet(&m_wallet))
        return false;
    if (!parent.isValid())
        return true;
    WalletObject* target = objectAt(parent);
    return target && !target->isCard() && target != dragged && !dragged->isAncestorOf(*target);
}

bool WalletTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    WalletObject* dragged = objectWithId(m_draggedIds.first());
    // Cleared before the move, so one drag makes at most one move, even when the move fails.
    m_draggedIds.clear();
    WalletError error;
    // An invalid parent gives a null target here, meaning the top level. Qt's views ask the model
    // to remove the source rows after a move; removeRows is not overridden and the base version
    // removes nothing, so the moved row stays.
    if (m_wallet.moveExistingChild(*dragged, objectAt(parent), &error))
        return true;
    m_wallet.reportErrorToDelegate(error, this);
    return false;
}

void WalletTreeModel::nameChanged(WalletObject& object)
{
    const auto found = m_rows.find(object.objectid());
    // An announcement from an object whose identifier now belongs to another one, or to none, is
    // ignored.
    if (found == m_rows.end() || found->second.object != &object)
        return;
    // The cache must be refreshed before dataChanged, because data() answers views from it.
    found->second.name = object.name();
    const QModelIndex index = indexOfObject(object.objectid());
    if (index.isValid())
        emit dataChanged(index, index);
}

void WalletTreeModel::childListChanged(WalletObject* owner, const KeyValueChange& change)
{
    const QModelIndex parent = indexOf(owner);
    const int first = change.indexes.empty() ? 0 : int(change.indexes.front());
    const int last = change.indexes.empty() ? 0 : int(change.indexes.back());
    switch (change.kind) {
    case KeyValueChangeKind::Insertion:
        if (change.isPrior) {
            beginInsertRows(parent, first, last);
        } else {
            // The new objects are in the owner's list by now. They must be followed before
            // endInsertRows, when views start asking for them: without an entry in m_rows their
            // indexes would resolve to nothing.
            for (int row = first; row <= last; ++row)
                follow(*owner->children()->at(row));
            endInsertRows();
        }
        return;
    case KeyValueChangeKind::Removal:
        if (change.isPrior) {
            // The list may hold the last reference to the object, and forget needs it after the
            // list has let it go.
            m_leaving = owner->children()->at(first);
            beginRemoveRows(parent, first, last);
        } else {
            // The entries outlive endRemoveRows, so the leaving identifiers still resolve while Qt
            // retires its indexes.
            endRemoveRows();
            if (m_leaving)
                forget(*m_leaving);
            m_leaving.reset();
        }
        return;
    case KeyValueChangeKind::Move: {
        if (!change.isPrior) {
            // The closing half must match what the opening half began; exchange also clears the
            // flag for the next move. A plain move leaves m_rows alone, as identifiers and objects
            // stay the same.
            if (std::exchange(m_moveAsReset, false)) {
                followTree();
                endResetModel();
            } else {
                endMoveRows();
            }
            return;
        }
        const KeyValueMove& move = change.move;
        const QModelIndex to = move.toParent == 0 ? QModelIndex() : indexOfObject(move.toParent);
        // Qt names the destination by the row before which the entry goes, counted before it left.
        const int destination = int(move.toRow) + (move.fromParent == move.toParent && move.toRow > move.fromRow);
        // Within one parent, row 1 to row 3 gives destination 4 and row 3 to row 1 gives 1; into
        // another parent toRow stands as it is. Qt refuses a move onto its own place or below
        // itself, and then endMoveRows must not be called.
        if (!beginMoveRows(parent, int(move.fromRow), int(move.fromRow), to, destination)) {
            m_moveAsReset = true;
            beginResetModel();
        }
        return;
    }
    case KeyValueChangeKind::Setting:
    case KeyValueChangeKind::Replacement:
        if (change.isPrior) {
            beginResetModel();
        } else {
            // The whole list may be different, so m_rows is rebuilt before endResetModel lets the
            // views read again.
            followTree();
            endResetModel();
        }
        return;
    }
}
