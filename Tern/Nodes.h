/*
 * Declares one class for each supported cmark node type. NodeOfKind ties a class to its type, and
 * its second parameter chooses the base: BaseNode for plain nodes, LiteralNode for those with a
 * text of their own, LinkTargetNode for those with a title and url. Getters are const but fill
 * mutable optional fields on first use, so one node object must not be read from several threads
 * without a lock. A visit starts at Document::accept and goes on through the children each node
 * inherits.
 */
#pragma once
#include "Tern/Node.h"

#include <variant>

namespace tern {

// A node class for one cmark node type.
template <cmark_node_type Kind, typename Base = BaseNode>
class NodeOfKind : public Base {
public:
    using Base::Base;
    // The type as a constant of the class, for code that has the class but no object; nodeKind()
    // gives the same value through a Node pointer.
    static constexpr cmark_node_type kind = Kind;
    // Final, so a class built on this one cannot report another type than its kind.
    cmark_node_type nodeKind() const final { return Kind; }
};

// Nodes whose one text is cmark's literal.
class LiteralNode : public BaseNode {
public:
    using BaseNode::BaseNode;
    // The result is empty when there is no text. The reference points into this object and must
    // not outlive it.
    const std::optional<QString>& literal() const;

private:
    // The outer optional is empty until the first read; the inner one is empty when the node has
    // no text.
    mutable std::optional<std::optional<QString>> m_literal;
};

// Links and images.
class LinkTargetNode : public BaseNode {
public:
    using BaseNode::BaseNode;
    const std::optional<QString>& title() const;
    const std::optional<QString>& url() const;

protected:
    // Gives the part that link and image descriptions share, such as "title: nil, url: a.png".
    QString targetDescription() const;

private:
    mutable std::optional<std::optional<QString>> m_title;
    mutable std::optional<std::optional<QString>> m_url;
};

// The defaulted comparisons here and in BulletList let two ListType values be compared: the
// alternatives must match, and for ordered lists the start as well.
struct OrderedList {
    int start = 1;
    bool operator==(const OrderedList&) const = default;
};
// Carries no data, so any two bullet lists are equal.
struct BulletList {
    bool operator==(const BulletList&) const = default;
};
using ListType = std::variant<OrderedList, BulletList>;
// A free function, as ListType is a variant and can have no methods.
QString debugDescription(const ListType& type);

// The declaration is enough for accept, a template; code that calls accept needs the full
// definition of Visitor.
template <typename Result>
class Visitor;

class Document final : public NodeOfKind<CMARK_NODE_DOCUMENT> {
public:
    using NodeOfKind::NodeOfKind;
    // Takes over a whole tree: it is freed when this document and every node made from it are gone.
    static std::shared_ptr<Document> owning(cmark_node* root);
    QString debugDescription() const override { return QStringLiteral("Document"); }

    // Where every visit begins: always visitDocument.
    template <typename Result>
    Result accept(Visitor<Result>& visitor)
    {
        return visitor.visitDocument(*this);
    }
};

class BlockQuote final : public NodeOfKind<CMARK_NODE_BLOCK_QUOTE> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Block Quote"); }
};

class List final : public NodeOfKind<CMARK_NODE_LIST> {
public:
    using NodeOfKind::NodeOfKind;
    // Written values are kept by the object; the cmark node is not changed.
    const ListType& listType() const;
    // Filling the field ahead of the first read means cmark is not asked. makePrefixGenerator
    // reads through the getters, so a generator made afterwards uses the written type and count,
    // while one made earlier keeps its prefixes.
    void setListType(const ListType& type) { m_listType = type; }
    int numberOfItems() const;
    // Leaves children() alone, so the count may then differ from the number of child objects.
    void setNumberOfItems(int count) { m_numberOfItems = count; }
    bool isTight() const;
    void setIsTight(bool tight) { m_isTight = tight; }
    QString debugDescription() const override;

private:
    // Each field is empty until it is read or set; after that the getter returns what it holds.
    mutable std::optional<ListType> m_listType;
    mutable std::optional<int> m_numberOfItems;
    mutable std::optional<bool> m_isTight;
};

// Knows neither its number nor its bullet: prefixes come in order from a generator made for the
// whole list.
class Item final : public NodeOfKind<CMARK_NODE_ITEM> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Item"); }
};

// Has the code itself as its literal and the text after the opening fence as fenceInfo.
class CodeBlock final : public NodeOfKind<CMARK_NODE_CODE_BLOCK, LiteralNode> {
public:
    using NodeOfKind::NodeOfKind;
    // Empty when the block has no info text, which the description shows as nil.
    const std::optional<QString>& fenceInfo() const;
    QString debugDescription() const override;

private:
    mutable std::optional<std::optional<QString>> m_fenceInfo;
};

class HtmlBlock final : public NodeOfKind<CMARK_NODE_HTML_BLOCK, LiteralNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override;
};

class CustomBlock final : public NodeOfKind<CMARK_NODE_CUSTOM_BLOCK, LiteralNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override;
};

class Paragraph final : public NodeOfKind<CMARK_NODE_PARAGRAPH> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Paragraph"); }
};

class Heading final : public NodeOfKind<CMARK_NODE_HEADING> {
public:
    using NodeOfKind::NodeOfKind;
    int headingLevel() const;
    QString debugDescription() const override;

private:
    mutable std::optional<int> m_headingLevel;
};

class ThematicBreak final : public NodeOfKind<CMARK_NODE_THEMATIC_BREAK> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Thematic Break"); }
};

class Text final : public NodeOfKind<CMARK_NODE_TEXT, LiteralNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override;
};

class SoftBreak final : public NodeOfKind<CMARK_NODE_SOFTBREAK> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Soft Break"); }
};

class LineBreak final : public NodeOfKind<CMARK_NODE_LINEBREAK> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Line Break"); }
};

class Code final : public NodeOfKind<CMARK_NODE_CODE, LiteralNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override;
};

class HtmlInline final : public NodeOfKind<CMARK_NODE_HTML_INLINE, LiteralNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override;
};

class CustomInline final : public NodeOfKind<CMARK_NODE_CUSTOM_INLINE, LiteralNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override;
};

class Emphasis final : public NodeOfKind<CMARK_NODE_EMPH> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Emphasis"); }
};

class Strong final : public NodeOfKind<CMARK_NODE_STRONG> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Strong"); }
};

// The visible text of the link is not kept here but in the child nodes; the description covers the
// target alone.
class Link final : public NodeOfKind<CMARK_NODE_LINK, LinkTargetNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Link - ") + targetDescription(); }
};

// As with links, cmark keeps the image's alternative text in the child nodes.
class Image final : public NodeOfKind<CMARK_NODE_IMAGE, LinkTargetNode> {
public:
    using NodeOfKind::NodeOfKind;
    QString debugDescription() const override { return QStringLiteral("Image - ") + targetDescription(); }
};

} // namespace tern
