#pragma once
class QColor;

// RGB and HSL with 32-bit float components: hue in degrees, the others from 0 to 1.
namespace ColorSpaceConverter {

void convertRgbToHsl(float red, float green, float blue, float* hue, float* saturation, float* luminosity);
void convertHslToRgb(float hue, float saturation, float luminosity, float* red, float* green, float* blue);
// The colour's sRGB components; all 0 for a colour that has none (an invalid colour).
void componentsFromColor(const QColor& color, float* red, float* green, float* blue);
void hslComponentsFromColor(const QColor& color, float* hue, float* saturation, float* luminosity);

} // namespace ColorSpaceConverter
