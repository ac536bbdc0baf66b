#include "appkit/widgets/TextMeasurer.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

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
        const QRectF box(0, 0, std::max<qreal>(width, 0), 1e6);
        return metrics.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text).size();
    }

    qreal descender(const QFont& font) const override { return -QFontMetricsF(font).descent(); }
};

} // namespace

const TextMeasurer& TextMeasurer::qt()
{
    static const QtTextMeasurer measurer;
    return measurer;
}

qreal fontSize(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); }

QFont fontWithSize(const QFont& font, qreal size)
{
    QFont sized(font);
    sized.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return sized;
}
