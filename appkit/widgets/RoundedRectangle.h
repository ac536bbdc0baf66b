#pragma once
#include <QPainterPath>
#include <QRectF>

// The outline of the rectangle with a tangent arc of the radius at each corner; an empty path
// when the radius is 0 or less.
QPainterPath roundedRectPath(const QRectF& rect, qreal cornerRadius);
