/*
 * Paints a vertical gradient between two colours, which setGradient stores before asking for a
 * repaint.
 */
#include "appkit/widgets/GradientView.h"

#include <QLinearGradient>
#include <QPainter>

GradientView::GradientView(QWidget* parent) : QWidget(parent) {}

void GradientView::setGradient(const QColor& start, const QColor& end)
{
    m_start = start;
    m_end = end;
    update();
}

void GradientView::paintEvent(QPaintEvent*)
{
    // Default-made colours are invalid, so nothing is painted until both are set.
    if (!m_start.isValid() || !m_end.isValid())
        return;
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_end);
    QPainter(this).fillRect(rect(), gradient);
}
