/*
 * Paints a blurred shadow picture and reuses it until the form, blur or colour changes. A rebuild
 * draws the shape as a black mask, blurs its alpha in three rounds of rows and columns, then
 * colours it. boxBlur keeps nothing but alpha, so the colour has to come last.
 */
#include "appkit/widgets/DropShadow.h"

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
    // Pixels by address: asking the image for each line would check for sharing every time.
    auto* const bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    const qsizetype step = horizontal ? 1 : stride;
    // A copy of the line, since the pixels are overwritten while the window still needs their old
    // values.
    std::vector<int> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        QRgb* const first = bits + (horizontal ? l * stride : l);
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = qAlpha(first[i * step]);
        int sum = 0;
        // Pixels beyond the ends count as transparent. With radius 1, a line of 0, 0, 255, 0, 0
        // becomes 0, 85, 85, 85, 0.
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < length ? line[size_t(i)] : 0;
        const int width = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            first[i * step] = qPremultiply(qRgba(0, 0, 0, sum / width));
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

void DropShadow::draw(QPainter& painter, const QPainterPath& shape, const QPointF& offset, qreal blurRadius,
                      const QColor& color)
{
    const QPointF corner = shape.boundingRect().topLeft();
    const QPainterPath form = shape.translated(-corner);
    // The offset is not compared, as it only affects where the picture is drawn.
    if (m_picture.isNull() || form != m_form || blurRadius != m_blurRadius || color != m_color) {
        m_form = form;
        m_blurRadius = blurRadius;
        m_color = color;
        const int radius = std::max(0, int(std::lround(blurRadius / 3)));
        // Each pass spreads the mask by radius, three passes by 3 * radius: a blur of 10 gives
        // radius 3 and margin 10.
        const int margin = 3 * radius + 1;
        const QRect area = form.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
        m_pictureOrigin = area.topLeft();
        m_picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        m_picture.fill(Qt::transparent);
        {
            // This painter ends with its block, before boxBlur writes the pixels directly.
            QPainter shapePainter(&m_picture);
            shapePainter.setRenderHint(QPainter::Antialiasing);
            shapePainter.translate(-area.topLeft());
            shapePainter.fillPath(form, Qt::black);
        }
        if (radius > 0)
            for (int pass = 0; pass < 3; ++pass) {
                boxBlur(m_picture, radius, true);
                boxBlur(m_picture, radius, false);
            }
        // Colour the blurred mask.
        QPainter tint(&m_picture);
        // Keeps the mask's alpha as a factor: 128 under a colour with alpha 85 leaves about 43.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(m_picture.rect(), color);
    }
    painter.drawImage(corner + QPointF(m_pictureOrigin) + offset, m_picture);
}
