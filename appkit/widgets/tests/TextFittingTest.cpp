/*
 * Checks the search for a fitting font size and the rounded path against exact numbers. A fake
 * measurer stands in for real font metrics, so the results do not depend on the installed fonts,
 * and its record of measured sizes shows where the search began, where it stopped and how many
 * steps it took.
 */
#include "appkit/widgets/FitInWidth.h"
#include "appkit/widgets/RoundedRectangle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each character is half the size wide; records the sizes measured.
class CountingMeasurer : public TextMeasurer {
public:
    // Called through a const reference, hence the mutable record. blockSize comes through here
    // too, so both kinds of measurement are recorded.
    QSizeF lineSize(const QString& text, const QFont& font) const override
    {
        sizes.push_back(fontSize(font));
        return {text.size() * fontSize(font) / 2, fontSize(font)};
    }
    QSizeF blockSize(const QString& text, const QFont& font, qreal) const override { return lineSize(text, font); }
    qreal descender(const QFont&) const override { return 0; }
    mutable std::vector<qreal> sizes;
};

QFont fontOf(int size)
{
    QFont font;
    font.setPixelSize(size);
    return font;
}

} // namespace

TEST(FitInWidth, TakesTheFirstSizeThatFits)
{
    CountingMeasurer measurer;
    // Ten characters: 5 points a point of size.
    const FittedText fitted = sizeWithFont(QStringLiteral("0123456789"), fontOf(26), 12, 90, measurer);
    // At 18 the line is 10 * 18 / 2 = 90 wide, exactly the room given, so an equal width counts as
    // fitting; 19 would need 95.
    EXPECT_EQ(fitted.actualFontSize, 18);
    EXPECT_EQ(fitted.size, QSizeF(90, 18));
    EXPECT_EQ(measurer.sizes.front(), 26);
    EXPECT_EQ(measurer.sizes.back(), 18);
}

TEST(FitInWidth, NeverReportsLessThanTheMinimum)
{
    CountingMeasurer measurer;
    const FittedText fitted = sizeWithFont(QStringLiteral("0123456789"), fontOf(26), 12, 10, measurer);
    EXPECT_EQ(fitted.actualFontSize, 12);
    EXPECT_EQ(fitted.size, QSizeF(60, 12));
    // 26 down to 12 in steps of one is 15 measurements. Even at 12 the line is 60 wide against a
    // room of 10, and the result carries that real width, not the room.
    EXPECT_EQ(measurer.sizes.size(), 15u);
}

TEST(FitInWidth, WithNoWidthMeasuresOnceAtTheFontsOwnSize)
{
    for (qreal width : {0.0, -5.0}) {
        CountingMeasurer measurer;
        const FittedText fitted = sizeWithFont(QStringLiteral("abcd"), fontOf(20), 12, width, measurer);
        EXPECT_EQ(measurer.sizes, std::vector<qreal>{20});
        EXPECT_EQ(fitted.actualFontSize, 20);
        EXPECT_EQ(fitted.size, QSizeF(40, 20));
    }
}

TEST(RoundedRectangle, ARadiusOfZeroIsNoPath)
{
    EXPECT_TRUE(roundedRectPath(QRectF(0, 0, 312, 184), 0).isEmpty());
    EXPECT_TRUE(roundedRectPath(QRectF(0, 0, 312, 184), -1).isEmpty());
    const QPainterPath path = roundedRectPath(QRectF(5, 6, 312, 184), 8);
    EXPECT_EQ(path.boundingRect(), QRectF(5, 6, 312, 184));
    // The corner's arc has its centre at (13, 14); this point lies about 10.6 from it, beyond the
    // radius of 8.
    EXPECT_FALSE(path.contains(QPointF(5.5, 6.5))); // the corner is cut off
    EXPECT_TRUE(path.contains(QPointF(160, 100)));
}
