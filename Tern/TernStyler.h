/*
 * Declares a styler whose overrides edit the given attributed string in place. Nodes that need no
 * look of their own have empty overrides, which leave the content as it was styled before. Similar
 * nodes share a private helper: code and HTML blocks, inline code and inline HTML, links and
 * images.
 */
#pragma once
#include "Tern/ListItemParagraphStyler.h"
#include "Tern/Styler.h"
#include "Tern/TernStylerConfiguration.h"

#include <tuple>
#include <utility>
#include <vector>

namespace tern {

// The module's styler: fonts, colours and paragraph styles from the configuration's collections,
// block geometry from its option records.
class TernStyler : public Styler {
public:
    explicit TernStyler(const TernStylerConfiguration& configuration);

    // Exactly the prefix font and colour.
    Attributes listItemPrefixAttributes() const;

    void styleDocument(AttributedString&) override {}
    // nestDepth is 0 for the outermost quote.
    void styleBlockQuote(AttributedString& string, int nestDepth) override;
    void styleList(AttributedString&, int) override {}
    void styleListItemPrefix(AttributedString& string) override;
    // prefixLength counts the characters at the start of the string that form the item's number or
    // bullet; they are measured to lay out its first paragraph.
    void styleItem(AttributedString& string, qsizetype prefixLength) override;
    void styleCodeBlock(AttributedString& string, const std::optional<QString>& fenceInfo) override;
    void styleHtmlBlock(AttributedString& string) override;
    void styleCustomBlock(AttributedString&) override {}
    void styleParagraph(AttributedString& string) override;
    void styleHeading(AttributedString& string, int level) override;
    void styleThematicBreak(AttributedString& string) override;
    void styleText(AttributedString& string) override;
    void styleSoftBreak(AttributedString&) override {}
    void styleLineBreak(AttributedString&) override {}
    void styleCode(AttributedString& string) override;
    void styleHtmlInline(AttributedString& string) override;
    void styleCustomInline(AttributedString&) override {}
    void styleEmphasis(AttributedString& string) override;
    void styleStrong(AttributedString& string) override;
    void styleLink(AttributedString& string, const std::optional<QString>& title,
                   const std::optional<QString>& url) override;
    void styleImage(AttributedString& string, const std::optional<QString>& title,
                    const std::optional<QString>& url) override;

    const ListItemParagraphStyler& itemParagraphStyler() const { return m_itemParagraphStyler; }

private:
    void styleBlockOfCode(AttributedString& string);
    void styleInlineCode(AttributedString& string);
    void styleLinkTarget(AttributedString& string, const std::optional<QString>& url);
    // Falls back to the level 1 set for a level it does not know.
    std::tuple<QFont, QColor, ParagraphStyleRef> headingFontColorStyle(int level) const;
    void styleFirstItemParagraph(AttributedString& string, qsizetype prefixLength, TextRange paragraph);
    // The drawn width, remembered: the same prefix in the same font always measures the same.
    double prefixWidth(const AttributedString& prefix) const;

    // The collections are shared with the configuration and read-only here, so one set can serve
    // several stylers.
    std::shared_ptr<const FontCollection> m_fonts;
    std::shared_ptr<const ColorCollection> m_colors;
    std::shared_ptr<const ParagraphStyleCollection> m_paragraphStyles;
    // The option records are copies taken at construction; changing the configuration afterwards
    // has no effect on this styler.
    QuoteStripeOptions m_quoteStripeOptions;
    ThematicBreakOptions m_thematicBreakOptions;
    CodeBlockOptions m_codeBlockOptions;
    ListItemParagraphStyler m_itemParagraphStyler;
    // Pairs of prefix and width, at most 32. The const prefixWidth changes the list without a
    // lock, so calls to styleItem on one styler must not overlap.
    mutable std::vector<std::pair<AttributedString, double>> m_prefixWidths;
};

} // namespace tern
