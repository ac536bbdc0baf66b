/*
 * Converts colours between RGB and HSL by plain arithmetic, with no state. Hue is handled as a
 * fraction of a turn inside the formulas and as degrees outside them; the QColor functions feed
 * their components into the same code.
 */
#include "appkit/widgets/ColorSpaceConverter.h"

#include <QColor>

#include <algorithm>

namespace ColorSpaceConverter {

void convertRgbToHsl(float red, float green, float blue, float* hue, float* saturation, float* luminosity)
{
    const float max = std::max({red, green, blue});
    const float min = std::min({red, green, blue});
    const float delta = max - min;
    const float l = (max + min) / 2;
    *luminosity = l;
    // A grey has no hue, and going on would divide by zero.
    if (delta == 0) {
        *hue = 0;
        *saturation = 0;
        return;
    }
    *saturation = l < 0.5f ? delta / (max + min) : delta / (2 - max - min);
    // The quotients in double, as the stored hues were computed.
    const auto distance = [&](float component) {
        return float(((double(max) - component) / 6 + double(delta) / 2) / delta);
    };
    const float dR = distance(red), dG = distance(green), dB = distance(blue);
    float h;
    // Exact comparison works, as max is a copy of one component. For 1, 0.5, 0 the distances are
    // about 0.5, 0.583 and 0.667, giving 0.083 of a turn, or 30 degrees.
    if (max == red)
        h = dB - dG;
    else if (max == green)
        h = 1.0f / 3 + dR - dB;
    else
        h = 2.0f / 3 + dG - dR;
    // Reds that lean to blue come out negative and wrap round: -0.083 becomes 0.917, or 330
    // degrees.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    *hue = h * 360;
}

namespace {

// Climbs from p to q over the first sixth of a turn, stays at q up to one half, falls back by two
// thirds and then rests at p. With p 0 and q 1, a t of 0.083 gives about 0.5.
float hueToComponent(float p, float q, float t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

} // namespace

void convertHslToRgb(float hue, float saturation, float luminosity, float* red, float* green, float* blue)
{
    if (saturation == 0) {
        *red = *green = *blue = luminosity;
        return;
    }
    const float q =
        luminosity < 0.5f ? luminosity * (1 + saturation) : luminosity + saturation - saturation * luminosity;
    const float p = 2 * luminosity - q;
    const float h = hue / 360;
    *red = hueToComponent(p, q, h + 1.0f / 3);
    *green = hueToComponent(p, q, h);
    *blue = hueToComponent(p, q, h - 1.0f / 3);
}

void componentsFromColor(const QColor& color, float* red, float* green, float* blue)
{
    if (!color.isValid()) {
        *red = *green = *blue = 0;
        return;
    }
    const QColor rgb = color.toRgb();
    *red = rgb.redF();
    *green = rgb.greenF();
    *blue = rgb.blueF();
}

void hslComponentsFromColor(const QColor& color, float* hue, float* saturation, float* luminosity)
{
    float r, g, b;
    componentsFromColor(color, &r, &g, &b);
    convertRgbToHsl(r, g, b, hue, saturation, luminosity);
}

} // namespace ColorSpaceConverter
