#pragma once
#include "Tern/CmarkNodeReaders.h"
#include "Tern/Nodes.h"
#include "Tern/TernErrors.h"
#include "Tern/TernOptions.h"
#include "Tern/TernRenderers.h"

#include <QString>

#include <concepts>
#include <memory>
#include <optional>

namespace tern {

class AttributedString;
class Styler;

// Any type that holds Markdown text in a readable markdownString.
template <typename T>
concept TernRenderable = requires(const T& value)
{
    {
        value.markdownString
        } -> std::convertible_to<QString>;
};

namespace detail {

// Parses, renders through the given step and frees the tree, also when rendering fails. The tree
// goes before the text is decoded, as in cmark's own one-call conversion: the text then takes the
// tree's memory, where it would otherwise fault in fresh pages.
template <typename RenderBytes>
QString renderParsed(const QString& markdown, TernOptions options, RenderBytes renderBytes)
{
    RenderedBytes bytes = [&] {
        CmarkTree tree(TernASTRenderer::parseMarkdown(markdown, options));
        return renderBytes(tree.get());
    }();
    return decodeRenderedBytes(std::move(bytes));
}

} // namespace detail

// A new cmark tree of the text; the caller frees it with cmark_node_free.
template <TernRenderable T>
cmark_node* makeAST(const T& value, TernOptions options)
{
    return TernASTRenderer::parseMarkdown(value.markdownString, options);
}

// The tree of the text as a Document that owns it.
template <TernRenderable T>
std::shared_ptr<Document> makeDocument(const T& value, TernOptions options)
{
    cmark_node* root = makeAST(value, options);
    if (cmark_node_get_type(root) != CMARK_NODE_DOCUMENT) {
        cmark_node_free(root);
        throw TernError(TernErrors::astRenderingError);
    }
    return Document::owning(root);
}

template <TernRenderable T>
QString renderHTML(const T& value, TernOptions options)
{
    return detail::renderParsed(value.markdownString, options,
                                [&](cmark_node* tree) { return TernHTMLRenderer::renderBytes(tree, options); });
}

template <TernRenderable T>
QString renderXML(const T& value, TernOptions options)
{
    return detail::renderParsed(value.markdownString, options,
                                [&](cmark_node* tree) { return TernXMLRenderer::renderBytes(tree, options); });
}

template <TernRenderable T>
QString renderLaTeX(const T& value, TernOptions options, int32_t width)
{
    return detail::renderParsed(value.markdownString, options,
                                [&](cmark_node* tree) { return TernLaTeXRenderer::renderBytes(tree, options, width); });
}

template <TernRenderable T>
QString renderGroff(const T& value, TernOptions options, int32_t width)
{
    return detail::renderParsed(value.markdownString, options,
                                [&](cmark_node* tree) { return TernGroffRenderer::renderBytes(tree, options, width); });
}

template <TernRenderable T>
QString renderCommonMark(const T& value, TernOptions options, int32_t width)
{
    return detail::renderParsed(value.markdownString, options, [&](cmark_node* tree) {
        return TernCommonMarkRenderer::renderBytes(tree, options, width);
    });
}

// Markdown text and the module's operations on it.
struct Tern {
    QString markdownString;

    cmark_node* makeAST(TernOptions options) const { return tern::makeAST(*this, options); }
    QString renderHTML(TernOptions options) const { return tern::renderHTML(*this, options); }
    QString renderXML(TernOptions options) const { return tern::renderXML(*this, options); }
    QString renderLaTeX(TernOptions options, int32_t width) const { return tern::renderLaTeX(*this, options, width); }
    QString renderGroff(TernOptions options, int32_t width) const { return tern::renderGroff(*this, options, width); }
    QString renderCommonMark(TernOptions options, int32_t width) const
    {
        return tern::renderCommonMark(*this, options, width);
    }
    // In TernAttributedString.h.
    AttributedString renderAttributedString(TernOptions options, const std::optional<QString>& stylesheet) const;
    AttributedString renderAttributedString(TernOptions options, std::shared_ptr<Styler> styler) const;
};

} // namespace tern
