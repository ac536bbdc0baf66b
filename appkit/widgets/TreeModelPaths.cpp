/*
 * Converts between model indexes and lists of rows, down from the root or up through the parents.
 */
#include "appkit/widgets/TreeModelPaths.h"

#include <QAbstractItemModel>

namespace TreeModelPaths {

QModelIndex nodeAtIndexPath(const QAbstractItemModel& model, const QList<int>& path)
{
    // The invalid index stands for the root, so an empty path returns it too.
    QModelIndex index;
    for (int row : path) {
        if (row < 0 || row >= model.rowCount(index))
            return QModelIndex();
        index = model.index(row, 0, index);
    }
    return index;
}

QList<int> indexPathOfNode(const QModelIndex& index)
{
    QList<int> path;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        path.prepend(at.row());
    return path;
}

} // namespace TreeModelPaths
