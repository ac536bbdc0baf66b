/*
 * Turns the configured fonts, colours, paragraph styles and spacings into attributes on the
 * strings it is given. Text and code start from a fresh attribute set; emphasis, links, headings,
 * paragraphs, quotes and items then change or extend what they find. This relies on working from
 * the inside out: a quote or an item moves the indents its content already has and fills in only
 * the stripes or paragraph styles still missing. The measured prefix widths are the only state
 * that changes between calls.
 */
#include "Tern/TernStyler.h"

#include "Tern/AttributedStringUtilities.h"
#include "Tern/FontTraits.h"
#include "Tern/TernAttributes.h"

namespace tern {

namespace {

TextRange whole(const AttributedString& string) { return {0, string.length()}; }

// Every paragraph-style run of the range moved right by d.
void shiftParagraphStyles(AttributedString& string, TextRange range, double d)
{
    enumerateTypedAttribute<ParagraphStyleRef>(
        string, AttributeKey::paragraphStyle(), range, [&](const ParagraphStyleRef& style, TextRange r) {
            // A null style has nothing to shift. Text with no paragraph style is left for the
            // caller to fill in.
            if (style)
                string.addAttribute(AttributeKey::paragraphStyle(),
                                    AttributeValue::of(shiftedParagraphStyle(*style, d)), r);
        });
}

// Derives each new font from the run's own, so code inside emphasis stays in the code font. Runs
// that already have the trait are left alone.
void addTraitToFonts(AttributedString& string, FontTrait trait)
{
    enumerateTypedAttribute<QFont>(string, AttributeKey::font(), whole(string), [&](const QFont& font, TextRange r) {
        if (!(fontTraits(font) & trait))
            string.addAttribute(AttributeKey::font(), AttributeValue::of(fontWithTrait(font, trait)), r);
    });
}

} // namespace

// The fonts pointer must not be null: the prefix font is read from it here, the same font that
// listItemPrefixAttributes hands out.
TernStyler::TernStyler(const TernStylerConfiguration& configuration)
    : m_fonts(configuration.fonts), m_colors(configuration.colors), m_paragraphStyles(configuration.paragraphStyles),
      m_quoteStripeOptions(configuration.quoteStripeOptions),
      m_thematicBreakOptions(configuration.thematicBreakOptions), m_codeBlockOptions(configuration.codeBlockOptions),
      m_itemParagraphStyler(configuration.listItemOptions, configuration.fonts->listItemPrefix())
{}

Attributes TernStyler::listItemPrefixAttributes() const
{
    return {{AttributeKey::font(), AttributeValue::of(m_fonts->listItemPrefix())},
            {AttributeKey::foregroundColor(), AttributeValue::of(m_colors->listItemPrefix())}};
}

void TernStyler::styleBlockQuote(AttributedString& string, int nestDepth)
{
    // Depth counts from 0, so the outermost quote gets one stripe. With thickness 2, spacing 8 and
    // nestDepth 1 there are two, at 0 and 10.
    const int depth = nestDepth + 1;
    const double t = m_quoteStripeOptions.thickness;
    const double s = m_quoteStripeOptions.spacingAfter;
    std::vector<double> locations;
    for (int i = 0; i < depth; ++i)
        locations.push_back(i * (t + s));

    // One step only, whatever the depth: a nested quote's text gets its second step when the
    // enclosing quote is styled.
    shiftParagraphStyles(string, whole(string), t + s);
    const QuoteStripeAttribute stripes{m_colors->quoteStripe(), t, s, locations};
    // Text that already has stripes belongs to a deeper quote, whose list is longer; overwriting
    // it would lose the inner stripes.
    for (TextRange range :
         attributeRanges(string, QuoteStripeAttribute::key(), whole(string), AttributePresence::absent))
        string.addAttribute(QuoteStripeAttribute::key(), AttributeValue::of(stripes), range);
    // Covers the whole quote, so links and code inside it take the quote colour too.
    string.addAttribute(AttributeKey::foregroundColor(), AttributeValue::of(m_colors->quote()), whole(string));
}

void TernStyler::styleListItemPrefix(AttributedString& string)
{
    string.setAttributes(listItemPrefixAttributes(), whole(string));
}

void TernStyler::styleItem(AttributedString& string, qsizetype prefixLength)
{
    // Without a paragraph there is nothing to style, and front() below would be undefined.
    const std::vector<TextRange> paragraphs = nonEmptyParagraphRanges(string);
    if (paragraphs.empty())
        return;
    styleFirstItemParagraph(string, prefixLength, paragraphs.front());
    const double c = m_itemParagraphStyler.contentIndent();
    for (size_t i = 1; i < paragraphs.size(); ++i) {
        const TextRange p = paragraphs[i];
        // Shift first, then fill the gaps. In the other order the continuation style would itself
        // be shifted by the content indent.
        shiftParagraphStyles(string, p, c);
        for (TextRange bare : attributeRanges(string, AttributeKey::paragraphStyle(), p, AttributePresence::absent)) {
            string.addAttribute(AttributeKey::paragraphStyle(),
                                AttributeValue::of(m_itemParagraphStyler.continuationParagraphStyle()), bare);
        }
        // Stripe offsets count from the start of the text area, not from the paragraph's indent,
        // so a quote inside the item must have them moved as well: with a content indent of 24,
        // stripes at 0 and 10 go to 24 and 34.
        enumerateTypedAttribute<QuoteStripeAttribute>(
            string, QuoteStripeAttribute::key(), p, [&](const QuoteStripeAttribute& stripes, TextRange r) {
                QuoteStripeAttribute moved = stripes;
                for (double& location : moved.locations)
                    location += c;
                string.addAttribute(QuoteStripeAttribute::key(), AttributeValue::of(moved), r);
            });
    }
}

void TernStyler::styleFirstItemParagraph(AttributedString& string, qsizetype prefixLength, TextRange paragraph)
{
    // Existing styles are shifted before the bare ranges get theirs, for the same reason as in the
    // later paragraphs.
    shiftParagraphStyles(string, paragraph, m_itemParagraphStyler.contentIndent());
    AttributedString prefix;
    // Keeps the range inside the string: a prefixLength of 9 on 5 characters takes all 5, and zero
    // or less leaves the prefix empty.
    if (prefixLength > string.length())
        prefix = string;
    else if (prefixLength > 0)
        prefix = string.attributedSubstring({0, prefixLength});
    // Measured with the attributes the prefix has now, so its font must be set before the item is
    // styled.
    const double w = prefixWidth(prefix);
    for (TextRange bare :
         attributeRanges(string, AttributeKey::paragraphStyle(), paragraph, AttributePresence::absent)) {
        string.addAttribute(AttributeKey::paragraphStyle(),
                            AttributeValue::of(m_itemParagraphStyler.firstParagraphStyle(w)), bare);
    }
}

double TernStyler::prefixWidth(const AttributedString& prefix) const
{
    // Measuring shapes the text; a list's items mostly share a few prefixes in one font.
    constexpr size_t kept = 32;
    // A linear search is enough for so few entries. Equality covers the attributed string, not
    // just its characters, so the same number in another font is measured anew.
    for (const auto& [measured, width] : m_prefixWidths) {
        if (measured == prefix)
            return width;
    }
    // A full list is dropped whole instead of entry by entry: the 33rd different prefix empties it
    // and becomes its first entry.
    if (m_prefixWidths.size() == kept)
        m_prefixWidths.clear();
    const double width = prefix.size().width();
    m_prefixWidths.emplace_back(prefix, width);
    return width;
}

// The fence info is ignored, so a block looks the same whatever language it names.
void TernStyler::styleCodeBlock(AttributedString& string, const std::optional<QString>&) { styleBlockOfCode(string); }

void TernStyler::styleHtmlBlock(AttributedString& string)
{
    // Has to run before the mark is added, because it replaces the whole attribute set and would
    // erase the mark.
    styleBlockOfCode(string);
    string.addAttribute(HtmlBlockAttribute::key(), AttributeValue::of(HtmlBlockAttribute{}), whole(string));
}

void TernStyler::styleBlockOfCode(AttributedString& string)
{
    const double i = m_codeBlockOptions.containerInset;
    // A copy, so that the padding does not leak into the collection's shared style.
    ParagraphStyle inset = *m_paragraphStyles->code();
    inset.paragraphSpacingBefore += i;
    inset.paragraphSpacing += i;
    inset.firstLineHeadIndent += i;
    inset.headIndent += i;
    // Assigned, not added like the others, so the code style's own tail indent is dropped. With an
    // inset of 8, a spacing before of 4 becomes 12 and the tail indent becomes -8.
    inset.tailIndent = -i;
    string.setAttributes({{AttributeKey::font(), AttributeValue::of(m_fonts->code())},
                          {AttributeKey::foregroundColor(), AttributeValue::of(m_colors->code())},
                          {AttributeKey::paragraphStyle(), AttributeValue::of(makeParagraphStyle(std::move(inset)))},
                          {BlockBackgroundColorAttribute::key(),
                           AttributeValue::of(BlockBackgroundColorAttribute{m_colors->codeBlockBackground(), i})}},
                         whole(string));
}

// Sets only the paragraph style; the fonts, colours and links of the inline content stay.
void TernStyler::styleParagraph(AttributedString& string)
{
    string.addAttribute(AttributeKey::paragraphStyle(), AttributeValue::of(m_paragraphStyles->body()), whole(string));
}

std::tuple<QFont, QColor, ParagraphStyleRef> TernStyler::headingFontColorStyle(int level) const
{
    switch (level) {
    case 2: return {m_fonts->heading2(), m_colors->heading2(), m_paragraphStyles->heading2()};
    case 3: return {m_fonts->heading3(), m_colors->heading3(), m_paragraphStyles->heading3()};
    case 4: return {m_fonts->heading4(), m_colors->heading4(), m_paragraphStyles->heading4()};
    case 5: return {m_fonts->heading5(), m_colors->heading5(), m_paragraphStyles->heading5()};
    case 6: return {m_fonts->heading6(), m_colors->heading6(), m_paragraphStyles->heading6()};
    // Takes level 1 and also any level outside 1 to 6.
    default: return {m_fonts->heading1(), m_colors->heading1(), m_paragraphStyles->heading1()};
    }
}

void TernStyler::styleHeading(AttributedString& string, int level)
{
    const auto [font, color, style] = headingFontColorStyle(level);
    // Swaps in the heading font but keeps each run's traits, so emphasised words in a heading
    // still stand out. The colour below is uniform, also over links.
    replaceFontsKeepingTraits(string, font);
    string.addAttributes({{AttributeKey::foregroundColor(), AttributeValue::of(color)},
                          {AttributeKey::paragraphStyle(), AttributeValue::of(style)}},
                         whole(string));
}

void TernStyler::styleThematicBreak(AttributedString& string)
{
    // Starts from a default style, not one of the collection's; the rule itself is left to whoever
    // draws the ThematicBreakAttribute.
    ParagraphStyle style;
    style.firstLineHeadIndent = m_thematicBreakOptions.indentation;
    string.addAttribute(
        ThematicBreakAttribute::key(),
        AttributeValue::of(ThematicBreakAttribute{m_thematicBreakOptions.thickness, m_colors->thematicBreak()}),
        whole(string));
    string.addAttribute(AttributeKey::paragraphStyle(), AttributeValue::of(makeParagraphStyle(std::move(style))),
                        whole(string));
}

void TernStyler::styleText(AttributedString& string)
{
    // Replaces the whole set, giving emphasis, strong and headings a font on every run to work
    // from.
    string.setAttributes({{AttributeKey::font(), AttributeValue::of(m_fonts->body())},
                          {AttributeKey::foregroundColor(), AttributeValue::of(m_colors->body())}},
                         whole(string));
}

void TernStyler::styleCode(AttributedString& string) { styleInlineCode(string); }

void TernStyler::styleHtmlInline(AttributedString& string) { styleInlineCode(string); }

void TernStyler::styleInlineCode(AttributedString& string)
{
    // Unlike a code block, sets no paragraph style or background, as the code sits inside another
    // block's line.
    string.setAttributes({{AttributeKey::font(), AttributeValue::of(m_fonts->code())},
                          {AttributeKey::foregroundColor(), AttributeValue::of(m_colors->code())}},
                         whole(string));
}

void TernStyler::styleEmphasis(AttributedString& string) { addTraitToFonts(string, italicTrait); }

void TernStyler::styleStrong(AttributedString& string) { addTraitToFonts(string, boldTrait); }

void TernStyler::styleLink(AttributedString& string, const std::optional<QString>&, const std::optional<QString>& url)
{
    styleLinkTarget(string, url);
}

void TernStyler::styleImage(AttributedString& string, const std::optional<QString>&, const std::optional<QString>& url)
{
    styleLinkTarget(string, url);
}

void TernStyler::styleLinkTarget(AttributedString& string, const std::optional<QString>& url)
{
    // Without a URL the content keeps its look and gets no link. Otherwise attributes are added,
    // not replaced, so fonts within the link survive.
    if (!url)
        return;
    string.addAttributes({{AttributeKey::link(), AttributeValue::of(*url)},
                          {AttributeKey::foregroundColor(), AttributeValue::of(m_colors->link())}},
                         whole(string));
}

} // namespace tern
