#pragma once
#include "Tern/TernOptions.h"

#include <QString>

#include <cmark.h>

#include <cstdlib>
#include <memory>

namespace tern {

// A rendering as cmark returns it, NUL-terminated UTF-8 from its default allocator.
struct RenderedBytesDeleter {
    void operator()(char* bytes) const { std::free(bytes); }
};
using RenderedBytes = std::unique_ptr<char, RenderedBytesDeleter>;

// The bytes decoded strictly as UTF-8, and freed; astRenderingError when there are none or they are
// not UTF-8.
QString decodeRenderedBytes(RenderedBytes bytes);

// Stateless front ends of cmark's parser and renderers. Each throws a TernError; the tree
// passed to a renderer stays the caller's. renderBytes is render before decoding, so that a
// caller can free the tree first.
struct TernASTRenderer {
    // A new tree that the caller frees with cmark_node_free. The whole text is parsed: a U+0000
    // reads as U+FFFD.
    static cmark_node* parseMarkdown(const QString& text, TernOptions options);
};

struct TernHTMLRenderer {
    static QString render(cmark_node* tree, TernOptions options);
    static RenderedBytes renderBytes(cmark_node* tree, TernOptions options);
};

struct TernXMLRenderer {
    static QString render(cmark_node* tree, TernOptions options);
    static RenderedBytes renderBytes(cmark_node* tree, TernOptions options);
};

struct TernLaTeXRenderer {
    static QString render(cmark_node* tree, TernOptions options, int32_t width);
    static RenderedBytes renderBytes(cmark_node* tree, TernOptions options, int32_t width);
};

struct TernGroffRenderer {
    static QString render(cmark_node* tree, TernOptions options, int32_t width);
    static RenderedBytes renderBytes(cmark_node* tree, TernOptions options, int32_t width);
};

struct TernCommonMarkRenderer {
    static QString render(cmark_node* tree, TernOptions options, int32_t width);
    static RenderedBytes renderBytes(cmark_node* tree, TernOptions options, int32_t width);
};

} // namespace tern
