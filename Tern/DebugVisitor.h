/*
 * Renders a node tree as text for inspection, with indentation showing the nesting. Each visit
 * method picks one of two helpers: one prints just the node's line, the other also visits the
 * children and appends their text. The nesting level is shared state, raised before the children
 * and lowered after them, so one visitor can print several trees in turn.
 */
#pragma once
#include "Tern/Visitor.h"

#include <QString>

#include <cstdint>

namespace tern {

// Prints a tree as indented text, one line per node, in pre-order.
class DebugVisitor : public Visitor<QString> {
public:
    QString visitDocument(Document& node) override { return reportWithChildren(node); }
    QString visitBlockQuote(BlockQuote& node) override { return reportWithChildren(node); }
    QString visitList(List& node) override { return reportWithChildren(node); }
    QString visitItem(Item& node) override { return reportWithChildren(node); }
    QString visitCodeBlock(CodeBlock& node) override { return reportWithChildren(node); }
    QString visitHtmlBlock(HtmlBlock& node) override { return reportWithChildren(node); }
    QString visitCustomBlock(CustomBlock& node) override { return reportWithChildren(node); }
    QString visitParagraph(Paragraph& node) override { return reportWithChildren(node); }
    QString visitHeading(Heading& node) override { return reportWithChildren(node); }
    // Prints the node alone; child nodes, if it had some, would not appear.
    QString visitThematicBreak(ThematicBreak& node) override { return report(node); }
    QString visitText(Text& node) override { return report(node); }
    QString visitSoftBreak(SoftBreak& node) override { return report(node); }
    QString visitLineBreak(LineBreak& node) override { return report(node); }
    QString visitCode(Code& node) override { return report(node); }
    QString visitHtmlInline(HtmlInline& node) override { return report(node); }
    QString visitCustomInline(CustomInline& node) override { return report(node); }
    QString visitEmphasis(Emphasis& node) override { return reportWithChildren(node); }
    QString visitStrong(Strong& node) override { return reportWithChildren(node); }
    QString visitLink(Link& node) override { return reportWithChildren(node); }
    QString visitImage(Image& node) override { return reportWithChildren(node); }

    // Levels below the starting node, at four spaces each: a node at depth 2 is indented by eight.
    // A caller may set it beforehand to shift the whole output.
    int64_t depth = 0;

private:
    QString report(const Node& node) const;
    QString reportWithChildren(const Node& node);
};

} // namespace tern
