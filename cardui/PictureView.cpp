/*
 * Paints a background and, over it, one image placed by centerFrame. The setters store their value
 * and request a repaint. The placement is worked out from the current widget size at each paint,
 * so resizing needs no extra bookkeeping.
 */
#include "cardui/PictureView.h"

#include <QPainter>

PictureView::PictureView(QWidget* parent) : QWidget(parent), m_background(palette().color(QPalette::Base)) {}

void PictureView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void PictureView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

QRectF PictureView::centerFrame(const QRectF& frame, const QSizeF& imageSize)
{
    // A side of zero would divide by zero below: such a picture is not shown.
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return QRectF(frame.center(), QSizeF(0, 0));
    qreal w = imageSize.width();
    qreal h = imageSize.height();
    if (w > frame.width() || h > frame.height()) {
        // Picks the tighter side by cross-multiplying. A 200x100 image in a 100x100 frame compares
        // 20000 with 10000, so the width limits it: the result is 100x50, placed 25 below the top.
        if (w * frame.height() <= h * frame.width()) {
            w = frame.height() * imageSize.width() / imageSize.height();
            h = frame.height();
        } else {
            h = frame.width() * imageSize.height() / imageSize.width();
            w = frame.width();
        }
    }
    return QRectF(frame.x() + (frame.width() - w) * 0.5, frame.y() + (frame.height() - h) * 0.5, w, h);
}

QRectF PictureView::imageFrame() const
{
    if (m_image.isNull())
        return {};
    // Counts logical units, not pixels: a 200x200 image with a device pixel ratio of 2 is placed
    // as 100x100.
    return centerFrame(QRectF(rect()), m_image.deviceIndependentSize());
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const QRectF target = imageFrame();
    // Without an image the target is empty and only the background is painted.
    if (!target.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }
}
