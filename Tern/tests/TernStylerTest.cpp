/*
 * Checks what the styling calls do to the attributes of a string, and the paragraph geometry used
 * for list items. Strings mostly start as body text and are then styled from the inside out: inner
 * content first, then the quote, heading or item around it, which must adapt what it finds.
 * Results are read back by character index. Expected list indents are derived from the styler's
 * own contentIndent and from measured widths, so they hold whatever the font's metrics are.
 */
#include "TestStylers.h"

#include "Tern/AttributedStringUtilities.h"
#include "Tern/FontTraits.h"
#include "Tern/TernAttributes.h"

#include <gtest/gtest.h>

using namespace tern;
using namespace terntest;

namespace {

AttributedString bodyText(const QString& text)
{
    AttributedString string(text);
    testStyler()->styleText(string);
    return string;
}

// Gives null where the character has no paragraph style, which some tests check for. The pointer
// is borrowed from the string's attributes, so take it after the last styling step.
const ParagraphStyle* styleAt(const AttributedString& string, qsizetype index)
{
    const ParagraphStyleRef* style = string.attributesAt(index).as<ParagraphStyleRef>(AttributeKey::paragraphStyle());
    return style ? style->get() : nullptr;
}

// The character must have a font, as the result is dereferenced directly. The reference is
// borrowed from the string's attributes.
const QFont& fontAt(const AttributedString& string, qsizetype index)
{
    return *string.attributesAt(index).as<QFont>(AttributeKey::font());
}

} // namespace

TEST(TernStyler, HeadingLevelsOutsideTwoToSixStyleLikeLevelOne)
{
    auto styler = testStyler();
    AttributedString one = bodyText(QStringLiteral("H"));
    styler->styleHeading(one, 1);
    // Zero, a negative level and one past six all fall back to level one instead of being
    // rejected.
    for (int level : {0, 7, -3}) {
        AttributedString other = bodyText(QStringLiteral("H"));
        styler->styleHeading(other, level);
        EXPECT_EQ(other, one) << level;
    }
    EXPECT_EQ(fontAt(one, 0).pixelSize(), 30);
    EXPECT_EQ(*one.attributesAt(0).as<QColor>(AttributeKey::foregroundColor()), QColor(0x110000));
}

TEST(TernStyler, AHeadingKeepsMonospaceAndItalicRunsAtItsSize)
{
    auto styler = testStyler();
    AttributedString heading = bodyText(QStringLiteral("a "));
    AttributedString code(QStringLiteral("c"));
    styler->styleCode(code);
    AttributedString emphasis = bodyText(QStringLiteral(" e"));
    styler->styleEmphasis(emphasis);
    heading.append(code);
    heading.append(emphasis);
    // Styled last, over three joined runs: the heading has to set its size and weight while
    // keeping the traits already on each run, not lay one font over all of them.
    styler->styleHeading(heading, 2);

    // The text is "a c e": index 0 is body text, 2 is the code and 3 begins the emphasis.
    EXPECT_EQ(fontTraits(fontAt(heading, 0)) & (monospaceTrait | italicTrait), 0u);
    EXPECT_TRUE(fontTraits(fontAt(heading, 2)) & monospaceTrait);
    EXPECT_TRUE(fontTraits(fontAt(heading, 3)) & italicTrait);
    for (qsizetype i : {0, 2, 3})
        EXPECT_EQ(fontAt(heading, i).pixelSize(), 24) << i;
    // The heading font is bold; every run keeps it.
    EXPECT_TRUE(fontTraits(fontAt(heading, 2)) & boldTrait);
}

