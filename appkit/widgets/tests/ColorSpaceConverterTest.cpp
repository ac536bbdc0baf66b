/*
 * Tests conversion between RGB and HSL, with the hue in degrees and the other components from 0 to
 * 1. Each case goes to HSL and back, and the way back starts from the computed values, so an error
 * in either direction shows in the final comparison.
 */
#include "appkit/widgets/ColorSpaceConverter.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

struct HslCase {
    float r, g, b;
    float h, s, l;
};

class ColorSpaceConverterTest : public ::testing::TestWithParam<HslCase> {};

TEST_P(ColorSpaceConverterTest, ConvertsToHslAndBack)
{
    const HslCase c = GetParam();
    float h, s, l;
    ColorSpaceConverter::convertRgbToHsl(c.r, c.g, c.b, &h, &s, &l);
    // The hue runs to hundreds of degrees, so its tolerance is wider than that of the fractions.
    EXPECT_NEAR(h, c.h, 1e-3);
    EXPECT_NEAR(s, c.s, 1e-5);
    EXPECT_NEAR(l, c.l, 1e-5);
    float r, g, b;
    ColorSpaceConverter::convertHslToRgb(h, s, l, &r, &g, &b);
    EXPECT_NEAR(r, c.r, 1e-5);
    EXPECT_NEAR(g, c.g, 1e-5);
    EXPECT_NEAR(b, c.b, 1e-5);
}

// For the light case the saturation is 0.5 / (2 - 1.5) = 1; for the dark one it is 0.1 / 0.3 =
// 1/3.
INSTANTIATE_TEST_SUITE_P(Colors, ColorSpaceConverterTest,
                         ::testing::Values(HslCase{1, 0, 0, 0, 1, 0.5f}, HslCase{0, 0, 1, 240, 1, 0.5f},
                                           HslCase{0, 1, 0, 120, 1, 0.5f}, HslCase{0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
                                           // Magenta wraps the hue below 0 back into range.
                                           HslCase{1, 0, 1, 300, 1, 0.5f},
                                           // Light and dark saturations take the two formulas.
                                           HslCase{1, 0.5f, 0.5f, 0, 1, 0.75f},
                                           HslCase{0.2f, 0.1f, 0.1f, 0, 1.0f / 3, 0.15f}));

TEST(ColorSpaceConverter, ColorComponentsAndAColorWithoutAny)
{
    float h, s, l;
    ColorSpaceConverter::hslComponentsFromColor(QColor::fromRgbF(0, 0, 1), &h, &s, &l);
    EXPECT_NEAR(h, 240, 1e-3);
    // Starting from -1 shows that the zeros are written by the call.
    float r = -1, g = -1, b = -1;
    ColorSpaceConverter::componentsFromColor(QColor(), &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    ColorSpaceConverter::componentsFromColor(QColor::fromHsvF(0, 1, 1), &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1) << "other colour models are converted to RGB";
}

} // namespace
