/*
 * Computes where an image goes and paints nothing itself. The size is settled first, shrunk where
 * the scaling mode asks for it, and only then anchored, so the position codes work on the shrunk
 * size. The result is an empty list, a single rectangle, or a grid of tiles row by row.
 */
#include "cardui/ImagePlacement.h"

QList<QRectF> imagePlacement(const QSizeF& imageSize, int position, int scaling, const QRectF& rect)
{
    if (position == 6)
        return {};
    qreal w = imageSize.width();
    qreal h = imageSize.height();
    // Tiling steps by the size: a zero dimension would never end.
    if (w <= 0 || h <= 0)
        return {};
    if (scaling == 1 && (w > rect.width() || h > rect.height())) {
        // Cross-multiplied test for the tighter side, which sets the scale. A 200x100 image in
        // 100x80 gives 10000 <= 16000, so the width limits it and the result is 100x50.
        if (rect.width() * h <= rect.height() * w) {
            h = rect.width() * h / w;
            w = rect.width();
        } else {
            w = rect.height() * w / h;
            h = rect.height();
        }
    } else if (scaling == 2 && w > rect.width() && h > rect.height()) {
        // The reverse choice: the looser side sets the scale so that no gap is left. The same
        // 200x100 image in 100x80 becomes 160x80 and overhangs sideways.
        if (rect.height() * w <= rect.width() * h) {
            h = rect.width() * h / w;
            w = rect.width();
        } else {
            w = rect.height() * w / h;
            h = rect.height();
        }
    }
    if (position == 1) {
        QList<QRectF> tiles;
        const int right = int(rect.x() + rect.width());
        const int bottom = int(rect.y() + rect.height());
        // Tiles are not cut to size, so the last row and column may reach past the rectangle.
        for (qreal y = rect.y(); y < bottom; y += h)
            for (qreal x = rect.x(); x < right; x += w)
                tiles.append(QRectF(x, y, w, h));
        return tiles;
    }
    QPointF origin = rect.topLeft();
    switch (position) {
    case 0: origin = {rect.x() + (rect.width() - w) * 0.5, rect.y() + (rect.height() - h) * 0.5}; break;
    case 3: origin = {rect.x() + rect.width() - w, rect.y()}; break;
    case 4: origin = {rect.x(), rect.y() + rect.height() - h}; break;
    case 5: origin = {rect.x() + rect.width() - w, rect.y() + rect.height() - h}; break;
    default: break;
    }
    return {QRectF(origin, QSizeF(w, h))};
}
