/*
 * Shows or hides a box by changing its size, remembering the size it had when collapsed so that it
 * can come back to it. A toggle takes one of three ways: an animation of the box alone, a delegate
 * that does the moving, or an immediate change that shifts the siblings below. Except with the
 * delegate, the window's height then follows.
 */
#include "appkit/widgets/CollapsibleBox.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {

constexpr int kAnimationMilliseconds = 250;
constexpr int kCollapsedCodeHeight = 38;

QList<QWidget*> siblingsBelow(const QWidget& view)
{
    QList<QWidget*> below;
    if (!view.parentWidget())
        return below;
    for (QObject* child : view.parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        // Compares top edges, so a sibling that starts level with the view stays put. Child
        // windows are left out, as their y is a screen position.
        if (sibling && sibling != &view && !sibling->isWindow() && sibling->y() > view.y())
            below << sibling;
    }
    return below;
}

} // namespace

CollapsibleBox::CollapsibleBox(QWidget* parent) : QFrame(parent)
{
    m_otherFrameSize = QSize(width(), kCollapsedCodeHeight);
}

void CollapsibleBox::setExpanded(bool expanded, bool animate)
{
    if (expanded == m_expanded)
        return;
    const QSize newSize = expanded ? m_otherFrameSize : QSize(0, 0);
    if (!expanded)
        m_otherFrameSize = size();
    // Taken before the geometry changes; afterwards height() would already be the new one.
    // Collapsing a box 120 high gives -120.
    const int heightChange = newSize.height() - height();
    if (animate) {
        const QRect target = frameForNewSizePinnedToTopLeft(newSize);
        // The state changes even when the delegate takes over the moving, or the next toggle
        // would ask for the state the box already shows.
        m_expanded = expanded;
        if (m_delegate && !m_delegate->collapsibleBoxShouldAnimateToFrame(*this, target, expanded)) {
            // Only visibility is set here; the frames and the window's height are left to the
            // delegate.
            setVisible(expanded);
            return;
        }
        auto* animation = new QPropertyAnimation(this, "geometry", this);
        animation->setDuration(kAnimationMilliseconds);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_expanded = expanded;
        setFrameSizeWithPinningToTopLeft(newSize);
    }
    setVisible(expanded);
    resizeWindowBy(heightChange);
}

void CollapsibleBox::setFrameSizeWithPinningToTopLeft(const QSize& size)
{
    const int heightChange = size.height() - height();
    const QList<QWidget*> below = siblingsBelow(*this);
    setGeometry(frameForNewSizePinnedToTopLeft(size));
    for (QWidget* sibling : below)
        sibling->move(sibling->x(), sibling->y() + heightChange);
    update();
}

void CollapsibleBox::resizeWindowBy(int heightChange)
{
    QWidget* top = window();
    if (top == this || heightChange == 0)
        return;
    top->resize(top->width(), top->height() + heightChange);
}

QAbstractAnimation* CollapsibleBox::animateViewAndSiblings(QWidget& view, const QRect& targetFrame)
{
    // The inclusive bottoms of QRect cancel out: bottoms of 47 and 147 give 100.
    const int change = targetFrame.bottom() - view.geometry().bottom();
    auto* group = new QParallelAnimationGroup(&view);
    auto add = [group](QWidget& widget, const QRect& end) {
        auto* animation = new QPropertyAnimation(&widget, "geometry");
        animation->setDuration(kAnimationMilliseconds);
        animation->setEndValue(end);
        group->addAnimation(animation);
    };
    for (QWidget* sibling : siblingsBelow(view))
        add(*sibling, sibling->geometry().translated(0, change));
    add(view, targetFrame);
    // The group deletes itself at the end, so a caller must not use the returned pointer beyond
    // that.
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}
