#pragma once
#include <QString>

#include <functional>
#include <optional>

namespace whatsnew {

// Markdown to HTML; throws tern::TernError when the conversion fails.
using MarkdownToHtml = std::function<QString(const QString& markdown)>;

// Tern's HTML with the "unsafe" option: HTML written in the notes reaches the page unchanged.
QString renderNotes(const QString& markdown);

// The What's New page: the notes (or, when they are missing, a line saying so) as HTML in the
// page template, whose style sheet "markdown.css" lies beside the notes.
QString pageHtml(const std::optional<QString>& notes, const MarkdownToHtml& render = renderNotes);

} // namespace whatsnew
