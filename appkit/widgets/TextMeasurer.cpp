/*
 * Measures and draws text with Qt: single lines and word-wrapped blocks go through QFontMetricsF,
 * text that may break inside a word through QTextLayout. wrappedSize and drawWrappedText share
 * layOutLines, so both break lines by the same rules.
 */
#include "appkit/widgets/TextMeasurer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Lines no wider than the width: at word boundaries where they can break, anywhere in a longer word.
// Returns the laid-out block's size.
QSizeF layOutLines(QTextLayout& layout, qreal width)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    // createLine returns an invalid line once the text is used up. Each line needs its width
    // before its height and natural width can be read.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 0));
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

class QtTextMeasurer : public TextMeasurer {
public:
    QSizeF lineSize(const QString& text, const QFont& font) const override
    {
        if (text.isEmpty())
            return {};
        const QFontMetricsF metrics(font);
        return {metrics.horizontalAdvance(text), metrics.height()};
    }

    QSizeF blockSize(const QString& text, const QFont& font, qreal width) const override
    {
        if (text.isEmpty())
            return {};
        const QFontMetricsF metrics(font);
        // A box 1e6 high keeps the height from limiting the block; a negative width counts as 0.
        const QRectF box(0, 0, std::max<qreal>(width, 0), 1e6);
        return metrics.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text).size();
    }

    QSizeF wrappedSize(const QString& text, const QFont& font, qreal width) const override
    {
        if (text.isEmpty())
            return {};
        QTextLayout layout(text, font);
        return layOutLines(layout, width);
    }

    // QFontMetricsF counts the descent as positive below the baseline, so a descent of 4 becomes
    // -4.
    qreal descender(const QFont& font) const override { return -QFontMetricsF(font).descent(); }
};

} // namespace

const TextMeasurer& TextMeasurer::qt()
{
    static const QtTextMeasurer measurer;
    return measurer;
}

void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(text, painter.font(), painter.device());
    layOutLines(layout, rect.width());
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(rect, Qt::IntersectClip);
    layout.draw(&painter, rect.topLeft());
    painter.restore();
}

// pixelSize is -1 for a font set in points; the point size is returned then.
qreal fontSize(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); }

QFont fontWithSize(const QFont& font, qreal size)
{
    QFont sized(font);
    // Whole pixels, at least 1, since Qt refuses a pixel size of 0: 12.5 gives 13, 0.3 gives 1.
    sized.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return sized;
}
