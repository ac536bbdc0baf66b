#pragma once
#include <QString>

#include <cmark.h>

#include <memory>
#include <optional>

namespace tern {

// Frees a whole cmark tree through its root.
struct CmarkTreeDeleter {
    void operator()(cmark_node* root) const { cmark_node_free(root); }
};
using CmarkTree = std::unique_ptr<cmark_node, CmarkTreeDeleter>;

// Readers on a bare cmark node handle, for where no node object is at hand. Texts are absent
// when cmark has none or an empty one.
cmark_node_type nodeType(cmark_node* node);
cmark_node* parent(cmark_node* node);
std::optional<QString> literal(cmark_node* node);
std::optional<QString> fenceInfo(cmark_node* node);
std::optional<QString> title(cmark_node* node);
std::optional<QString> url(cmark_node* node);
int headingLevel(cmark_node* node);
cmark_list_type rawListType(cmark_node* node);
int listStart(cmark_node* node);

} // namespace tern
