/*
 * Checks the node objects laid over a cmark tree: their descriptions, nesting depths, list fields,
 * child access and the null handle. Trees usually come from a short markdown string through parse,
 * and find then picks a node by kind in pre-order. Nodes that need particular contents are built
 * with the cmark API and handed to an owning document instead. Several tests go behind the objects
 * to the cmark node, to show which values are remembered and which belong to the tree.
 */
#include "Tern/Tern.h"

#include <gtest/gtest.h>

using namespace tern;

namespace {

std::shared_ptr<Document> parse(const char* markdown)
{
    return makeDocument(Tern{QString::fromUtf8(markdown)}, TernOptions::default_);
}

// The first node of the given kind in pre-order.
NodePtr find(const NodePtr& node, cmark_node_type kind, int skip = 0)
{
    // Serves as a stack with its top at the front. Children go in ahead of the siblings still
    // waiting, which gives pre-order rather than level order.
    std::vector<NodePtr> pending{node};
    while (!pending.empty()) {
        NodePtr current = pending.front();
        pending.erase(pending.begin());
        // The skip count drops only at a node of the right kind, because the second operand is not
        // evaluated otherwise. With skip 1 the first match is passed over and the second returned;
        // with too few matches the loop runs out and the result is null.
        if (current->nodeKind() == kind && skip-- == 0)
            return current;
        const auto& children = current->children();
        pending.insert(pending.begin(), children.begin(), children.end());
    }
    return nullptr;
}

NodePtr find(const std::shared_ptr<Document>& document, cmark_node_type kind, int skip = 0)
{
    // The conversion to NodePtr selects the overload above; passing the document as it is would
    // choose this function again and recurse without end.
    return find(NodePtr(document), kind, skip);
}

} // namespace

TEST(NodeTree, DebugDescriptions)
{
    // Line breaks inside content are expected as a backslash and an n, which keeps a description
    // on one line. A missing fence info or title reads nil.
    struct Case {
        const char* markdown;
        cmark_node_type kind;
        const char* description;
    } cases[] = {
        {"3. a\n4. b\n", CMARK_NODE_LIST, "List - type: Ordered (start: 3), isTight: true"},
        {"- a\n\n- b\n", CMARK_NODE_LIST, "List - type: Bullet, isTight: false"},
        {"```sh\na\nb\n```\n", CMARK_NODE_CODE_BLOCK, "Code Block - fenceInfo: sh, content: a\\nb\\n"},
        {"    x\n", CMARK_NODE_CODE_BLOCK, "Code Block - fenceInfo: nil, content: x\\n"},
        {"<div>\nz\n</div>\n", CMARK_NODE_HTML_BLOCK, "Html Block - content: <div>\\nz\\n</div>\\n"},
        {"## Two\n", CMARK_NODE_HEADING, "Heading - L2"},
        {"[a](http://x)\n", CMARK_NODE_LINK, "Link - title: nil, url: http://x"},
        {"![a](u \"t\")\n", CMARK_NODE_IMAGE, "Image - title: t, url: u"},
        {"`c`\n", CMARK_NODE_CODE, "Code - c"},
        {"a <b>\n", CMARK_NODE_HTML_INLINE, "Html Inline - <b>"},
        {"> q\n", CMARK_NODE_BLOCK_QUOTE, "Block Quote"},
        {"---\n", CMARK_NODE_THEMATIC_BREAK, "Thematic Break"},
        {"a\nb\n", CMARK_NODE_SOFTBREAK, "Soft Break"},
        {"a  \nb\n", CMARK_NODE_LINEBREAK, "Line Break"},
        {"*e* **s**\n", CMARK_NODE_EMPH, "Emphasis"},
        {"*e* **s**\n", CMARK_NODE_STRONG, "Strong"},
        {"- i\n", CMARK_NODE_ITEM, "Item"},
        {"p\n", CMARK_NODE_PARAGRAPH, "Paragraph"},
        {"", CMARK_NODE_DOCUMENT, "Document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        // The document from parse is a temporary that is gone after this statement, so the node
        // itself has to keep the tree alive for the checks below.
        const NodePtr node = find(parse(c.markdown), c.kind);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->debugDescription().toStdString(), c.description);
    }
}

