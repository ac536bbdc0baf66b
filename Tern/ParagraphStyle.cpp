/*
 * Shifts a copy, because styles are shared and the given one must stay as it is; tailIndent and
 * the spacings are not moved.
 */
#include "Tern/ParagraphStyle.h"

namespace tern {

ParagraphStyleRef shiftedParagraphStyle(const ParagraphStyle& style, double d)
{
    ParagraphStyle shifted = style;
    shifted.firstLineHeadIndent += d;
    shifted.headIndent += d;
    for (TextTab& tab : shifted.tabStops)
        tab.location += d;
    return makeParagraphStyle(std::move(shifted));
}

} // namespace tern
