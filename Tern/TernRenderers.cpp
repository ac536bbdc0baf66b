/*
 * Takes Markdown through cmark and back into QString. parseMarkdown yields a tree, a renderBytes
 * wraps the buffer cmark makes from it in an owning pointer, and decodeRenderedBytes turns that
 * into text. The renderBytes functions do not test for a null buffer; the decoding step reports it
 * as astRenderingError.
 */
#include "Tern/TernRenderers.h"

#include "Tern/TernErrors.h"

#include <QStringDecoder>

#include <cstring>

namespace tern {

// Takes the buffer by value, so it is freed on return and on both throws; the text has its own
// copy by then.
QString decodeRenderedBytes(RenderedBytes bytes)
{
    // Must come before strlen, which cannot take a null pointer.
    if (!bytes)
        throw TernError(TernErrors::astRenderingError);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.get(), qsizetype(std::strlen(bytes.get()))));
    if (decoder.hasError())
        throw TernError(TernErrors::astRenderingError);
    return text;
}

cmark_node* TernASTRenderer::parseMarkdown(const QString& text, TernOptions options)
{
    // Every byte goes to cmark, NUL bytes too: it reads U+0000 as U+FFFD, as CommonMark asks, so
    // nothing after one is lost.
    const QByteArray bytes = text.toUtf8();
    // The explicit size is what carries the text past a NUL byte; it counts UTF-8 bytes, not
    // QString units.
    cmark_node* root = cmark_parse_document(bytes.constData(), size_t(bytes.size()), options.rawValue);
    if (!root)
        throw TernError(TernErrors::markdownToASTError);
    return root;
}

RenderedBytes TernHTMLRenderer::renderBytes(cmark_node* tree, TernOptions options)
{
    return RenderedBytes(cmark_render_html(tree, options.rawValue));
}

QString TernHTMLRenderer::render(cmark_node* tree, TernOptions options)
{
    return decodeRenderedBytes(renderBytes(tree, options));
}

RenderedBytes TernXMLRenderer::renderBytes(cmark_node* tree, TernOptions options)
{
    return RenderedBytes(cmark_render_xml(tree, options.rawValue));
}

QString TernXMLRenderer::render(cmark_node* tree, TernOptions options)
{
    return decodeRenderedBytes(renderBytes(tree, options));
}

RenderedBytes TernLaTeXRenderer::renderBytes(cmark_node* tree, TernOptions options, int32_t width)
{
    // The width is the column at which cmark wraps lines; 0 turns wrapping off.
    return RenderedBytes(cmark_render_latex(tree, options.rawValue, width));
}

QString TernLaTeXRenderer::render(cmark_node* tree, TernOptions options, int32_t width)
{
    return decodeRenderedBytes(renderBytes(tree, options, width));
}

RenderedBytes TernGroffRenderer::renderBytes(cmark_node* tree, TernOptions options, int32_t width)
{
    return RenderedBytes(cmark_render_man(tree, options.rawValue, width));
}

QString TernGroffRenderer::render(cmark_node* tree, TernOptions options, int32_t width)
{
    return decodeRenderedBytes(renderBytes(tree, options, width));
}

RenderedBytes TernCommonMarkRenderer::renderBytes(cmark_node* tree, TernOptions options, int32_t width)
{
    return RenderedBytes(cmark_render_commonmark(tree, options.rawValue, width));
}

QString TernCommonMarkRenderer::render(cmark_node* tree, TernOptions options, int32_t width)
{
    return decodeRenderedBytes(renderBytes(tree, options, width));
}

} // namespace tern
