/*
 * Builds a painter path for a rounded outline, with equal horizontal and vertical radii.
 */
#include "appkit/widgets/RoundedRectangle.h"

QPainterPath roundedRectPath(const QRectF& rect, qreal cornerRadius)
{
    QPainterPath path;
    if (cornerRadius <= 0)
        return path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}
