#pragma once
#include <QFont>
#include <QSizeF>
#include <QString>

class QPainter;
class QRectF;

// Measures text for layouts. The program measures with Qt's font metrics; geometry tests inject
// fixed advances so that they do not depend on the fonts installed. Font sizes are pixel sizes:
// one point of a layout is one logical pixel.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The size of the text on one line.
    virtual QSizeF lineSize(const QString& text, const QFont& font) const = 0;
    // The size of the text broken into lines no wider than the width, with no height bound.
    virtual QSizeF blockSize(const QString& text, const QFont& font, qreal width) const = 0;
    // The same, but a word wider than the width is broken too: the text as drawWrappedText draws it.
    virtual QSizeF wrappedSize(const QString& text, const QFont& font, qreal width) const
    {
        return blockSize(text, font, width);
    }
    // The font's descender: 0 or negative, as font metrics count below the baseline.
    virtual qreal descender(const QFont& font) const = 0;

    // The measurer over Qt's font metrics.
    static const TextMeasurer& qt();
};

// Draws the text in the painter's font and pen from the rectangle's top-left corner, broken into
// lines no wider than the rectangle at word boundaries, and inside words wider than it; clipped to
// the rectangle.
void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text);

// The font's size in layout points (its pixel size).
qreal fontSize(const QFont& font);
// The same face at another size.
QFont fontWithSize(const QFont& font, qreal size);
