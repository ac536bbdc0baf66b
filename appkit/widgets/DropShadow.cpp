#include "appkit/widgets/DropShadow.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One box blur of the alpha channel along rows (or columns): three passes come close to a
// Gaussian of about the radius.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    const int length = horizontal ? image.width() : image.height();
    const int lines = horizontal ? image.height() : image.width();
    std::vector<int> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb* {
            return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? l : i)) + (horizontal ? i : l);
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = qAlpha(*pixel(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < length ? line[size_t(i)] : 0;
        const int width = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            const int alpha = sum / width;
            *pixel(i) = qPremultiply(qRgba(0, 0, 0, alpha));
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= line[size_t(out)];
            if (in < length)
                sum += line[size_t(in)];
        }
    }
}

} // namespace

void drawDropShadow(QPainter& painter, const QPainterPath& shape, const QPointF& offset, qreal blurRadius,
                    const QColor& color)
{
    const int radius = std::max(0, int(std::lround(blurRadius / 3)));
    const int margin = 3 * radius + 1;
    const QRect area = shape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter shapePainter(&mask);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.translate(-area.topLeft());
        shapePainter.fillPath(shape, Qt::black);
    }
    if (radius > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(mask, radius, true);
            boxBlur(mask, radius, false);
        }
    // Colour the blurred mask.
    QPainter tint(&mask);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mask.rect(), color);
    tint.end();
    painter.drawImage(QPointF(area.topLeft()) + offset, mask);
}
