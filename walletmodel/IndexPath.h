#pragma once
#include <QList>

// The place of a node in the category tree: the row at each level, from the top. Empty means
// no place (the object is not in the tree).
using IndexPath = QList<int>;
