/*
 * Double dispatch over a node tree: accept switches on the node's kind, casts to the matching
 * class and runs that operation of the visitor. An operation that wants its subtree calls
 * visitChildren, which runs accept on the children in turn, so the recursion follows the tree
 * downwards and results come back upwards. Children are visited only where an operation asks for
 * it, so each visitor chooses whether its work comes before or after theirs.
 */
#pragma once
#include "Tern/Nodes.h"

#include <optional>
#include <vector>

namespace tern {

// Turns a node tree into something else, one operation per node class.
template <typename Result>
class Visitor {
public:
    virtual ~Visitor() = default;

    // The operations are pure, with no default that walks on into the children, so a concrete
    // visitor has to define every one, and a new operation stops existing visitors from compiling
    // until they handle it.
    virtual Result visitDocument(Document& node) = 0;
    virtual Result visitBlockQuote(BlockQuote& node) = 0;
    virtual Result visitList(List& node) = 0;
    virtual Result visitItem(Item& node) = 0;
    virtual Result visitCodeBlock(CodeBlock& node) = 0;
    virtual Result visitHtmlBlock(HtmlBlock& node) = 0;
    virtual Result visitCustomBlock(CustomBlock& node) = 0;
    virtual Result visitParagraph(Paragraph& node) = 0;
    virtual Result visitHeading(Heading& node) = 0;
    virtual Result visitThematicBreak(ThematicBreak& node) = 0;
    virtual Result visitText(Text& node) = 0;
    virtual Result visitSoftBreak(SoftBreak& node) = 0;
    virtual Result visitLineBreak(LineBreak& node) = 0;
    virtual Result visitCode(Code& node) = 0;
    virtual Result visitHtmlInline(HtmlInline& node) = 0;
    virtual Result visitCustomInline(CustomInline& node) = 0;
    virtual Result visitEmphasis(Emphasis& node) = 0;
    virtual Result visitStrong(Strong& node) = 0;
    virtual Result visitLink(Link& node) = 0;
    virtual Result visitImage(Image& node) = 0;

    // The results of the node's children in order; a child no operation takes is left out.
    std::vector<Result> visitChildren(const Node& node);
};

// Runs the visiting operation of the node's class; nothing for a node of none of them.
template <typename Result>
std::optional<Result> accept(Node& node, Visitor<Result>& visitor)
{
    // The kind alone picks the cast, and static_cast checks nothing, so a node's kind has to agree
    // with its real class. A new node class needs a case here as well as an operation above, or it
    // ends up in the default.
    switch (node.nodeKind()) {
    case Document::kind: return visitor.visitDocument(static_cast<Document&>(node));
    case BlockQuote::kind: return visitor.visitBlockQuote(static_cast<BlockQuote&>(node));
    case List::kind: return visitor.visitList(static_cast<List&>(node));
    case Item::kind: return visitor.visitItem(static_cast<Item&>(node));
    case CodeBlock::kind: return visitor.visitCodeBlock(static_cast<CodeBlock&>(node));
    case HtmlBlock::kind: return visitor.visitHtmlBlock(static_cast<HtmlBlock&>(node));
    case CustomBlock::kind: return visitor.visitCustomBlock(static_cast<CustomBlock&>(node));
    case Paragraph::kind: return visitor.visitParagraph(static_cast<Paragraph&>(node));
    case Heading::kind: return visitor.visitHeading(static_cast<Heading&>(node));
    case ThematicBreak::kind: return visitor.visitThematicBreak(static_cast<ThematicBreak&>(node));
    case Text::kind: return visitor.visitText(static_cast<Text&>(node));
    case SoftBreak::kind: return visitor.visitSoftBreak(static_cast<SoftBreak&>(node));
    case LineBreak::kind: return visitor.visitLineBreak(static_cast<LineBreak&>(node));
    case Code::kind: return visitor.visitCode(static_cast<Code&>(node));
    case HtmlInline::kind: return visitor.visitHtmlInline(static_cast<HtmlInline&>(node));
    case CustomInline::kind: return visitor.visitCustomInline(static_cast<CustomInline&>(node));
    case Emphasis::kind: return visitor.visitEmphasis(static_cast<Emphasis&>(node));
    case Strong::kind: return visitor.visitStrong(static_cast<Strong&>(node));
    case Link::kind: return visitor.visitLink(static_cast<Link&>(node));
    case Image::kind: return visitor.visitImage(static_cast<Image&>(node));
    // An empty optional keeps "no operation ran" apart from an operation that returned an empty
    // Result.
    default: return std::nullopt;
    }
}

template <typename Result>
std::vector<Result> Visitor<Result>::visitChildren(const Node& node)
{
    std::vector<Result> results;
    for (NodePtr child : node.childSequence()) {
        // A skipped child leaves no gap: three children with an unknown one in the middle give two
        // results, so a position in the results is not always a position among the children.
        if (std::optional<Result> result = accept(*child, *this))
            results.push_back(std::move(*result));
    }
    return results;
}

} // namespace tern
