/*
 * Paints one line of title text whose content, colour and alignment come from the setters. Each
 * setter only stores its value and asks for a repaint, so several changes in a row can end in one
 * paint.
 */
#include "cardui/GridHeaderView.h"

#include <QPainter>

GridHeaderView::GridHeaderView(QWidget* parent)
    : QWidget(parent), m_text(""), m_textColor(palette().color(QPalette::WindowText))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void GridHeaderView::setText(const QString& text)
{
    m_text = text;
    update();
}

void GridHeaderView::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void GridHeaderView::setTextAlignment(int alignment)
{
    m_alignment = alignment;
    update();
}

void GridHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(m_textColor);
    // At a width of 200 the text gets 180, from 10 to 190; centred text uses the full 200 instead.
    const QRect area = rect().adjusted(10, 0, -10, 0);
    const Qt::Alignment horizontal = m_alignment == 1   ? Qt::AlignRight
                                     : m_alignment == 2 ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
    painter.drawText(m_alignment == 2 ? rect() : area, horizontal | Qt::AlignVCenter, m_text);
}
