/*
 * Takes panes out of a splitter and puts them back, with their space given to or taken from one
 * other pane. collapsePane detaches the pane and keeps it in m_collapsed, and unCollapsePane ends
 * that ownership and inserts it again. Both prepare a start and an end list of sizes, then set the
 * end at once or pass both lists to animateTo.
 */
#include "cardui/widgets/CollapsingSplitView.h"

#include <QVariantAnimation>

#include <algorithm>

CollapsingSplitView::CollapsingSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
}

CollapsingSplitView::~CollapsingSplitView() = default;

void CollapsingSplitView::collapsePane(QWidget* pane, int growIndex, bool animate)
{
    const int paneIndex = pane ? indexOf(pane) : -1;
    if (paneIndex < 0 || growIndex < 0 || growIndex >= count() || growIndex == paneIndex)
        return;
    QList<int> sizes = this->sizes();
    // The divider goes with the pane, so its width is handed over too: a pane of 100 with a handle
    // of 5 frees 105.
    const int room = sizes[paneIndex] + handleWidth();
    QList<int> end = sizes;
    end[growIndex] += room;
    end.removeAt(paneIndex);
    pane->hide();
    // The pane leaves the view but stays ours until it comes back.
    pane->setParent(nullptr);
    m_collapsed.emplace_back(pane);
    if (animate && m_animationEnabled) {
        sizes.removeAt(paneIndex);
        // Removing the entry moved later ones down by one, so a growIndex behind the pane is
        // lowered to match.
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
    if (shrinkIndex < 0 || shrinkIndex >= count())
        return;
    const auto owned = std::find_if(m_collapsed.begin(), m_collapsed.end(),
                                    [pane](const std::unique_ptr<QWidget>& held) { return held.get() == pane; });
    if (owned != m_collapsed.end()) {
        // Released before the erase, which would otherwise delete the pane.
        owned->release();
        m_collapsed.erase(owned);
    }
    QList<int> start = sizes();
    const int wanted = along(size);
    QList<int> end = start;
    end[shrinkIndex] = start[shrinkIndex] - wanted - handleWidth();
    const int minimum = along(widget(shrinkIndex)->minimumSize());
    // With 400 available, 150 wanted and a handle of 5, 245 remain; a minimum of 300 makes the
    // shortfall 55.
    if (end[shrinkIndex] < minimum) {
        // The neighbour keeps its minimum; the window grows by the shortfall.
        const int shortfall = minimum - end[shrinkIndex];
        end[shrinkIndex] = minimum;
        if (QWidget* top = window()) {
            const QSize grown = orientation() == Qt::Horizontal ? top->size() + QSize(shortfall, 0)
                                                                : top->size() + QSize(0, shortfall);
            top->resize(grown);
        }
    }
    const int at = beforeShrinkingPane ? shrinkIndex : shrinkIndex + 1;
    insertWidget(at, pane);
    end.insert(at, wanted);
    pane->show();
    // The new divider and a grown window count before the sizes are given out.
    refresh();
    // The pane starts at zero, which also gives both lists the same length.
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
        // Sets the exact end sizes, since the steps before truncate to whole pixels.
        setSizes(to);
        m_animating = false;
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Adds minimums and dividers along the splitter and takes the largest across it: horizontal panes
// of 100x50 and 200x80 with a handle of 5 need 305x80.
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
