#pragma once
#include "Tern/AttributedString.h"
#include "Tern/TernAttributes.h"

#include <QLineF>
#include <QRectF>

#include <vector>

namespace tern {

// One laid-out line: the whole row (F), the part its glyphs use (U), the container's padding (p)
// and the characters it shows.
struct LineFragment {
    QRectF rect;
    QRectF usedRect;
    double padding = 0;
    TextRange characters;
};

// Sorted by location, ranges that touch joined.
std::vector<TextRange> mergeAdjacentRanges(std::vector<TextRange> ranges);

// The panel rectangles behind a code block run: the first line of a block reaches the inset above
// its used rect, the last the inset below; all reach from the inset left of the text to the row's end.
std::vector<QRectF> blockBackgroundRects(const std::vector<LineFragment>& lines, const std::vector<TextRange>& blocks,
                                         double inset, QPointF origin);

// The rule of a thematic break, on the line of its first character, through the middle of the row.
QLineF thematicBreakLine(const LineFragment& line, QPointF origin);

// One stripe per location on every line, the full height of the row.
std::vector<QRectF> quoteStripeRects(const std::vector<LineFragment>& lines, const QuoteStripeAttribute& stripes,
                                     QPointF origin);

} // namespace tern
