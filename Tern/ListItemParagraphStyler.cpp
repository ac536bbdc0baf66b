/*
 * Measures the prefix font once, on construction, and builds an item's paragraph styles from that
 * column width and the options. First paragraphs are indented by their own prefix; continuation
 * paragraphs start straight at the content indent.
 */
#include "Tern/ListItemParagraphStyler.h"

#include "Tern/AttributedString.h"

#include <algorithm>

namespace tern {

namespace {

double drawnWidth(const QString& text, const QFont& font)
{
    return AttributedString(text, Attributes{{AttributeKey::font(), AttributeValue::of(font)}}).size().width();
}

} // namespace

ListItemParagraphStyler::ListItemParagraphStyler(const ListItemOptions& options, const QFont& prefixFont)
    : m_options(options)
{
    // Digits can differ in width, so the widest stands for each: a widest digit of 8, a period of
    // 4 and 2 reserved digits give 20.
    double widestDigit = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widestDigit = std::max(widestDigit, drawnWidth(QString(QLatin1Char(digit)), prefixFont));
    const double period = drawnWidth(QStringLiteral("."), prefixFont);
    m_largestPrefixWidth = period + double(options.maxPrefixDigits) * widestDigit;
}

ParagraphStyleRef ListItemParagraphStyler::continuationParagraphStyle() const
{
    ParagraphStyle style;
    style.paragraphSpacingBefore = m_options.spacingAbove;
    style.paragraphSpacing = m_options.spacingBelow;
    style.firstLineHeadIndent = contentIndent();
    style.headIndent = contentIndent();
    return makeParagraphStyle(std::move(style));
}

ParagraphStyleRef ListItemParagraphStyler::firstParagraphStyle(double prefixWidth) const
{
    ParagraphStyle style;
    style.paragraphSpacingBefore = m_options.spacingAbove;
    style.paragraphSpacing = m_options.spacingBelow;
    // In a column of 20, a prefix of 12 starts at 8 and ends at 20.
    style.firstLineHeadIndent = m_largestPrefixWidth - prefixWidth;
    // A prefix wider than the column moves the tab stop right by the excess.
    style.tabStops = {
        TextTab{TextAlignment::left, contentIndent() + std::max(0.0, prefixWidth - m_largestPrefixWidth), {}}};
    style.headIndent = contentIndent();
    return makeParagraphStyle(std::move(style));
}

} // namespace tern