TEST(TernStyler, QuotesCarryStripesAndShiftTheirParagraphs)
{
    auto styler = testStyler();
    AttributedString inner = bodyText(QStringLiteral("in"));
    styler->styleParagraph(inner);
    // The inner quote is styled on its own first. Once appended to the outer text it passes
    // through the outer quote's call too, so it collects the effects of both.
    styler->styleBlockQuote(inner, 1);
    AttributedString outer = bodyText(QStringLiteral("out\u2029"));
    styler->styleParagraph(outer);
    outer.append(inner);
    styler->styleBlockQuote(outer, 0);

    const double step = 4 + 8;
    const auto* outerStripes = outer.attributesAt(0).as<QuoteStripeAttribute>(QuoteStripeAttribute::key());
    // The outer text takes up four characters, separator included, so index 5 is the second letter
    // of the inner quote.
    const auto* innerStripes = outer.attributesAt(5).as<QuoteStripeAttribute>(QuoteStripeAttribute::key());
    ASSERT_TRUE(outerStripes && innerStripes);
    EXPECT_EQ(outerStripes->locations, std::vector<double>{0});
    // The outer call moves the existing stripe from 0 to 12 and adds its own at 0, in ascending
    // order.
    EXPECT_EQ(innerStripes->locations, (std::vector<double>{0, step}));
    EXPECT_EQ(outerStripes->color, QColor(0x00aa00));
    EXPECT_EQ(styleAt(outer, 0)->headIndent, step);
    // Two steps of 12 give 24, one from each call; the first line moves by the same amount.
    EXPECT_EQ(styleAt(outer, 5)->headIndent, 2 * step);
    EXPECT_EQ(styleAt(outer, 5)->firstLineHeadIndent, 2 * step);
    EXPECT_EQ(*outer.attributesAt(5).as<QColor>(AttributeKey::foregroundColor()), QColor(0x333333));
}

TEST(TernStyler, LinksWithAndWithoutUrl)
{
    auto styler = testStyler();
    const AttributedString plain = bodyText(QStringLiteral("l"));
    AttributedString noUrl = plain;
    styler->styleLink(noUrl, QStringLiteral("t"), std::nullopt);
    // Without a URL nothing changes, even though a title was given.
    EXPECT_EQ(noUrl, plain);

    AttributedString linked = plain;
    // An image with a URL is styled as a link, in the link color.
    styler->styleImage(linked, std::nullopt, QStringLiteral("http://x"));
    EXPECT_EQ(*linked.attributesAt(0).as<QString>(AttributeKey::link()), QStringLiteral("http://x"));
    EXPECT_EQ(*linked.attributesAt(0).as<QColor>(AttributeKey::foregroundColor()), QColor(0x0000ff));
    // The font from the body text survives, because link styling adds attributes rather than
    // starting over.
    EXPECT_TRUE(linked.attributesAt(0).as<QFont>(AttributeKey::font()));
}

TEST(TernStyler, TextAndCodeReplaceAllAttributes)
{
    auto styler = testStyler();
    AttributedString text = bodyText(QStringLiteral("p"));
    styler->styleParagraph(text);
    ASSERT_TRUE(styleAt(text, 0));
    styler->styleText(text);
    // The second styleText starts over instead of adding, so the paragraph style set in between is
    // gone.
    EXPECT_FALSE(styleAt(text, 0));
    EXPECT_EQ(text.attributesAt(0).size(), 2u);

    AttributedString prefix(QStringLiteral("1.\t"));
    styler->styleListItemPrefix(prefix);
    EXPECT_EQ(prefix.attributesAt(0), styler->listItemPrefixAttributes());
    EXPECT_EQ(prefix.attributesAt(0).size(), 2u);
}

TEST(TernStyler, ACodeBlockHasFourAttributesAndAnInsetStyle)
{
    auto styler = testStyler();
    AttributedString code = bodyText(QStringLiteral("x\u2028y"));
    styler->styleCodeBlock(code, QStringLiteral("sh"));
    // The line separator keeps both lines in one paragraph, and one run covers them.
    ASSERT_EQ(code.runs().size(), 1u);
    EXPECT_EQ(code.attributesAt(0).size(), 4u);
    const ParagraphStyle* style = styleAt(code, 0);
    // A negative tail indent is measured inward from the trailing edge, so it leaves the same 6
    // free there as the head indent does in front.
    EXPECT_EQ(style->tailIndent, -6);
    // The inset of 6 is added to the spacing of 8 above and below, giving 14, so that it surrounds
    // the text on all four sides.
    EXPECT_EQ(style->paragraphSpacingBefore, 8 + 6);
    EXPECT_EQ(style->paragraphSpacing, 8 + 6);
    EXPECT_EQ(style->firstLineHeadIndent, 6);
    EXPECT_EQ(style->headIndent, 6);
    const auto* background =
        code.attributesAt(0).as<BlockBackgroundColorAttribute>(BlockBackgroundColorAttribute::key());
    ASSERT_TRUE(background);
    EXPECT_EQ(*background, (BlockBackgroundColorAttribute{QColor(0xeeeecc), 6}));
}

