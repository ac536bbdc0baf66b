#pragma once
#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

// Text that stays readable on whatever lies under it: a contrast of at least 4.5:1 against every
// pixel under it, as the Web Content Accessibility Guidelines count contrast (level AA for body
// text). Colours are sRGB.
namespace ReadableText {

constexpr double kMinimumContrast = 4.5;

// The relative luminance of an opaque colour: 0 for black, 1 for white.
double luminance(QRgb colour);
// (lighter + 0.05) / (darker + 0.05) of two luminances: 1 to 21.
double contrast(double luminanceA, double luminanceB);

// The darkest and the lightest colour of an area.
struct Extremes {
    QRgb darkest = 0;
    QRgb lightest = 0;
    bool empty = true;
    void add(QRgb colour);
};
// Of the opaque colours of the image (premultiplied or not) in the area.
Extremes extremesIn(const QImage& image, const QRect& area);

// Whether text of the colour reads on everything between the extremes: it is lighter or darker
// than all of it, with the minimum contrast.
bool isReadable(const QColor& text, const Extremes& under);
// The colour nearest to the wanted one (its hue and saturation, its lightness moved as little as
// can be) that is readable on the extremes; none when no colour is. Empty extremes: the colour.
std::optional<QColor> readableColor(const QColor& wanted, const Extremes& under);

// What to draw where no colour alone is readable: a plate of translucent black (under light text)
// or white (under dark text), no stronger than needed, and the text colour to draw on it.
struct Backing {
    std::optional<QColor> plate;
    QColor text;
};
Backing backingFor(const QColor& wanted, const Extremes& under);
// The colour of a pixel after a translucent plate is drawn over it.
QRgb underPlate(QRgb colour, const QColor& plate);

} // namespace ReadableText
