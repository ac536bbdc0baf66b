#pragma once
#include <QPointer>
#include <QSize>
#include <QSplitter>

#include <memory>
#include <vector>

// A splitter that hides a pane by taking it out (its neighbour takes its room) and shows it again
// at a given size, taking that room from a neighbour; when the neighbour would fall below its
// minimum, the window grows by the shortfall. The motion takes 0.3 seconds unless animation is off.
// A pane taken out stays owned by the split view until it is shown again.
class CollapsingSplitView : public QSplitter {
public:
    static constexpr int kAnimationMilliseconds = 300;
    static inline const char* const alreadyInViewMessage =
        "Tried to uncollapse a pane that is already a subview of another view";

    explicit CollapsingSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CollapsingSplitView() override;

    bool animationEnabled() const { return m_animationEnabled; }
    void setAnimationEnabled(bool enabled) { m_animationEnabled = enabled; }
    bool isAnimating() const { return m_animating; }

    // Takes the pane out; the pane at growIndex (counted before) takes its room. Nothing happens
    // for a pane that is not one of this view's.
    void collapsePane(QWidget* pane, int growIndex, bool animate);
    // Puts the pane back at the size along the split axis, taking the room from the pane at
    // shrinkIndex; it goes right after that pane, or before it when asked. A pane that is in a
    // view already is logged and left alone.
    void unCollapsePane(QWidget* pane, QSize size, int shrinkIndex, bool animate, bool beforeShrinkingPane = false);

    // Along the split axis the sum of the panes' minimum sizes and the dividers; across it the largest.
    QSize minimumFrameSize() const;

    // Where divider i (between pane i and i + 1) may be dragged: from the origin of pane i plus its
    // minimum less the divider thickness times (i + 1), to the far edge of pane i + 1 less its
    // minimum plus one thickness. A position beyond a limit becomes that limit.
    int lowestDividerPosition(int index) const;
    int highestDividerPosition(int index) const;
    int constrainedDividerPosition(int proposed, int index) const;

protected:
    QSplitterHandle* createHandle() override;

private:
    int along(const QSize& size) const { return orientation() == Qt::Horizontal ? size.width() : size.height(); }
    int along(const QPoint& point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }
    void animateTo(const QList<int>& from, const QList<int>& to);

    std::vector<std::unique_ptr<QWidget>> m_collapsed;
    bool m_animationEnabled = true;
    bool m_animating = false;
};
