#include "Tern/views/TernTextView.h"

#include "Tern/TernAttributedString.h"
#include "Tern/TextDocumentConversion.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextDocument>

namespace tern {

TernTextView::TernTextView(const QRect& frame, std::shared_ptr<Styler> styler,
    std::unique_ptr<TernLayoutManager> layoutManager, QWidget* parent)
    : QTextEdit(parent), m_styler(std::move(styler)), m_layoutManager(std::move(layoutManager))
{
    setGeometry(frame);
    // The view's own document; links get no look beyond what the styler gave them.
    setDocument(new QTextDocument(this));
}

TernTextView::TernTextView(const QRect& frame, std::shared_ptr<Styler> styler, QWidget* parent)
    : TernTextView(frame, std::move(styler), std::make_unique<TernLayoutManager>(), parent)
{
}

TernDebugTextView::TernDebugTextView(const QRect& frame, std::shared_ptr<Styler> styler, QWidget* parent)
    : TernTextView(frame, std::move(styler), std::make_unique<TernDebugLayoutManager>(), parent)
{
}

void TernTextView::setString(const QString& text)
{
    const QString shown = m_string;
    m_string = text;
    setPlainText(text);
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
    QTextDocument* shown = document();
    shown->clear();
    writeToTextDocument(rendered, *shown);
    m_string = rendered.string();
}

void TernTextView::paintEvent(QPaintEvent* event)
{
    const QPointF origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRectF exposed = QRectF(event->rect()).translated(-origin);
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int first = std::max(0, layout->hitTest(exposed.topLeft(), Qt::FuzzyHit));
    int last = layout->hitTest(exposed.bottomRight(), Qt::FuzzyHit);
    if (last < 0)
        last = document()->characterCount() - 1;
    const DocumentLayoutSource source(*document());
    m_layoutManager->drawGlyphs(viewport(), source, {first, std::max(0, last - first) + 1}, origin,
        [&] { QTextEdit::paintEvent(event); });
}

} // namespace tern
