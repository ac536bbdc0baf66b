/*
 * Limits repainting of a scroll bar to the area its handle leaves and enters. paintEvent records
 * what was drawn, and sliderChange compares that with the new handle rectangle to choose between a
 * partial and a full update.
 */
#include "appkit/widgets/HandleRepaintingScrollBar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// A style may draw a handle's outline or shadow just outside its rectangle.
constexpr int kHandleMargin = 2;

} // namespace

HandleRepaintingScrollBar::HandleRepaintingScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{}

QRect HandleRepaintingScrollBar::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void HandleRepaintingScrollBar::sliderChange(SliderChange change)
{
    const QRect handle = handleRect();
    // The last drawn state counts as well, so leaving an end also redraws whole, as does a change
    // before the first paint or a handle of another size.
    if (change != SliderValueChange || isAtEnd() || m_drawnAtEnd || m_drawnHandle.isEmpty() ||
        handle.size() != m_drawnHandle.size()) {
        QScrollBar::sliderChange(change);
        return;
    }
    const QRect moved =
        m_drawnHandle.united(handle).adjusted(-kHandleMargin, -kHandleMargin, kHandleMargin, kHandleMargin);
    update(moved.intersected(rect()));
}

void HandleRepaintingScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    m_drawnHandle = handleRect();
    m_drawnAtEnd = isAtEnd();
}
