#pragma once
#include <QFrame>
#include <QSize>

class CollapsibleBox;
class QAbstractAnimation;

// Decides whether a collapsible box animates itself; one that answers false takes over moving it.
class CollapsibleBoxDelegate {
public:
    virtual ~CollapsibleBoxDelegate() = default;
    virtual bool collapsibleBoxShouldAnimateToFrame(CollapsibleBox& box, const QRect& targetFrame, bool expanding) = 0;
};

// A box that hides and shows its contents. Collapsed it is zero by zero; expanding restores
// otherFrameSize. The box keeps its top-left corner; without animation the views below it in its
// parent move with it, and the window grows or shrinks by the same height, keeping its top edge.
// It lays out its children by hand, as do the windows that use it.
class CollapsibleBox : public QFrame {
    Q_OBJECT
public:
    explicit CollapsibleBox(QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) { setExpanded(expanded, true); }
    void setExpanded(bool expanded, bool animate);
    QSize otherFrameSize() const { return m_otherFrameSize; }
    void setOtherFrameSize(const QSize& size) { m_otherFrameSize = size; }
    void setAnimationDelegate(CollapsibleBoxDelegate* delegate) { m_delegate = delegate; }

    // The frame of the new size with the top-left corner kept.
    QRect frameForNewSizePinnedToTopLeft(const QSize& size) const { return QRect(geometry().topLeft(), size); }
    void setFrameSizeWithPinningToTopLeft(const QSize& size);

    // Moves the view to the frame and shifts by the same height every sibling that lies below
    // it, in one animation of 0.25 s that does not block; the running animation is handed out.
    static QAbstractAnimation* animateViewAndSiblings(QWidget& view, const QRect& targetFrame);

private:
    void resizeWindowBy(int heightChange);

    bool m_expanded = true;
    QSize m_otherFrameSize;
    CollapsibleBoxDelegate* m_delegate = nullptr;
};
