/*
 * Defines the interface through which the look of a rendered document is chosen. There is a method
 * for each node type and one more for list item prefixes, and each changes the string it is given
 * in place. Facts that the text alone does not show, such as a heading's level or a link's url,
 * come as extra arguments. All the methods are pure, so a concrete styler must implement every
 * one, with an empty body where nothing is to be styled.
 */
#pragma once
#include "Tern/AttributedString.h"

#include <QString>

#include <optional>

namespace tern {

// Sets the attributes of one node's text, already built from its children; never changes the
// characters.
class Styler {
public:
    // Virtual so that a styler can be deleted through a Styler pointer.
    virtual ~Styler() = default;

    virtual void styleDocument(AttributedString& string) = 0;
    virtual void styleBlockQuote(AttributedString& string, int nestDepth) = 0;
    virtual void styleList(AttributedString& string, int nestDepth) = 0;
    virtual void styleListItemPrefix(AttributedString& string) = 0;
    // The length tells the item's prefix apart from the content that follows it.
    virtual void styleItem(AttributedString& string, qsizetype prefixLength) = 0;
    virtual void styleCodeBlock(AttributedString& string, const std::optional<QString>& fenceInfo) = 0;
    virtual void styleHtmlBlock(AttributedString& string) = 0;
    virtual void styleCustomBlock(AttributedString& string) = 0;
    virtual void styleParagraph(AttributedString& string) = 0;
    virtual void styleHeading(AttributedString& string, int level) = 0;
    virtual void styleThematicBreak(AttributedString& string) = 0;
    virtual void styleText(AttributedString& string) = 0;
    virtual void styleSoftBreak(AttributedString& string) = 0;
    virtual void styleLineBreak(AttributedString& string) = 0;
    virtual void styleCode(AttributedString& string) = 0;
    virtual void styleHtmlInline(AttributedString& string) = 0;
    virtual void styleCustomInline(AttributedString& string) = 0;
    virtual void styleEmphasis(AttributedString& string) = 0;
    virtual void styleStrong(AttributedString& string) = 0;
    // Title and url are separate optionals: either may be missing without the other.
    virtual void styleLink(AttributedString& string, const std::optional<QString>& title,
                           const std::optional<QString>& url) = 0;
    virtual void styleImage(AttributedString& string, const std::optional<QString>& title,
                            const std::optional<QString>& url) = 0;
};

} // namespace tern
