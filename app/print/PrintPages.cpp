/*
 * Turns the laid-out items of a PrintView into printed pages. printView chooses between painting
 * straight to the printer and painting a PDF through a temporary file. paintPages works out the
 * scale and the page breaks, then for each page runs drawItems under a clip and drawFooter in
 * paper coordinates. Positions are in points, and one painter scale turns them into device dots.
 */
#include "app/print/PrintPages.h"

#include "appkit/widgets/TextMeasurer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace {

// Walks all items for each page. An item that spans a break is drawn on both pages, and the
// caller's clip shows each page its own part.
void drawItems(QPainter& painter, const PrintView& view, const QRectF& piece)
{
    for (const PrintView::Item& item : view.items()) {
        if (!item.rect.intersects(piece))
            continue;
        if (!item.image.isNull()) {
            const QSizeF size = item.image.deviceIndependentSize();
            // Centred at its own size, not stretched. A title picture's rect is 2 points taller
            // than the picture, which leaves 1 above and 1 below.
            const QPointF corner(item.rect.x() + (item.rect.width() - size.width()) / 2,
                                 item.rect.y() + (item.rect.height() - size.height()) / 2);
            painter.drawImage(QRectF(corner, size), item.image);
        } else if (!item.text.isEmpty()) {
            painter.setFont(item.font);
            painter.drawText(item.rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.text);
        }
    }
}

void drawFooter(QPainter& painter, const PrintInfo& info, const QString& walletName, int pageNumber)
{
    const QFont font = fontWithSize(QGuiApplication::font(), 8);
    const QFontMetricsF metrics(font);
    const QString number = QString::number(pageNumber);
    // On paper 842 high with a text height of 10, a bottom margin of 72 puts y at 790; a margin of
    // 20 would give 842 and is held at 832.
    const qreal height = metrics.height();
    // Twice the text's height into the bottom margin, kept on the paper when the margin is narrow.
    const qreal y =
        std::min(info.paperSize.height() - info.margins.bottom() + 2 * height, info.paperSize.height() - height);
    const qreal numberWidth = metrics.horizontalAdvance(number);
    painter.setFont(font);
    painter.drawText(QRectF(info.paperSize.width() - info.margins.right() - numberWidth, y, numberWidth + 1, height),
                     Qt::AlignLeft | Qt::AlignTop, number);
    painter.drawText(QRectF(info.margins.left(), y, info.paperSize.width() / 2, height), Qt::AlignLeft | Qt::AlignTop,
                     walletName);
}

// Paints every page onto the printer as it is set up.
bool paintPages(const PrintView& view, QPrinter& printer, const PrintInfo& info)
{
    // Puts the painter's origin at the corner of the paper, so the margins come from the translate
    // below and not from the printer.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const qreal contentWidth = info.paperSize.width() - info.margins.left() - info.margins.right();
    const qreal contentHeight = info.paperSize.height() - info.margins.top() - info.margins.bottom();
    // A view 600 wide on 450 of content gives 0.75. The inner max keeps a frame of zero width from
    // dividing by zero.
    const qreal fit = std::min<qreal>(1, contentWidth / std::max<qreal>(view.frame().width(), 1));
    const qreal toDevice = printer.resolution() / 72.0;
    // The page height is converted to view units: 700 points at a fit of 0.75 hold 933.3 of the
    // view.
    const QList<PrintView::PageRange> pages = view.pageRanges(contentHeight / fit);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // begin() has already opened the first page.
        if (i > 0 && !printer.newPage())
            return false;
        const QRectF piece(0, pages[i].top, view.frame().width(), pages[i].bottom - pages[i].top);
        painter.save();
        painter.scale(toDevice, toDevice);
        // The inner save holds the margins, fit and clip, so that restoring it leaves drawFooter
        // with plain paper points.
        painter.save();
        painter.translate(info.margins.left(), info.margins.top());
        painter.scale(fit, fit);
        painter.translate(0, -piece.top());
        painter.setClipRect(piece);
        drawItems(painter, view, piece);
        painter.restore();
        drawFooter(painter, info, view.walletName(), int(i + 1));
        painter.restore();
    }
    return painter.end();
}

} // namespace

PrintInfo printInfoOf(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    return {layout.fullRectPoints().size(), layout.marginsPoints(), 1};
}

bool printView(const PrintView& view, QPrinter& printer, const PrintInfo& info)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return paintPages(view, printer, info);
    // The PDF holds the cards' secrets: it is written into a file of the user's alone beside the
    // chosen one and renamed over it only when complete, never through a link planted there.
    const QString destination = QFileInfo(printer.outputFileName()).absoluteFilePath();
    QTemporaryFile privateFile(QFileInfo(destination).absolutePath() + QStringLiteral("/.kestrin-print-XXXXXX.pdf"));
    if (!privateFile.open())
        return false;
    printer.setOutputFileName(privateFile.fileName());
    const bool printed = paintPages(view, printer, info);
    // Put back before the result is checked, so the caller's printer keeps the chosen name on
    // failure too.
    printer.setOutputFileName(destination);
    // Both names are in one folder, so the rename does not cross file systems. On failure
    // auto-remove is still on and deletes the temporary file.
    if (!printed || std::rename(QFile::encodeName(privateFile.fileName()).constData(),
                                QFile::encodeName(destination).constData()) != 0)
        return false;
    privateFile.setAutoRemove(false);
    return true;
}
