/*
 * Reads a QTextDocument's layout and character formats on demand and caches nothing, so each call
 * reflects the document as it is then. Both queries start at the block holding the first character
 * and walk forward until a block starts past the range. Positions are document positions, in which
 * the separator between two blocks takes one place, and rectangles are in document coordinates,
 * before any scrolling.
 */
#include "Tern/views/TextLayoutSource.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>

namespace tern {

namespace {

// Half-open ranges that only touch do not intersect: for {0, 5} and {5, 3} the test 5 < 5 fails.
bool intersects(TextRange a, TextRange b) { return a.location < b.end() && b.location < a.end(); }

} // namespace

std::vector<LineFragment> DocumentLayoutSource::lineFragments(TextRange characters) const
{
    std::vector<LineFragment> lines;
    QAbstractTextDocumentLayout* layout = m_document.documentLayout();
    const QTextFrameFormat frame = m_document.rootFrame()->frameFormat();
    // The root frame's margin, border and padding push the content in from the left; the same
    // three on the right are taken off the width below.
    const double inset = frame.leftMargin() + frame.border() + frame.padding();
    const double contentLeft = inset;
    const double contentWidth = layout->frameBoundingRect(m_document.rootFrame()).width() - inset -
                                (frame.rightMargin() + frame.border() + frame.padding());
    for (QTextBlock block = m_document.findBlock(int(characters.location)); block.isValid(); block = block.next()) {
        // An empty range ends where it starts, so without the length check a block starting right
        // there would be left before its lines were looked at.
        if (block.position() >= characters.end() && characters.length > 0)
            break;
        // Asking for the rectangle lays the document out this far, so it has to come before the
        // block's lines are counted.
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QPointF origin = blockRect.topLeft();
        const QTextLayout* blockLayout = block.layout();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            // An empty line still shows the position it stands at.
            const TextRange shown{block.position() + line.textStart(), std::max(1, line.textLength())};
            // An empty range is treated as the one character at its location, so it still finds
            // the line it stands on.
            if (!intersects(shown, characters.length > 0 ? characters : TextRange{characters.location, 1}))
                continue;
            // The padding stays 0, because the frame's margin is already part of the row's left
            // edge.
            LineFragment fragment;
            // The block's spacing before and after belongs to its first and last rows, so that
            // stripes run on from paragraph to paragraph.
            const double top = i == 0 ? blockRect.top() - block.blockFormat().topMargin() : origin.y() + line.y();
            const double bottom = i == blockLayout->lineCount() - 1
                                      ? blockRect.bottom() + block.blockFormat().bottomMargin()
                                      : origin.y() + line.y() + line.height();
            fragment.rect = QRectF(contentLeft, top, contentWidth, bottom - top);
            // Qt gives a line's text rectangle relative to its block, so it is moved by the
            // block's corner.
            fragment.usedRect = line.naturalTextRect().translated(origin);
            // The true length is stored here, 0 for an empty line, unlike the minimum of 1 used
            // for the search.
            fragment.characters = {block.position() + line.textStart(), line.textLength()};
            lines.push_back(fragment);
        }
        if (characters.length == 0)
            break;
    }
    return lines;
}

// Formats are uniform within a Qt fragment, so a run is built fragment by fragment. Only this
// property's value is compared, so a change in some other format, such as weight, splits the
// fragments but not the run.
std::vector<std::pair<QVariant, TextRange>> DocumentLayoutSource::propertyRuns(int property, TextRange characters) const
{
    std::vector<std::pair<QVariant, TextRange>> runs;
    for (QTextBlock block = m_document.findBlock(int(characters.location)); block.isValid(); block = block.next()) {
        if (block.position() >= characters.end())
            break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range asked for: a fragment at 4 of length 6 within {6,
            // 10} gives 6 to 10, a run of length 4.
            const qsizetype from = std::max<qsizetype>(fragment.position(), characters.location);
            const qsizetype to = std::min<qsizetype>(fragment.position() + fragment.length(), characters.end());
            if (from >= to || !fragment.charFormat().hasProperty(property))
                continue;
            const QVariant value = fragment.charFormat().property(property);
            // A block separator between two pieces of one run does not split it.
            const bool joins = !runs.empty() && runs.back().first == value &&
                               (runs.back().second.end() == from || runs.back().second.end() + 1 == from);
            // Measuring from the run's start takes in the skipped separator: {0, 3} followed by a
            // piece from 4 to 8 becomes {0, 8}.
            if (joins)
                runs.back().second.length = to - runs.back().second.location;
            else
                runs.emplace_back(value, TextRange{from, to - from});
        }
    }
    return runs;
}

} // namespace tern
