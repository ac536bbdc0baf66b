#pragma once
#include "Tern/AttributedString.h"
#include "Tern/ListItemPrefixGenerator.h"
#include "Tern/Styler.h"
#include "Tern/TernOptions.h"
#include "Tern/Visitor.h"

#include <functional>
#include <memory>
#include <vector>

namespace tern {

// Lines of a code or HTML block as one paragraph: outer newlines trimmed, the inner ones U+2028.
QString normalizeBlockLines(const QString& literal);

// Builds the characters of a tree's attributed string and hands each node's text to the styler.
class AttributedStringVisitor : public Visitor<AttributedString> {
public:
    using PrefixGeneratorBuilder = std::function<std::shared_ptr<ListItemPrefixGenerator>(const List&)>;

    AttributedStringVisitor(std::shared_ptr<Styler> styler, TernOptions options,
                            PrefixGeneratorBuilder listPrefixGeneratorBuilder = {});

    AttributedString visitDocument(Document& node) override;
    AttributedString visitBlockQuote(BlockQuote& node) override;
    AttributedString visitList(List& node) override;
    AttributedString visitItem(Item& node) override;
    AttributedString visitCodeBlock(CodeBlock& node) override;
    AttributedString visitHtmlBlock(HtmlBlock& node) override;
    AttributedString visitCustomBlock(CustomBlock& node) override;
    AttributedString visitParagraph(Paragraph& node) override;
    AttributedString visitHeading(Heading& node) override;
    AttributedString visitThematicBreak(ThematicBreak& node) override;
    AttributedString visitText(Text& node) override;
    AttributedString visitSoftBreak(SoftBreak& node) override;
    AttributedString visitLineBreak(LineBreak& node) override;
    AttributedString visitCode(Code& node) override;
    AttributedString visitHtmlInline(HtmlInline& node) override;
    AttributedString visitCustomInline(CustomInline& node) override;
    AttributedString visitEmphasis(Emphasis& node) override;
    AttributedString visitStrong(Strong& node) override;
    AttributedString visitLink(Link& node) override;
    AttributedString visitImage(Image& node) override;

    const std::vector<std::shared_ptr<ListItemPrefixGenerator>>& listPrefixGenerators() const
    {
        return m_listPrefixGenerators;
    }

private:
    AttributedString childrenText(const Node& node);
    // U+2029 after a block that has a next sibling.
    static void appendSeparator(AttributedString& string, const Node& node);
    // A literal unchanged and styled, or an empty unstyled string when there is none.
    template <typename Style>
    AttributedString literalText(const LiteralNode& node, Style style);
    template <typename Style>
    AttributedString blockLinesText(const LiteralNode& node, Style style);

    std::shared_ptr<Styler> m_styler;
    TernOptions m_options;
    PrefixGeneratorBuilder m_listPrefixGeneratorBuilder;
    std::vector<std::shared_ptr<ListItemPrefixGenerator>> m_listPrefixGenerators;
};

} // namespace tern
