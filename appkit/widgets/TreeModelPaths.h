#pragma once
#include <QList>
#include <QModelIndex>

class QAbstractItemModel;

// Index paths in a tree model: the row at each level from the top.
namespace TreeModelPaths {
// The model's index at the path; invalid when any level has no such row.
QModelIndex nodeAtIndexPath(const QAbstractItemModel& model, const QList<int>& path);
QList<int> indexPathOfNode(const QModelIndex& index);
} // namespace TreeModelPaths
