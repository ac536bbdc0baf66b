#include "Tern/views/TernTextView.h"

#include "Tern/TernAttributedString.h"
#include "Tern/TextDocumentConversion.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace tern {

TernTextView::TernTextView(const QRect& frame, std::shared_ptr<Styler> styler,
                           std::unique_ptr<TernLayoutManager> layoutManager, QWidget* parent)
    : QTextEdit(parent), m_styler(std::move(styler)), m_layoutManager(std::move(layoutManager))
{
    setGeometry(frame);
    // The view's own document; links get no look beyond what the styler gave them.
    setDocument(new QTextDocument(this));
    // What a person types is the view's text from then on; the raw text keeps U+2028 and ends
    // paragraphs with U+2029.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_replacing)
            m_string = document()->toRawText();
    });
}

TernTextView::TernTextView(const QRect& frame, std::shared_ptr<Styler> styler, QWidget* parent)
    : TernTextView(frame, std::move(styler), std::make_unique<TernLayoutManager>(), parent)
{}

TernDebugTextView::TernDebugTextView(const QRect& frame, std::shared_ptr<Styler> styler, QWidget* parent)
    : TernTextView(frame, std::move(styler), std::make_unique<TernDebugLayoutManager>(), parent)
{}

void TernTextView::setString(const QString& text)
{
    const QString shown = m_string;
    m_string = text;
    {
        const QScopedValueRollback replacing(m_replacing, true);
        setPlainText(text);
    }
    if (m_string.normalized(QString::NormalizationForm_D) == shown.normalized(QString::NormalizationForm_D))
        return;
    try {
        renderMarkdown();
    } catch (const TernError&) {
        // The plain text stays in view.
    }
}

void TernTextView::renderMarkdown()
{
    const AttributedString rendered = renderAttributedString(Tern{m_string}, TernOptions::default_, m_styler);
    const QScopedValueRollback replacing(m_replacing, true);
    QTextDocument* shown = document();
    shown->clear();
    writeToTextDocument(rendered, *shown);
    m_string = rendered.string();
}

namespace {

// The block shown at a height of the document. The layout's own hit test walks every block before
// it, and asking for a block's rectangle lays the document out up to that block, so the search
// gallops from the top and then halves: it lays out little more than what is shown.
QTextBlock blockAtHeight(const QTextDocument& document, double y)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const auto top = [&](int number) { return layout->blockBoundingRect(document.findBlockByNumber(number)).top(); };
    const int count = document.blockCount();
    int low = 0;
    int step = 1;
    while (low + step < count && top(low + step) <= y) {
        low += step;
        step *= 2;
    }
    int high = std::min(low + step, count) - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (top(middle) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return document.findBlockByNumber(low);
}

} // namespace

void TernTextView::paintEvent(QPaintEvent* event)
{
    const QPointF origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // Only the characters of the exposed rows are searched for marks.
    const QRectF exposed = QRectF(event->rect()).translated(-origin);
    const int first = blockAtHeight(*document(), exposed.top()).position();
    const QTextBlock lastBlock = blockAtHeight(*document(), exposed.bottom());
    const int last = lastBlock.position() + lastBlock.length();
    const DocumentLayoutSource source(*document());
    m_layoutManager->drawGlyphs(viewport(), source, {first, last - first}, origin,
                                [&] { QTextEdit::paintEvent(event); });
}

} // namespace tern