TEST(TernStyler, ThematicBreak)
{
    auto styler = testStyler();
    AttributedString rule(QStringLiteral("\u200B\n"));
    styler->styleThematicBreak(rule);
    EXPECT_EQ(*rule.attributesAt(0).as<ThematicBreakAttribute>(ThematicBreakAttribute::key()),
              (ThematicBreakAttribute{2, QColor(0xaa00aa)}));
    // Index 1 is the newline: the style has to cover the whole paragraph, including the character
    // that ends it.
    EXPECT_EQ(styleAt(rule, 1)->firstLineHeadIndent, 10);
}

TEST(TernStyler, ItemParagraphs)
{
    auto styler = testStyler();
    const ListItemParagraphStyler& items = styler->itemParagraphStyler();
    const double c = items.contentIndent();

    AttributedString prefix(QStringLiteral("1.\t"));
    styler->styleListItemPrefix(prefix);
    AttributedString one = prefix;
    one.append(bodyText(QStringLiteral("a")));
    styler->styleItem(one, 2);
    // Measures "1." without its tab, matching the prefix length 2 passed to styleItem. A tab's
    // width depends on the tab stops, which are what this width helps to place.
    const double w = prefix.attributedSubstring({0, 2}).size().width();
    EXPECT_EQ(*styleAt(one, 0), *items.firstParagraphStyle(w));

    // Two paragraphs and a one-character paragraph (a bare separator) between them.
    AttributedString two = prefix;
    // The whole string is "1.", a tab, "a", two separators and "bc". Index 4 ends the first
    // paragraph, 5 is the bare separator and 6 starts the last paragraph.
    two.append(bodyText(QStringLiteral("a\u2029\u2029bc")));
    styler->styleItem(two, 2);
    EXPECT_EQ(*styleAt(two, 0), *items.firstParagraphStyle(w));
    // The bare separator is left without a paragraph style, yet the paragraph after it still
    // counts as a continuation.
    EXPECT_FALSE(styleAt(two, 5));
    EXPECT_EQ(*styleAt(two, 6), *items.continuationParagraphStyle());
    EXPECT_EQ(styleAt(two, 6)->headIndent, c);

    // A prefix length past the end measures the whole string.
    AttributedString shortItem = bodyText(QStringLiteral("ab"));
    styler->styleItem(shortItem, 9);
    EXPECT_EQ(*styleAt(shortItem, 0), *items.firstParagraphStyle(shortItem.size().width()));
}

TEST(TernStyler, NestedListsShiftOncePerEnclosingItem)
{
    auto styler = testStyler();
    const double c = styler->itemParagraphStyler().contentIndent();
    // Wraps a body in an item the way a bullet list does. The body is taken by value, so the
    // caller's string stays as it was, and the prefix length 1 leaves out the tab.
    auto item = [&](AttributedString body) {
        AttributedString prefix(QStringLiteral("\u2022\t"));
        styler->styleListItemPrefix(prefix);
        body.insert(0, prefix);
        styler->styleItem(body, 1);
        return body;
    };
    // innermost item, nested in the second paragraph of a middle item, nested in an outer item
    const AttributedString innermost = item(bodyText(QStringLiteral("z")));
    // The style before any nesting, from which the later shifts are measured.
    const ParagraphStyle base = *styleAt(innermost, 0);
    AttributedString middle = bodyText(QStringLiteral("y\u2029"));
    middle.append(innermost);
    middle = item(middle);
    AttributedString outer = bodyText(QStringLiteral("x\u2029"));
    outer.append(middle);
    outer = item(outer);

    // The last character is the innermost "z" in both strings, so the same paragraph is followed
    // through one and then two enclosing items.
    const ParagraphStyle* once = styleAt(middle, middle.length() - 1);
    const ParagraphStyle* twice = styleAt(outer, outer.length() - 1);
    EXPECT_EQ(once->headIndent, base.headIndent + c);
    // The tab stop has to move with the indents, or the text behind the bullet would no longer
    // line up with the lines below it.
    EXPECT_EQ(once->tabStops.front().location, base.tabStops.front().location + c);
    // The shifts add up: an indent of h becomes h + c in the middle item and h + 2c in the outer
    // one.
    EXPECT_EQ(twice->headIndent, base.headIndent + 2 * c);
    EXPECT_EQ(twice->firstLineHeadIndent, base.firstLineHeadIndent + 2 * c);
    EXPECT_EQ(twice->tabStops.front().location, base.tabStops.front().location + 2 * c);
}

