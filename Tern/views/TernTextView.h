#pragma once
#include "Tern/Styler.h"
#include "Tern/views/TernLayoutManager.h"

#include <QTextEdit>

#include <memory>

namespace tern {

// A text view that shows its text as styled Markdown: whenever its text is set to something new it
// parses it and shows the styler's attributed string, drawn with its layout manager.
class TernTextView : public QTextEdit {
public:
    TernTextView(const QRect& frame, std::shared_ptr<Styler> styler, std::unique_ptr<TernLayoutManager> layoutManager,
                 QWidget* parent = nullptr);
    TernTextView(const QRect& frame, std::shared_ptr<Styler> styler, QWidget* parent = nullptr);

    const std::shared_ptr<Styler>& styler() const { return m_styler; }
    // Takes effect at the next render.
    void setStyler(std::shared_ptr<Styler> styler) { m_styler = std::move(styler); }

    // The text shown: after a render, the rendered characters (prefixes, tabs, U+2029 included).
    const QString& string() const { return m_string; }
    // Shows the text and renders it when it differs from what was shown; a failed render leaves it plain.
    void setString(const QString& text);
    // Renders the current text; throws TernError and leaves the view as it was when that fails.
    void renderMarkdown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<Styler> m_styler;
    std::unique_ptr<TernLayoutManager> m_layoutManager;
    // The document turns "\n" into block separators and reads U+2028 and U+2029 back as "\n", so the
    // view keeps the characters it shows itself.
    QString m_string;
    bool m_replacing = false;
};

// The same view drawing the outlines of its line fragments.
class TernDebugTextView : public TernTextView {
public:
    TernDebugTextView(const QRect& frame, std::shared_ptr<Styler> styler, QWidget* parent = nullptr);
};

} // namespace tern
