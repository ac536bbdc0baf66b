/*
 * Takes panes out of a splitter and puts them back, working out the new sizes by hand.
 * collapsePane and unCollapsePane each build a list of final sizes, which is set at once or
 * reached through animateTo. Between the two calls m_collapsed owns the pane, since it then has no
 * Qt parent. The handles made by createHandle ask the view for the limits of a drag.
 */
#include "appkit/widgets/CollapsingSplitView.h"

#include <QMouseEvent>
#include <QVariantAnimation>

#include <algorithm>

CollapsingSplitView::CollapsingSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
}

CollapsingSplitView::~CollapsingSplitView() = default;

void CollapsingSplitView::collapsePane(QWidget* pane, int growIndex, bool animate)
{
    const int paneIndex = pane ? indexOf(pane) : -1;
    if (paneIndex < 0 || growIndex < 0 || growIndex >= count() || growIndex == paneIndex)
        return;
    // Read while the pane is still visible, as a splitter reports a hidden one as 0.
    QList<int> sizes = this->sizes();
    // One divider goes with the pane: collapsing the first of 200, 300 and 400 into the second,
    // with a divider of 5, gives 505 and 400.
    const int room = sizes[paneIndex] + handleWidth();
    QList<int> end = sizes;
    // growIndex counts the pane being removed, so the room is added before removeAt shifts the
    // indexes.
    end[growIndex] += room;
    end.removeAt(paneIndex);
    pane->hide();
    // The pane leaves the view but stays ours until it comes back.
    pane->setParent(nullptr);
    m_collapsed.emplace_back(pane);
    if (animate && m_animationEnabled) {
        sizes.removeAt(paneIndex);
        sizes[growIndex > paneIndex ? growIndex - 1 : growIndex] += room;
        animateTo(sizes, end);
    } else {
        setSizes(end);
    }
}

void CollapsingSplitView::unCollapsePane(QWidget* pane, QSize size, int shrinkIndex, bool animate,
                                         bool beforeShrinkingPane)
{
    if (!pane)
        return;
    if (pane->parentWidget()) {
        qWarning("%s", alreadyInViewMessage);
        return;
    }
    // Checked before ownership is given up, so a refused call leaves a collapsed pane in
    // m_collapsed.
    if (shrinkIndex < 0 || shrinkIndex >= count())
        return;
    const auto owned = std::find_if(m_collapsed.begin(), m_collapsed.end(),
                                    [pane](const std::unique_ptr<QWidget>& held) { return held.get() == pane; });
    if (owned != m_collapsed.end()) {
        // Released first, or erasing the entry would delete the pane; insertWidget then gives it a
        // Qt parent. A pane that was never collapsed is not found here and is inserted all the
        // same.
        owned->release();
        m_collapsed.erase(owned);
    }
    QList<int> start = sizes();
    const int wanted = along(size);
    QList<int> end = start;
    end[shrinkIndex] = start[shrinkIndex] - wanted - handleWidth();
    const int minimum = along(widget(shrinkIndex)->minimumSize());
    // With 300 to give, 200 wanted, a divider of 5 and a minimum of 150, only 95 would be left, so
    // the shortfall is 55.
    if (end[shrinkIndex] < minimum) {
        // The neighbour keeps its minimum; the window grows by the shortfall.
        const int shortfall = minimum - end[shrinkIndex];
        end[shrinkIndex] = minimum;
        if (QWidget* top = window()) {
            const QSize grown =
                orientation() == Qt::Horizontal ? top->size() + QSize(shortfall, 0) : top->size() + QSize(0, shortfall);
            top->resize(grown);
        }
    }
    const int at = beforeShrinkingPane ? shrinkIndex : shrinkIndex + 1;
    insertWidget(at, pane);
    end.insert(at, wanted);
    pane->show();
    // The new divider and a grown window count before the sizes are given out.
    refresh();
    // Gives both lists the same length and lets the pane start from nothing.
    start.insert(at, 0);
    if (animate && m_animationEnabled)
        animateTo(start, end);
    else
        setSizes(end);
}

void CollapsingSplitView::animateTo(const QList<int>& from, const QList<int>& to)
{
    setSizes(from);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    m_animating = true;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        const double t = value.toDouble();
        QList<int> now;
        for (qsizetype index = 0; index < to.size(); ++index)
            now << int(from.value(index) + (to[index] - from.value(index)) * t);
        setSizes(now);
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to] {
        // The steps cut fractions off, so the exact sizes are set at the end.
        setSizes(to);
        m_animating = false;
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QSize CollapsingSplitView::minimumFrameSize() const
{
    int sum = 0;
    int across = 0;
    for (int index = 0; index < count(); ++index) {
        const QSize minimum = widget(index)->minimumSize();
        sum += along(minimum);
        across = std::max(across, orientation() == Qt::Horizontal ? minimum.height() : minimum.width());
    }
    sum += std::max(0, count() - 1) * handleWidth();
    return orientation() == Qt::Horizontal ? QSize(sum, across) : QSize(across, sum);
}

int CollapsingSplitView::lowestDividerPosition(int index) const
{
    const QWidget* pane = widget(index);
    return along(pane->geometry().topLeft()) + along(pane->minimumSize()) - handleWidth() * (index + 1);
}

int CollapsingSplitView::highestDividerPosition(int index) const
{
    const QWidget* pane = widget(index + 1);
    // QRect's far edge is inclusive, hence the + 1: a pane ending at 604 with a minimum of 150 and
    // a divider of 5 gives 460.
    return along(pane->geometry().bottomRight()) + 1 - along(pane->minimumSize()) + handleWidth();
}

int CollapsingSplitView::constrainedDividerPosition(int proposed, int index) const
{
    if (index < 0 || index + 1 >= count())
        return proposed;
    // std::clamp needs its bounds in order; when the panes are too small for both limits, the
    // lower one wins.
    return std::clamp(proposed, lowestDividerPosition(index),
                      std::max(lowestDividerPosition(index), highestDividerPosition(index)));
}

namespace {

// A divider whose drags keep to the split view's limits.
class LimitedHandle : public QSplitterHandle {
public:
    LimitedHandle(Qt::Orientation orientation, CollapsingSplitView* parent)
        : QSplitterHandle(orientation, parent), m_view(parent)
    {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_offset = pick(event->position().toPoint());
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return QSplitterHandle::mouseMoveEvent(event);
        // Keeps the grabbed point under the mouse: pressed 2 pixels into the handle and now at
        // 300, it asks for 298.
        const int proposed = pick(m_view->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
        // The splitter's own index of a handle is that of the pane after it.
        const int divider = m_view->indexOf(this) - 1;
        // The base class is not called, since it would move the handle without these limits.
        moveSplitter(m_view->constrainedDividerPosition(proposed, divider));
    }

private:
    int pick(const QPoint& point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }

    CollapsingSplitView* m_view;
    int m_offset = 0;
};

} // namespace

QSplitterHandle* CollapsingSplitView::createHandle() { return new LimitedHandle(orientation(), this); }
