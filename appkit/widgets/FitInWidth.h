#pragma once
#include "appkit/widgets/TextMeasurer.h"

// A one-line text fitted into a width by shrinking its font.
struct FittedText {
    QSizeF size;          // the text's size at the last font size measured
    qreal actualFontSize; // the size reached, never below the minimum
};

// Tries the font's own size and then sizes one smaller at a time, down to the minimum, and stops
// at the first at which the text is no wider than the width. With a width of 0 or less it
// measures once, at the font's own size.
FittedText sizeWithFont(const QString& text, const QFont& font, qreal minFontSize, qreal width,
                        const TextMeasurer& measurer = TextMeasurer::qt());
