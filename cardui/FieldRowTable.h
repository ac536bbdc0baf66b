#pragma once
#include "cardui/GridCellController.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QMenu;

// The rows of the grid or the details list, one row controller each.
class FieldRowModel : public QAbstractListModel {
public:
    static constexpr int controllerRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    void setRows(GridRows rows);
    const GridRows& rows() const { return m_rows; }
    GridCellController* controllerAt(int row) const;
    // Every row must be drawn again (a hidden value shown or masked).
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    GridRows m_rows;
};

// Draws a row: the name right-aligned in the blue name column (with a colon), the value after it
// (a link underlined in the link colour, a hidden field's value in Inconsolata); in the grid a
// header row is a picture and an 18-point title over a blue line.
class FieldRowDelegate : public QStyledItemDelegate {
public:
    enum class Style { Grid, Details };

    FieldRowDelegate(Style style, QObject* parent);
    // Fixed metrics for tests; none: Qt's.
    void setMeasurer(const TextMeasurer* measurer) { m_measurer = measurer; }
    const TextMeasurer& measurer() const;
    // The name as drawn: a colon added unless it has one, or the row is a header or nameless.
    static QString displayedName(const GridCellController& row);
    qreal rowHeight(const GridCellController& row, qreal tableWidth) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintHeader(QPainter& painter, const QRect& frame, const GridCellController& row) const;
    Style m_style;
    const TextMeasurer* m_measurer = nullptr;
};

// The one-column list of rows: a click hands the row its click (the rows are drawn again when it
// says so) and leaves no row selected; the pointer is a pointing hand over links and hidden rows;
// row heights follow the width.
class FieldRowTable : public QTableView {
public:
    FieldRowTable(FieldRowDelegate::Style style, QWidget* parent = nullptr);
    FieldRowModel& rowModel() const { return *m_model; }
    FieldRowDelegate& rowDelegate() const { return *m_delegate; }
    void setRows(GridRows rows);
    // The rows drawn again with their heights recomputed.
    void reloadRows();
    // A right click on a row opens the menu this answers for it (none: no menu).
    using RowMenu = std::function<QMenu*(const GridCellController& row)>;
    void setRowMenu(RowMenu rowMenu) { m_rowMenu = std::move(rowMenu); }
    // The menu of the row under a point of the viewport, made ready to open; none without one.
    QMenu* menuAtPoint(const QPoint& point) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rowSelected(const QModelIndex& index);
    FieldRowModel* m_model;
    FieldRowDelegate* m_delegate;
    RowMenu m_rowMenu;
};
