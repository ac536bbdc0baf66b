#pragma once
#include <QImage>
#include <QSize>

// The size of an image in pixels, whatever its device-pixel ratio; a null image has none.
inline QSize pixelSize(const QImage& image) { return image.isNull() ? QSize(0, 0) : image.size(); }
