#pragma once
#include <QFont>
#include <QSizeF>
#include <QString>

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
    // The font's descender: 0 or negative, as font metrics count below the baseline.
    virtual qreal descender(const QFont& font) const = 0;

    // The measurer over Qt's font metrics.
    static const TextMeasurer& qt();
};

// The font's size in layout points (its pixel size).
qreal fontSize(const QFont& font);
// The same face at another size.
QFont fontWithSize(const QFont& font, qreal size);
