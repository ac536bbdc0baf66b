/*
 * Wraps cmark's accessors so that callers get Qt strings and optionals instead of C pointers, with
 * one rule for missing text.
 */
#include "Tern/CmarkNodeReaders.h"

namespace tern {

namespace {

std::optional<QString> optionalText(const char* text)
{
    // Null and "" both become absent, so a caller cannot tell an empty title from none. Present
    // text is copied, so it does not depend on the node's lifetime.
    if (!text || !*text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace

cmark_node_type nodeType(cmark_node* node) { return cmark_node_get_type(node); }
cmark_node* parent(cmark_node* node) { return cmark_node_parent(node); }
std::optional<QString> literal(cmark_node* node) { return optionalText(cmark_node_get_literal(node)); }
std::optional<QString> fenceInfo(cmark_node* node) { return optionalText(cmark_node_get_fence_info(node)); }
std::optional<QString> title(cmark_node* node) { return optionalText(cmark_node_get_title(node)); }
std::optional<QString> url(cmark_node* node) { return optionalText(cmark_node_get_url(node)); }
int headingLevel(cmark_node* node) { return cmark_node_get_heading_level(node); }
cmark_list_type rawListType(cmark_node* node) { return cmark_node_get_list_type(node); }
int listStart(cmark_node* node) { return cmark_node_get_list_start(node); }

} // namespace tern
