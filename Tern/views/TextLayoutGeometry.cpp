/*
 * Works out where marks go from line fragments alone, without a painter or a document. The
 * functions keep no state: they take fragments in layout coordinates and add origin once to each
 * result, so callers must not shift the fragments beforehand.
 */
#include "Tern/views/TextLayoutGeometry.h"

#include <algorithm>

namespace tern {

std::vector<TextRange> mergeAdjacentRanges(std::vector<TextRange> ranges)
{
    // Sorting first means a range can only touch the one merged last. {5, 3} and {0, 5} become {0,
    // 8}, while {0, 4} and {5, 3} stay apart because 4 is not 5.
    std::sort(ranges.begin(), ranges.end(), [](TextRange a, TextRange b) { return a.location < b.location; });
    std::vector<TextRange> merged;
    for (TextRange range : ranges) {
        if (!merged.empty() && merged.back().end() == range.location)
            merged.back().length += range.length;
        else
            merged.push_back(range);
    }
    return merged;
}

std::vector<QRectF> blockBackgroundRects(const std::vector<LineFragment>& lines, const std::vector<TextRange>& blocks,
                                         double inset, QPointF origin)
{
    std::vector<QRectF> rects;
    for (const LineFragment& line : lines) {
        const qsizetype s = line.characters.location;
        const qsizetype e = line.characters.end();
        const bool begins = std::any_of(blocks.begin(), blocks.end(),
                                        [&](TextRange block) { return block.location >= s && block.location < e; });
        const bool ends = std::any_of(blocks.begin(), blocks.end(),
                                      [&](TextRange block) { return block.end() > s && block.end() <= e; });
        const double left = line.usedRect.left() + line.padding - inset;
        const double right = line.rect.right();
        // A line inside a block starts at its row's top instead of its glyphs' top.
        const double top = begins ? line.usedRect.top() - inset : line.rect.top();
        const double bottom = ends ? line.usedRect.bottom() + inset : line.usedRect.bottom();
        rects.emplace_back(left + origin.x(), top + origin.y(), right - left, bottom - top);
    }
    return rects;
}

QLineF thematicBreakLine(const LineFragment& line, QPointF origin)
{
    const double left = line.usedRect.left() + line.padding;
    const QRectF box(left + origin.x(), line.rect.top() + origin.y(), line.rect.width() - left, line.rect.height());
    return QLineF(box.left(), box.center().y(), box.right(), box.center().y());
}

std::vector<QRectF> quoteStripeRects(const std::vector<LineFragment>& lines, const QuoteStripeAttribute& stripes,
                                     QPointF origin)
{
    std::vector<QRectF> rects;
    for (const LineFragment& line : lines) {
        for (double location : stripes.locations) {
            // Locations count from the row's left edge plus padding, and the thickness grows to
            // the right: location 12 in a row starting at 4 without padding puts the stripe's left
            // edge at 16.
            rects.emplace_back(location + line.padding + line.rect.left() + origin.x(), line.rect.top() + origin.y(),
                               stripes.thickness, line.rect.height());
        }
    }
    return rects;
}

} // namespace tern
