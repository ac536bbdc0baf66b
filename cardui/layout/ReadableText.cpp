/*
 * Finds a text colour, and where that is not enough a translucent plate behind the text, that
 * keeps the minimum contrast to what lies underneath. extremesIn reduces an area to its darkest
 * and lightest colour, and the other steps work on that pair alone. readableColor tries other
 * lightnesses with isReadable as its test, and backingFor strengthens a plate until that search
 * succeeds. Nothing is kept between calls but a lookup table.
 */
#include "cardui/layout/ReadableText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ReadableText {

namespace {

// sRGB channel values 0-255 in linear light.
const std::array<double, 256>& linearChannels()
{
    // Built on the first call. Luminance is asked for pixel after pixel, and three calls of
    // std::pow for each would be slow.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            values[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

// The luminance of a text colour, as drawn (opaque).
double luminanceOf(const QColor& colour) { return luminance(colour.rgb()); }

// The same hue and saturation at another HSL lightness, 0 to 255.
QColor atLightness(const QColor& colour, int lightness)
{
    // A grey has no hue and reports -1. Its saturation is 0, so the hue of 0 used instead does not
    // tint it.
    const int hue = std::max(colour.hslHue(), 0);
    return QColor::fromHsl(hue, colour.hslSaturation(), lightness, 255).toRgb();
}

} // namespace

double luminance(QRgb colour)
{
    const auto& linear = linearChannels();
    return 0.2126 * linear[size_t(qRed(colour))] + 0.7152 * linear[size_t(qGreen(colour))] +
           0.0722 * linear[size_t(qBlue(colour))];
}

double contrast(double luminanceA, double luminanceB)
{
    // Sorting makes the order of the arguments irrelevant. White and black give 1.05 / 0.05 = 21.
    const auto [darker, lighter] = std::minmax(luminanceA, luminanceB);
    return (lighter + 0.05) / (darker + 0.05);
}

void Extremes::add(QRgb colour)
{
    const double y = luminance(colour);
    // The first colour has to fill both ends: compared with the initial 0, which is black, no
    // colour would ever count as darker.
    if (empty || y < luminance(darkest))
        darkest = colour;
    if (empty || y > luminance(lightest))
        lightest = colour;
    empty = false;
}

Extremes extremesIn(const QImage& image, const QRect& area)
{
    Extremes extremes;
    const QRect inside = area.intersected(image.rect());
    // An area outside the image gives empty extremes, which isReadable accepts for any text.
    if (inside.isEmpty())
        return extremes;
    const QImage pixels =
        image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool premultiplied = pixels.format() == QImage::Format_ARGB32_Premultiplied;
    // The same colour runs along gradients: luminance is worked out only where the colour changes.
    QRgb previous = 0;
    bool seen = false;
    // Both starting values lie outside the luminance range of 0 to 1, so the first opaque pixel
    // sets both ends.
    double darkestY = 2;
    double lightestY = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) != 255 || (seen && pixel == previous))
                continue;
            previous = pixel;
            seen = true;
            const QRgb colour = premultiplied ? qUnpremultiply(pixel) : pixel;
            const double l = luminance(colour);
            if (l < darkestY) {
                darkestY = l;
                extremes.darkest = colour;
            }
            if (l > lightestY) {
                lightestY = l;
                extremes.lightest = colour;
            }
            extremes.empty = false;
        }
    }
    return extremes;
}

bool isReadable(const QColor& text, const Extremes& under)
{
    if (under.empty)
        return true;
    const double t = luminanceOf(text);
    const double darkest = luminance(under.darkest);
    const double lightest = luminance(under.lightest);
    if (t >= lightest)
        return contrast(t, darkest) >= kMinimumContrast && contrast(t, lightest) >= kMinimumContrast;
    if (t <= darkest)
        return contrast(t, darkest) >= kMinimumContrast && contrast(t, lightest) >= kMinimumContrast;
    // A text between the extremes fails even with enough contrast to both, as a gradient may pass
    // through its own luminance. At 0.18 a grey has 4.6 against black and about 4.57 against
    // white, yet would vanish halfway.
    return false;
}

std::optional<QColor> readableColor(const QColor& wanted, const Extremes& under)
{
    const QColor colour = wanted.toRgb();
    if (isReadable(colour, under))
        return colour;
    const int start = colour.lightness();
    std::optional<QColor> lighter;
    // Each direction stops at its first hit, which is the nearest one on that side.
    for (int l = start + 1; l <= 255 && !lighter; ++l)
        if (const QColor candidate = atLightness(colour, l); isReadable(candidate, under))
            lighter = candidate;
    std::optional<QColor> darker;
    for (int l = start - 1; l >= 0 && !darker; --l)
        if (const QColor candidate = atLightness(colour, l); isReadable(candidate, under))
            darker = candidate;
    // From a start of 100, a lighter hit at 130 is 30 away and a darker one at 80 only 20, so the
    // darker wins. A tie goes to the lighter.
    if (lighter && darker)
        return lighter->lightness() - start <= start - darker->lightness() ? lighter : darker;
    return lighter ? lighter : darker;
}

QRgb underPlate(QRgb colour, const QColor& plate)
{
    const double a = plate.alphaF();
    // A black plate at half strength turns a channel of 200 into 100.
    const auto mix = [a](int base, int over) { return int(std::lround(base * (1 - a) + over * a)); };
    return qRgb(mix(qRed(colour), plate.red()), mix(qGreen(colour), plate.green()), mix(qBlue(colour), plate.blue()));
}

Backing backingFor(const QColor& wanted, const Extremes& under)
{
    if (std::optional<QColor> colour = readableColor(wanted, under))
        return {std::nullopt, *colour};
    // Light text gets a dark plate, dark text a light one; black and white read equally well at a
    // luminance of about 0.18.
    const bool lightText = luminanceOf(wanted) > 0.18;
    QColor plate = lightText ? QColor(Qt::black) : QColor(Qt::white);
    constexpr int kSteps = 32;
    // The first strength that allows a readable colour is the weakest of the 32 tried. At the last
    // step the plate is opaque, both extremes become plain black or white, and the opposite end of
    // the lightness range reaches a contrast of 21.
    for (int step = 1; step <= kSteps; ++step) {
        plate.setAlphaF(float(step) / kSteps);
        Extremes plated;
        plated.add(underPlate(under.darkest, plate));
        plated.add(underPlate(under.lightest, plate));
        if (std::optional<QColor> colour = readableColor(wanted, plated))
            return {plate, *colour};
    }
    return {plate, lightText ? QColor(Qt::white) : QColor(Qt::black)};
}

} // namespace ReadableText
