#pragma once
#include "Tern/AttributedString.h"
#include "Tern/AttributedStringVisitor.h"
#include "Tern/Styler.h"
#include "Tern/Tern.h"

#include <memory>
#include <optional>

namespace tern {

// The style sheet put in front of the HTML when none is given.
const QString& defaultStylesheet();
// "<style>" + the style sheet (or the default) + "</style>" + the HTML, nothing around it.
QString stylesheetPage(const QString& html, const std::optional<QString>& stylesheet);

// HTML read through Qt's rich-text import; htmlDataConversionError when the text is not
// encodable as UTF-8 (a lone surrogate).
AttributedString attributedStringFromHTML(const QString& html);

// The Markdown through the HTML renderer and the HTML import, with a style sheet.
template <TernRenderable T>
AttributedString renderAttributedString(const T& value, TernOptions options, const std::optional<QString>& stylesheet)
{
    return attributedStringFromHTML(stylesheetPage(renderHTML(value, options), stylesheet));
}

// The Markdown through the node tree, the attributed-string visitor and the styler.
template <TernRenderable T>
AttributedString renderAttributedString(const T& value, TernOptions options, std::shared_ptr<Styler> styler)
{
    const std::shared_ptr<Document> document = makeDocument(value, options);
    AttributedStringVisitor visitor(std::move(styler), options);
    return document->accept(visitor);
}

} // namespace tern
