#pragma once
#include <memory>
#include <vector>

namespace tern {

enum class TextAlignment { left, right, center, justified, natural };

struct TextTab {
    TextAlignment alignment = TextAlignment::left;
    double location = 0;
    // The tab's options; only ever empty here, kept so that shifted tabs copy them.
    std::vector<int> options;
    bool operator==(const TextTab&) const = default;
};

// The geometry of a paragraph, in points (Qt logical pixels). Shared by reference, as the
// styler hands one style to many runs; equality is by value.
struct ParagraphStyle {
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    // Zero or negative: the distance kept clear of the right edge.
    double tailIndent = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double lineSpacing = 0;
    std::vector<TextTab> tabStops;
    bool operator==(const ParagraphStyle&) const = default;
};
using ParagraphStyleRef = std::shared_ptr<const ParagraphStyle>;

inline ParagraphStyleRef makeParagraphStyle(ParagraphStyle style)
{
    return std::make_shared<const ParagraphStyle>(std::move(style));
}

// The style moved right by d: both head indents and every tab stop.
ParagraphStyleRef shiftedParagraphStyle(const ParagraphStyle& style, double d);

} // namespace tern
