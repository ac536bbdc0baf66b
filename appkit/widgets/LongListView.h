#pragma once
#include "appkit/widgets/HandleRepaintingScrollBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

// An item view for lists of thousands of rows, which wheel clicks and pages move many rows at a
// time. When its rows scroll under a still pointer it finds the row now under the pointer from
// where its own events last saw it: Qt's item views ask the display server instead, a round trip
// per wheel click or page waited for before the view can draw. Rows that scroll under the pointer
// still become the hovered row. Its vertical scroll bar redraws only around its handle.
//
// The clicks of a flicked wheel that arrive together move it once, by their sum, before it draws:
// one by one each moved the rows already drawn on the screen (a copy the display server makes) and
// the next click's rows were drawn over them. Input that follows them acts after them.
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
    bool event(QEvent* event) override
    {
        if (event->isInputEvent())
            scrollByGatheredClicks();
        return View::event(event);
    }

    bool viewportEvent(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove: m_pointer = static_cast<QHoverEvent*>(event)->position().toPoint(); break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint(); break;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            m_pointer = wheel->position().toPoint();
            if (gather(*wheel))
                return true;
            break;
        }
        case QEvent::HoverLeave:
        case QEvent::Leave: m_pointer.reset(); break;
        default: break;
        }
        if (event->isInputEvent())
            scrollByGatheredClicks();
        return View::viewportEvent(event);
    }

    // When more than half the rows shown scroll out, the view is drawn anew rather than the rest
    // moved: the copy costs the display server more than drawing the few rows it would keep. Qt
    // copies nothing of a view that is to be drawn anew.
    void scrollContentsBy(int dx, int dy) override
    {
        if (std::abs(dy) * 2 > this->verticalScrollBar()->pageStep())
            this->viewport()->update();
        View::scrollContentsBy(dx, dy);
    }

    void verticalScrollbarValueChanged(int value) override { followPointer(value, Qt::Vertical); }
    void horizontalScrollbarValueChanged(int value) override { followPointer(value, Qt::Horizontal); }

private:
    // Whole clicks of a wheel turned up or down, with no key held, that the view can follow are
    // added up and answered on the next pass of the event loop, before it paints. Anything else (a
    // touchpad's pixels and phases, a high-resolution wheel's part clicks, a page turn with a key
    // held, a click at the end of the list that goes on to the parent) goes as it came, after the
    // clicks gathered so far.
    bool gather(QWheelEvent& wheel)
    {
        const QPoint angle = wheel.angleDelta();
        const bool wholeClicks = wheel.phase() == Qt::NoScrollPhase && wheel.pixelDelta().isNull() && angle.x() == 0 &&
                                 angle.y() != 0 && angle.y() % kClick == 0 && wheel.modifiers() == Qt::NoModifier;
        // A scroll bar follows the angle, whether or not the system reversed the wheel's direction.
        const int clicks = angle.y() / kClick;
        if (!wholeClicks || !canFollow(clicks))
            return false;
        if (m_gatheredClicks != 0 && (m_gatheredClicks > 0) != (clicks > 0))
            scrollByGatheredClicks();
        if (m_gatheredClicks == 0)
            QMetaObject::invokeMethod(
                this, [this] { scrollByGatheredClicks(); }, Qt::QueuedConnection);
        m_gatheredClicks += clicks;
        wheel.accept();
        return true;
    }

    // Whether the scroll bar can still move the way clicks turned up (positive) or down move it. A
    // vertical scroll bar's controls are inverted: clicks turned up move it toward its minimum, the top.
    bool canFollow(int clicksUp) const
    {
        const QScrollBar* bar = this->verticalScrollBar();
        const bool towardMaximum = (clicksUp > 0) != bar->invertedControls();
        return towardMaximum ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
    }

    // Moves the scroll bar once as far as the clicks gathered would one by one: each its lines,
    // never more than a page.
    void scrollByGatheredClicks()
    {
        const int clicks = std::exchange(m_gatheredClicks, 0);
        if (clicks == 0)
            return;
        QScrollBar* bar = this->verticalScrollBar();
        const qint64 perClick =
            std::min<qint64>(qint64(QApplication::wheelScrollLines()) * bar->singleStep(), bar->pageStep());
        const qint64 move = qint64(clicks) * perClick * (bar->invertedControls() ? -1 : 1);
        bar->setSliderPosition(int(std::clamp<qint64>(bar->value() + move, bar->minimum(), bar->maximum())));
    }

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

    static constexpr int kClick = QWheelEvent::DefaultDeltasPerStep;

    std::optional<QPoint> m_pointer;
    // The whole clicks gathered so far and not yet answered, turned up (positive) or down.
    int m_gatheredClicks = 0;
};
