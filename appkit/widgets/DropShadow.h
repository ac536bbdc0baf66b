#pragma once
#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// Paints the shadow a filled shape casts: the shape in the colour, blurred by the radius, at the
// offset (in the painter's coordinates).
void drawDropShadow(QPainter& painter, const QPainterPath& shape, const QPointF& offset, qreal blurRadius,
                    const QColor& color = QColor(0, 0, 0, 85));
