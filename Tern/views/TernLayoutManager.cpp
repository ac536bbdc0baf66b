/*
 * Turns attribute runs into paint. For each run of a property, the source gives the line
 * fragments, the geometry functions turn those into rectangles or a line, and a painter fills or
 * strokes them. The passes around the text each open and close their own painter, because Qt
 * allows one active painter per device and drawText may need to open one itself. The order of the
 * calls is therefore also the stacking order: what is painted later covers what came before.
 */
#include "Tern/views/TernLayoutManager.h"

#include "Tern/TextDocumentConversion.h"

#include <QPainter>

namespace tern {

namespace {

// Runs the pass with one painter, saved and restored once; skipped without a device.
void pass(QPaintDevice* device, const std::function<void(QPainter&)>& draw)
{
    if (!device)
        return;
    QPainter painter(device);
    painter.save();
    draw(painter);
    painter.restore();
}

// Calls body for the runs whose stored value is exactly a T. A value of another type under the
// same property is passed over rather than converted, so body can't receive a default-made T.
template <typename T>
void forEachRun(const TextLayoutSource& source, int property, TextRange characters,
                const std::function<void(const T&, TextRange)>& body)
{
    for (const auto& [value, range] : source.propertyRuns(property, characters)) {
        if (value.metaType() == QMetaType::fromType<T>())
            body(value.template value<T>(), range);
    }
}

} // namespace

void TernLayoutManager::drawGlyphs(QPaintDevice* device, const TextLayoutSource& source, TextRange characters,
                                   QPointF origin, const std::function<void()>& drawText)
{
    pass(device, [&](QPainter& painter) {
        forEachRun<BlockBackgroundColorAttribute>(
            source, blockBackgroundColorProperty, characters,
            [&](const BlockBackgroundColorAttribute& background, TextRange run) {
                // The stretches that carry the property inside this run, joined where they touch,
                // tell blockBackgroundRects which lines open or close a block and so get the extra
                // inset.
                std::vector<TextRange> present;
                for (const auto& [value, range] : source.propertyRuns(blockBackgroundColorProperty, run))
                    present.push_back(range);
                const auto rects = blockBackgroundRects(source.lineFragments(run), mergeAdjacentRanges(present),
                                                        background.inset, origin);
                for (const QRectF& rect : rects)
                    painter.fillRect(rect, background.color);
            });
    });
    drawText();
    pass(device, [&](QPainter& painter) {
        forEachRun<ThematicBreakAttribute>(
            source, thematicBreakProperty, characters, [&](const ThematicBreakAttribute& rule, TextRange run) {
                // One character is enough, as a rule sits on a single line however long its run
                // is. The list can be empty when that character has no laid-out line, and front()
                // needs at least one.
                const std::vector<LineFragment> lines = source.lineFragments({run.location, 1});
                if (lines.empty())
                    return;
                painter.setPen(QPen(rule.color, rule.thickness));
                painter.drawLine(thematicBreakLine(lines.front(), origin));
            });
    });
    pass(device, [&](QPainter& painter) {
        forEachRun<QuoteStripeAttribute>(
            source, quoteStripeProperty, characters, [&](const QuoteStripeAttribute& stripes, TextRange run) {
                for (const QRectF& rect : quoteStripeRects(source.lineFragments(run), stripes, origin))
                    painter.fillRect(rect, stripes.color);
            });
    });
}

void TernDebugLayoutManager::drawGlyphs(QPaintDevice* device, const TextLayoutSource& source, TextRange characters,
                                        QPointF origin, const std::function<void()>& drawText)
{
    // The text comes first so that the outlines lie on top of it, and so that it is drawn even
    // without a device.
    drawText();
    if (!device)
        return;
    QPainter painter(device);
    for (const LineFragment& line : source.lineFragments(characters)) {
        // Blue goes before red, so where the two outlines share an edge the red one shows.
        for (const auto& [rect, color] :
             {std::pair(line.usedRect, QColor(Qt::blue)), std::pair(line.rect, QColor(Qt::red))}) {
            painter.save();
            painter.setPen(color);
            painter.drawRect(rect.translated(origin));
            painter.restore();
        }
    }
}

} // namespace tern
