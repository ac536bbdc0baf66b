#include "Tern/TernRenderers.h"

#include "Tern/TernErrors.h"

#include <QStringDecoder>

#include <cstdlib>
#include <cstring>

namespace tern {

namespace {

// Takes over a buffer from cmark's default allocator: decoded strictly, freed in every case.
QString takeRenderedText(char* buffer)
{
    if (!buffer)
        throw TernError(TernErrors::astRenderingError);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(buffer, qsizetype(std::strlen(buffer))));
    const bool invalid = decoder.hasError();
    std::free(buffer);
    if (invalid)
        throw TernError(TernErrors::astRenderingError);
    return text;
}

} // namespace

cmark_node* TernASTRenderer::parseMarkdown(const QString& text, TernOptions options)
{
    // Every byte goes to cmark, NUL bytes too: it reads U+0000 as U+FFFD, as CommonMark asks, so
    // nothing after one is lost.
    const QByteArray bytes = text.toUtf8();
    cmark_node* root = cmark_parse_document(bytes.constData(), size_t(bytes.size()), options.rawValue);
    if (!root)
        throw TernError(TernErrors::markdownToASTError);
    return root;
}

QString TernHTMLRenderer::render(cmark_node* tree, TernOptions options)
{
    return takeRenderedText(cmark_render_html(tree, options.rawValue));
}

QString TernXMLRenderer::render(cmark_node* tree, TernOptions options)
{
    return takeRenderedText(cmark_render_xml(tree, options.rawValue));
}

QString TernLaTeXRenderer::render(cmark_node* tree, TernOptions options, int32_t width)
{
    return takeRenderedText(cmark_render_latex(tree, options.rawValue, width));
}

QString TernGroffRenderer::render(cmark_node* tree, TernOptions options, int32_t width)
{
    return takeRenderedText(cmark_render_man(tree, options.rawValue, width));
}

QString TernCommonMarkRenderer::render(cmark_node* tree, TernOptions options, int32_t width)
{
    return takeRenderedText(cmark_render_commonmark(tree, options.rawValue, width));
}

} // namespace tern
