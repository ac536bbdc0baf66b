#pragma once
#include "Tern/TernOptions.h"

#include <QString>

#include <cmark.h>

namespace tern {

// Stateless front ends of cmark's parser and renderers. Each throws a TernError; the tree
// passed to a renderer stays the caller's.
struct TernASTRenderer {
    // A new tree that the caller frees with cmark_node_free. Text after a U+0000 is not parsed.
    static cmark_node* parseMarkdown(const QString& text, TernOptions options);
};

struct TernHTMLRenderer {
    static QString render(cmark_node* tree, TernOptions options);
};

struct TernXMLRenderer {
    static QString render(cmark_node* tree, TernOptions options);
};

struct TernLaTeXRenderer {
    static QString render(cmark_node* tree, TernOptions options, int32_t width);
};

struct TernGroffRenderer {
    static QString render(cmark_node* tree, TernOptions options, int32_t width);
};

struct TernCommonMarkRenderer {
    static QString render(cmark_node* tree, TernOptions options, int32_t width);
};

} // namespace tern
