#pragma once
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// The shadow a filled shape casts: the shape in the colour, blurred by the radius, at the offset
// (in the painter's coordinates). The blurred picture is kept for the shape's form, so that the
// same shape elsewhere, or the next card of the same size, costs only a copy to draw.
class DropShadow {
public:
    void draw(QPainter& painter, const QPainterPath& shape, const QPointF& offset, qreal blurRadius,
              const QColor& color = QColor(0, 0, 0, 85));

private:
    QPainterPath m_form; // the shape moved to the origin
    qreal m_blurRadius = -1;
    QColor m_color;
    QImage m_picture;
    QPoint m_pictureOrigin; // of the picture, relative to the shape's top-left corner
};