TEST(NodeTree, NodesWithoutTextDescribeItAsNil)
{
    // Nodes made with the cmark API: a text without literal, custom blocks and inlines.
    cmark_node* root = cmark_node_new(CMARK_NODE_DOCUMENT);
    cmark_node* block = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
    cmark_node* paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
    cmark_node* inlineNode = cmark_node_new(CMARK_NODE_CUSTOM_INLINE);
    cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_append_child(root, block);
    cmark_node_append_child(root, paragraph);
    cmark_node_append_child(paragraph, inlineNode);
    cmark_node_append_child(paragraph, text);
    const std::shared_ptr<Document> document = Document::owning(root);

    EXPECT_EQ(makeNode(block)->debugDescription(), QStringLiteral("Custom Block - nil"));
    EXPECT_EQ(makeNode(inlineNode)->debugDescription(), QStringLiteral("Custom Inline - nil"));
    EXPECT_EQ(makeNode(text)->debugDescription(), QStringLiteral("Text - nil"));
    // An empty literal is treated like a missing one: literal() must come back unset, not as an
    // empty string.
    cmark_node_set_literal(text, "");
    EXPECT_FALSE(std::static_pointer_cast<Text>(makeNode(text))->literal());
}

TEST(NodeTree, NestDepthCountsAncestorsOfTheSameType)
{
    const auto lists = parse("- a\n  - b\n");
    EXPECT_EQ(static_cast<List&>(*find(lists, CMARK_NODE_LIST)).nestDepth(), 0);
    // Skipping one match gives the inner list, whose ancestors are an item and the outer list; the
    // item does not count.
    EXPECT_EQ(static_cast<List&>(*find(lists, CMARK_NODE_LIST, 1)).nestDepth(), 1);

    const auto quoted = parse("- a\n  > - b\n");
    // The quote between the two lists does not restart the count: list, item, quote, item-bearing
    // list still gives 1. The quote has no quote above it and stays at 0.
    EXPECT_EQ(static_cast<List&>(*find(quoted, CMARK_NODE_LIST, 1)).nestDepth(), 1);
    EXPECT_EQ(static_cast<BlockQuote&>(*find(quoted, CMARK_NODE_BLOCK_QUOTE)).nestDepth(), 0);

    const auto quotes = parse("> > x\n");
    EXPECT_EQ(static_cast<BlockQuote&>(*find(quotes, CMARK_NODE_BLOCK_QUOTE, 1)).nestDepth(), 1);
}

TEST(NodeTree, ListFieldsAreReadOnceAndCanBeWritten)
{
    const auto document = parse("7. a\n8. b\n9. c\n");
    auto& list = static_cast<List&>(*find(document, CMARK_NODE_LIST));
    // This first read fixes the count at 3, so it has to come before the item is taken away below.
    EXPECT_EQ(list.numberOfItems(), 3);
    cmark_node* last = cmark_node_last_child(list.cmarkNode());
    cmark_node_unlink(last);
    // An unlinked node is no longer reached from the root, so freeing the tree would miss it.
    cmark_node_free(last);
    EXPECT_EQ(list.numberOfItems(), 3);
    list.setNumberOfItems(5);
    EXPECT_EQ(list.numberOfItems(), 5);
    EXPECT_EQ(list.listType(), ListType(OrderedList{7}));
    list.setListType(BulletList{});
    EXPECT_EQ(list.listType(), ListType(BulletList{}));
    // Writing the list type changes the object alone; the cmark node underneath is still an
    // ordered list.
    EXPECT_EQ(cmark_node_get_list_type(list.cmarkNode()), CMARK_ORDERED_LIST);
}

TEST(NodeTree, ChildrenAndChildSequences)
{
    const auto document = parse("a *b* c\n");
    const NodePtr paragraph = document->children().front();
    // The same address twice shows that the children are built once and kept.
    EXPECT_EQ(&paragraph->children(), &paragraph->children());
    // Text, emphasis, text: the text inside the emphasis is a grandchild and is not counted.
    EXPECT_EQ(paragraph->children().size(), 3u);

    // Every iteration makes new objects over the same handles.
    std::vector<NodePtr> first(paragraph->childSequence().begin(), paragraph->childSequence().end());
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0], paragraph->children()[0]);
    EXPECT_EQ(first[0]->cmarkNode(), paragraph->children()[0]->cmarkNode());
    EXPECT_TRUE(first[0]->hasNextSibling());
    EXPECT_FALSE(first[2]->hasNextSibling());

    const NodePtr leaf = find(document, CMARK_NODE_TEXT);
    EXPECT_TRUE(leaf->children().empty());
    EXPECT_TRUE(leaf->childSequence().empty());
}

TEST(NodeTree, NoHandleGivesNoNode) { EXPECT_EQ(makeNode(nullptr), nullptr); }
