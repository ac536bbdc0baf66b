#pragma once
#include <QList>
#include <QRectF>
#include <QSizeF>

// Where a card's picture or icon goes in a rectangle: the rectangles to draw the whole image into
// (several for tiles). Position codes: 0 centred, 1 tiled, 2 top left, 3 top right, 4 bottom left,
// 5 bottom right, 6 not drawn, others as 2. Scaling: 1 shrinks to fit, 2 shrinks to fill (only an
// image larger in both directions), others keep the size; an image is never enlarged. An image
// with a zero or negative dimension goes nowhere.
QList<QRectF> imagePlacement(const QSizeF& imageSize, int position, int scaling, const QRectF& rect);