TEST(TernStyler, StripesInLaterItemParagraphsMoveByTheContentIndent)
{
    auto styler = testStyler();
    const double c = styler->itemParagraphStyler().contentIndent();
    AttributedString quote = bodyText(QStringLiteral("qq"));
    styler->styleBlockQuote(quote, 0);
    AttributedString body = bodyText(QStringLiteral("a\u2029"));
    body.append(quote);
    AttributedString prefix(QStringLiteral("\u2022\t"));
    body.insert(0, prefix);
    styler->styleItem(body, 1);
    // The last character lies in the quote, the item's second paragraph. Its stripe began at 0 and
    // must follow the text, or it would stay at the edge while the paragraph moved in.
    const auto* stripes = body.attributesAt(body.length() - 1).as<QuoteStripeAttribute>(QuoteStripeAttribute::key());
    ASSERT_TRUE(stripes);
    EXPECT_EQ(stripes->locations, std::vector<double>{c});
}

TEST(ListItemParagraphStyler, PrefixColumnAndTabStop)
{
    const QFont font = pixelFont(QStringLiteral("DejaVu Sans"), 13);
    const AttributedString period(QStringLiteral("."), Attributes{{AttributeKey::font(), AttributeValue::of(font)}});
    // The four numbers act as the digits the prefix column has room for, the gap behind it, and
    // the spacing before and after. With 0 digits the column is just as wide as the period, and
    // content starts 5 further on.
    const ListItemParagraphStyler none({0, 5, 1, 2}, font);
    EXPECT_DOUBLE_EQ(none.largestPrefixWidth(), period.size().width());
    EXPECT_DOUBLE_EQ(none.contentIndent(), period.size().width() + 5);

    const ListItemParagraphStyler two({2, 5, 1, 2}, font);
    const double one =
        AttributedString(QStringLiteral("1."), Attributes{{AttributeKey::font(), AttributeValue::of(font)}})
            .size()
            .width();
    const ParagraphStyleRef first = two.firstParagraphStyle(one);
    // "1." is narrower than a column for two digits, so the first line starts further in and the
    // periods of short and long numbers line up.
    EXPECT_GT(first->firstLineHeadIndent, 0);
    EXPECT_EQ(first->tabStops, (std::vector<TextTab>{{TextAlignment::left, two.contentIndent(), {}}}));
    EXPECT_EQ(first->headIndent, two.contentIndent());
    EXPECT_EQ(first->paragraphSpacingBefore, 1);
    EXPECT_EQ(first->paragraphSpacing, 2);

    const double x = 7.5;
    const ParagraphStyleRef wide = two.firstParagraphStyle(two.largestPrefixWidth() + x);
    // A prefix wider than the column by 7.5 starts 7.5 before the edge. The tab stop moves out by
    // the same 7.5: a column of 20 with a gap of 5 has its content at 25 and this tab at 32.5.
    EXPECT_DOUBLE_EQ(wide->firstLineHeadIndent, -x);
    EXPECT_DOUBLE_EQ(wide->tabStops.front().location, two.contentIndent() + x);

    const ParagraphStyleRef a = two.continuationParagraphStyle();
    const ParagraphStyleRef b = two.continuationParagraphStyle();
    // Two calls give separate objects with equal contents, so a change to one cannot reach the
    // other.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->firstLineHeadIndent, two.contentIndent());
}

TEST(StaticParagraphStyleCollection, Defaults)
{
    const StaticParagraphStyleCollection styles;
    // This compares the references, not the contents: by default these two headings share one
    // style object.
    EXPECT_EQ(styles.heading1(), styles.heading6());
    EXPECT_EQ(*styles.heading3(), (ParagraphStyle{0, 0, 0, 8, 0, 0, {}}));
    EXPECT_EQ(styles.body()->paragraphSpacingBefore, 8);
    EXPECT_EQ(styles.body()->paragraphSpacing, 8);
    EXPECT_EQ(styles.body()->lineSpacing, 8);
    EXPECT_EQ(styles.code()->paragraphSpacingBefore, 8);
    EXPECT_EQ(styles.code()->paragraphSpacing, 8);
    EXPECT_EQ(styles.code()->lineSpacing, 0);
}
