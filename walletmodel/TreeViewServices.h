#pragma once
#include <QModelIndex>
#include <QRect>

// The outline view that shows the category tree, as the model objects use it: expanding a node
// and redrawing the selected row after an icon changed.
class TreeViewServices {
public:
    virtual ~TreeViewServices() = default;
    virtual void expandItem(const QModelIndex& node) = 0;
    // The selected row, -1 when none is selected.
    virtual int selectedRow() = 0;
    virtual QRect rectOfRow(int row) = 0;
    virtual void setNeedsDisplayInRect(const QRect& rect) = 0;
};
