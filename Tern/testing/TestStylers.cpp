/*
 * Builds the fixed fonts, colours and option values that tests compare styled strings against.
 * testStyler wraps a fresh testConfiguration on each call, so tests share neither a styler nor its
 * collections.
 */
#include "TestStylers.h"

using namespace tern;

namespace terntest {

QFont pixelFont(const QString& family, int pixels, bool bold, bool italic)
{
    QFont font(family);
    // A size in pixels, unlike one in points, does not depend on the screen's resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

TernStylerConfiguration testConfiguration()
{
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    TernStylerConfiguration configuration;
    // The seventh and the last font are both the plain 13 pixel sans, so comparing fonts does not
    // tell those two apart.
    configuration.fonts = std::make_shared<StaticFontCollection>(
        pixelFont(sans, 30, true), pixelFont(sans, 24, true), pixelFont(sans, 20, true), pixelFont(sans, 18, true),
        pixelFont(sans, 16, true), pixelFont(sans, 14, true), pixelFont(sans, 13), pixelFont(mono, 12),
        pixelFont(sans, 13));
    // No colour occurs twice, so a wrong pick shows in a comparison.
    configuration.colors = std::make_shared<StaticColorCollection>(
        QColor(0x110000), QColor(0x220000), QColor(0x330000), QColor(0x440000), QColor(0x550000), QColor(0x660000),
        QColor(0x000011), QColor(0x000022), QColor(0x0000ff), QColor(0x333333), QColor(0x00aa00), QColor(0xaa00aa),
        QColor(0x777777), QColor(0xeeeecc));
    configuration.paragraphStyles = std::make_shared<StaticParagraphStyleCollection>();
    // The braces fill the options by position, so their order matters.
    configuration.listItemOptions = {2, 6, 2, 3};
    configuration.quoteStripeOptions = {4, 8};
    configuration.thematicBreakOptions = {2, 10};
    configuration.codeBlockOptions = {6};
    return configuration;
}

std::shared_ptr<TernStyler> testStyler() { return std::make_shared<TernStyler>(testConfiguration()); }

} // namespace terntest
