/*
 * Finds a font size at which a text fits a width by measuring at ever smaller sizes, and falls
 * back to wrapping at the minimum size.
 */
#include "appkit/widgets/FitInWidth.h"

#include <algorithm>

FittedText sizeWithFont(const QString& text, const QFont& font, qreal minFontSize, qreal width,
                        const TextMeasurer& measurer)
{
    qreal size = fontSize(font);
    // A font already below the minimum is measured here too, as the loop would not run for it and
    // would leave measured unset.
    if (width <= 0 || size < minFontSize)
        return {measurer.lineSize(text, font), std::max(size, minFontSize)};
    QSizeF measured;
    while (size >= minFontSize) {
        measured = measurer.lineSize(text, fontWithSize(font, size));
        if (measured.width() <= width)
            break;
        size -= 1.0;
    }
    return {measured, std::max(size, minFontSize)};
}

FittedText fitInWidth(const QString& text, const QFont& font, qreal minFontSize, qreal width,
                      const TextMeasurer& measurer)
{
    FittedText fitted = sizeWithFont(text, font, minFontSize, width, measurer);
    if (width > 0 && fitted.size.width() > width) {
        fitted.size = measurer.wrappedSize(text, fontWithSize(font, fitted.actualFontSize), width);
        fitted.wraps = true;
    }
    return fitted;
}
