#pragma once
#include "appkit/widgets/HandleRepaintingScrollBar.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <optional>
#include <utility>

// An item view for lists of thousands of rows, which wheel clicks and pages move many rows at a
// time. When its rows scroll under a still pointer it finds the row now under the pointer from
// where its own events last saw it: Qt's item views ask the display server instead, a round trip
// per wheel click or page waited for before the view can draw. Rows that scroll under the pointer
// still become the hovered row. Its vertical scroll bar redraws only around its handle.
template <class View>
class LongListView : public View {
public:
    template <class... Arguments>
    explicit LongListView(Arguments&&... arguments) : View(std::forward<Arguments>(arguments)...)
    {
        // Qt drops the view's own connections to a scroll bar set in place of its own: they go back.
        View::setVerticalScrollBar(new HandleRepaintingScrollBar(Qt::Vertical, this));
        QScrollBar* bar = this->verticalScrollBar();
        QObject::connect(bar, &QScrollBar::actionTriggered, this, &LongListView::verticalScrollbarAction);
        QObject::connect(bar, &QScrollBar::valueChanged, this, &LongListView::verticalScrollbarValueChanged);
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove: m_pointer = static_cast<QHoverEvent*>(event)->position().toPoint(); break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint(); break;
        case QEvent::Wheel: m_pointer = static_cast<QWheelEvent*>(event)->position().toPoint(); break;
        case QEvent::HoverLeave:
        case QEvent::Leave: m_pointer.reset(); break;
        default: break;
        }
        return View::viewportEvent(event);
    }

    void verticalScrollbarValueChanged(int value) override { followPointer(value, Qt::Vertical); }
    void horizontalScrollbarValueChanged(int value) override { followPointer(value, Qt::Horizontal); }

private:
    void followPointer(int value, Qt::Orientation orientation)
    {
        // What the base keeps besides the pointer: a model that loads rows on demand gets more at
        // the end.
        QAbstractItemModel* model = this->model();
        const auto* bar = orientation == Qt::Vertical ? this->verticalScrollBar() : this->horizontalScrollBar();
        if (model && bar->maximum() == value && model->canFetchMore(this->rootIndex()))
            model->fetchMore(this->rootIndex());
        QWidget* viewport = this->viewport();
        if (!m_pointer || !viewport->rect().contains(*m_pointer))
            return;
        QHoverEvent hover(QEvent::HoverMove, QPointF(*m_pointer), QPointF(viewport->mapToGlobal(*m_pointer)),
                          QPointF(*m_pointer));
        QCoreApplication::sendEvent(viewport, &hover);
    }

    std::optional<QPoint> m_pointer;
};
