#pragma once
#include "appkit/widgets/TextMeasurer.h"

// A one-line text fitted into a width by shrinking its font.
struct FittedText {
    QSizeF size;          // the text's size at the last font size measured
    qreal actualFontSize; // the size reached, never below the minimum
    bool wraps = false;   // too wide even at the minimum: broken into lines (fitInWidth only)
};

// Tries the font's own size and then sizes one smaller at a time, down to the minimum, and stops
// at the first at which the text is no wider than the width. With a width of 0 or less it
// measures once, at the font's own size.
FittedText sizeWithFont(const QString& text, const QFont& font, qreal minFontSize, qreal width,
                        const TextMeasurer& measurer = TextMeasurer::qt());

// A value that must never be cut: fitted as sizeWithFont fits it, and when it is still wider than
// the width at the minimum size, broken into lines of that size no wider than the width (at word
// boundaries, and inside a word that is wider than the width).
FittedText fitInWidth(const QString& text, const QFont& font, qreal minFontSize, qreal width,
                      const TextMeasurer& measurer = TextMeasurer::qt());
