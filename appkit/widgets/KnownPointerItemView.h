#pragma once
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <optional>

// An item view that, when its rows scroll under a still pointer, finds the row now under the
// pointer from where its own events last saw it. Qt's item views ask the display server where the
// pointer is on every scroll step instead: a round trip per wheel click or page, waited for before
// the view can draw. Rows that scroll under the pointer still become the hovered row.
template <class View>
class KnownPointerItemView : public View {
public:
    using View::View;

    // Qt drops the view's own connections to a scroll bar set in place of its own: they go back.
    void setVerticalScrollBar(QScrollBar* bar)
    {
        View::setVerticalScrollBar(bar);
        QObject::connect(bar, &QScrollBar::actionTriggered, this, &KnownPointerItemView::verticalScrollbarAction);
        QObject::connect(bar, &QScrollBar::valueChanged, this, &KnownPointerItemView::verticalScrollbarValueChanged);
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
