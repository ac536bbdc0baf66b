#pragma once
#include "Tern/ParagraphStyle.h"
#include "Tern/StylerOptions.h"

#include <QFont>

namespace tern {

// The geometry of list items: every item's text starts at one content indent, prefixes are
// right-aligned in a column wide enough for the reserved number of digits and a period.
class ListItemParagraphStyler {
public:
    ListItemParagraphStyler(const ListItemOptions& options, const QFont& prefixFont);

    const ListItemOptions& options() const { return m_options; }
    double largestPrefixWidth() const { return m_largestPrefixWidth; }
    double contentIndent() const { return m_largestPrefixWidth + m_options.spacingAfterPrefix; }
    // A new style object on every call.
    ParagraphStyleRef continuationParagraphStyle() const;
    ParagraphStyleRef firstParagraphStyle(double prefixWidth) const;

private:
    ListItemOptions m_options;
    double m_largestPrefixWidth;
};

} // namespace tern
