/*
 * Turns a node tree into one attributed string from the leaves up. A container first gets the
 * finished, styled text of its children, appends a separator if it is a block followed by a
 * sibling, and then lets the styler work on the whole, so outer styles are applied after inner
 * ones. Leaves make their text from a literal or a fixed character. The stack of list prefix
 * generators is the state shared between visits: visitList pushes and pops, visitItem draws from
 * the top.
 */
#include "Tern/AttributedStringVisitor.h"

namespace tern {

namespace {

const QChar paragraphSeparator(0x2029);
const QChar lineSeparator(0x2028);

// Wider than isParagraphSeparator: it also takes vertical tab, form feed, U+0085 and U+2028.
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

// "\na\nb\n" becomes "a", U+2028, "b". Only newlines are trimmed, so the indentation of the first
// line stays. A literal of nothing but newlines gives an empty string.
QString normalizeBlockLines(const QString& literal)
{
    qsizetype start = 0;
    qsizetype end = literal.size();
    while (start < end && isNewline(literal[start]))
        ++start;
    while (end > start && isNewline(literal[end - 1]))
        --end;
    QString lines;
    lines.reserve(end - start);
    for (qsizetype i = start; i < end; ++i)
        lines.append(isNewline(literal[i]) ? lineSeparator : literal[i]);
    return lines;
}

AttributedStringVisitor::AttributedStringVisitor(std::shared_ptr<Styler> styler, TernOptions options,
                                                 PrefixGeneratorBuilder listPrefixGeneratorBuilder)
    : m_styler(std::move(styler)), m_options(options),
      m_listPrefixGeneratorBuilder(std::move(listPrefixGeneratorBuilder))
{
    // An empty builder would throw when called in visitList, so the static generator takes its
    // place.
    if (!m_listPrefixGeneratorBuilder)
        m_listPrefixGeneratorBuilder = makePrefixGenerator<StaticListItemPrefixGenerator>;
}

AttributedString AttributedStringVisitor::childrenText(const Node& node)
{
    const std::vector<AttributedString> children = visitChildren(node);
    qsizetype length = 0;
    size_t runs = 0;
    for (const AttributedString& child : children) {
        length += child.length();
        runs += child.runs().size();
    }
    // Room for all at once, as a long document has thousands of children; one more for a separator.
    AttributedString text;
    text.reserve(length + 1, runs + 1);
    for (const AttributedString& child : children)
        text.append(child);
    return text;
}

void AttributedStringVisitor::appendSeparator(AttributedString& string, const Node& node)
{
    // The separator comes without attributes. Callers append it before styling so that the styler
    // sees it as part of the block.
    if (node.hasNextSibling())
        string.append(AttributedString(QString(paragraphSeparator)));
}

template <typename Style>
AttributedString AttributedStringVisitor::literalText(const LiteralNode& node, Style style)
{
    if (!node.literal())
        return {};
    AttributedString text(*node.literal());
    style(text);
    return text;
}

template <typename Style>
AttributedString AttributedStringVisitor::blockLinesText(const LiteralNode& node, Style style)
{
    if (!node.literal())
        return {};
    // Inner newlines must go before styling, or each line would count as a paragraph of its own.
    AttributedString text(normalizeBlockLines(*node.literal()));
    appendSeparator(text, node);
    style(text);
    return text;
}

AttributedString AttributedStringVisitor::visitDocument(Document& node)
{
    AttributedString text = childrenText(node);
    m_styler->styleDocument(text);
    return text;
}

AttributedString AttributedStringVisitor::visitBlockQuote(BlockQuote& node)
{
    AttributedString text = childrenText(node);
    appendSeparator(text, node);
    m_styler->styleBlockQuote(text, node.nestDepth());
    return text;
}

AttributedString AttributedStringVisitor::visitList(List& node)
{
    // The generator has to be on the stack before the children are visited, as their items take
    // prefixes from it. A nested list pushes its own on top, and the outer list resumes its
    // sequence after the pop.
    m_listPrefixGenerators.push_back(m_listPrefixGeneratorBuilder(node));
    AttributedString text = childrenText(node);
    appendSeparator(text, node);
    m_styler->styleList(text, node.nestDepth());
    m_listPrefixGenerators.pop_back();
    return text;
}

AttributedString AttributedStringVisitor::visitItem(Item& node)
{
    // Children come first: a list nested in this item has pushed and popped its generator by the
    // time back() is read, so the prefix comes from the item's own list.
    AttributedString text = childrenText(node);
    std::optional<QString> prefix;
    if (!m_listPrefixGenerators.empty())
        prefix = m_listPrefixGenerators.back()->next();
    // Without a prefix, as when an item is visited outside a list, a bullet stands in.
    if (!prefix)
        prefix = QString(QChar(0x2022));
    AttributedString prefixText(*prefix + QLatin1Char('\t'));
    m_styler->styleListItemPrefix(prefixText);
    text.insert(0, prefixText);
    appendSeparator(text, node);
    // The size passed on leaves out the tab. For the prefix "1." the text starts with "1.", the
    // tab is at index 2, and the styler gets 2.
    m_styler->styleItem(text, prefix->size());
    return text;
}

AttributedString AttributedStringVisitor::visitCodeBlock(CodeBlock& node)
{
    return blockLinesText(node, [&](AttributedString& text) { m_styler->styleCodeBlock(text, node.fenceInfo()); });
}

AttributedString AttributedStringVisitor::visitHtmlBlock(HtmlBlock& node)
{
    return blockLinesText(node, [&](AttributedString& text) { m_styler->styleHtmlBlock(text); });
}

AttributedString AttributedStringVisitor::visitCustomBlock(CustomBlock& node)
{
    // Unlike code and HTML blocks, the literal is taken as it is, with no trimming and no
    // separator.
    return literalText(node, [&](AttributedString& text) { m_styler->styleCustomBlock(text); });
}

AttributedString AttributedStringVisitor::visitParagraph(Paragraph& node)
{
    AttributedString text = childrenText(node);
    appendSeparator(text, node);
    m_styler->styleParagraph(text);
    return text;
}

AttributedString AttributedStringVisitor::visitHeading(Heading& node)
{
    AttributedString text = childrenText(node);
    appendSeparator(text, node);
    m_styler->styleHeading(text, node.headingLevel());
    return text;
}

AttributedString AttributedStringVisitor::visitThematicBreak(ThematicBreak&)
{
    // The zero-width space gives the paragraph a character besides its end. The "\n" is part of
    // the text whether or not a sibling follows, so appendSeparator is not called.
    AttributedString text(QStringLiteral("\u200B\n"));
    m_styler->styleThematicBreak(text);
    return text;
}

AttributedString AttributedStringVisitor::visitText(Text& node)
{
    return literalText(node, [&](AttributedString& text) { m_styler->styleText(text); });
}

AttributedString AttributedStringVisitor::visitSoftBreak(SoftBreak&)
{
    // U+2028 breaks the line but does not end the paragraph, so paragraph styles still cover both
    // lines.
    AttributedString text(m_options.contains(TernOptions::hardBreaks) ? QString(lineSeparator) : QStringLiteral(" "));
    m_styler->styleSoftBreak(text);
    return text;
}

AttributedString AttributedStringVisitor::visitLineBreak(LineBreak&)
{
    AttributedString text{QString(lineSeparator)};
    m_styler->styleLineBreak(text);
    return text;
}

AttributedString AttributedStringVisitor::visitCode(Code& node)
{
    return literalText(node, [&](AttributedString& text) { m_styler->styleCode(text); });
}

AttributedString AttributedStringVisitor::visitHtmlInline(HtmlInline& node)
{
    return literalText(node, [&](AttributedString& text) { m_styler->styleHtmlInline(text); });
}

AttributedString AttributedStringVisitor::visitCustomInline(CustomInline& node)
{
    return literalText(node, [&](AttributedString& text) { m_styler->styleCustomInline(text); });
}

AttributedString AttributedStringVisitor::visitEmphasis(Emphasis& node)
{
    AttributedString text = childrenText(node);
    m_styler->styleEmphasis(text);
    return text;
}

AttributedString AttributedStringVisitor::visitStrong(Strong& node)
{
    AttributedString text = childrenText(node);
    m_styler->styleStrong(text);
    return text;
}

AttributedString AttributedStringVisitor::visitLink(Link& node)
{
    AttributedString text = childrenText(node);
    m_styler->styleLink(text, node.title(), node.url());
    return text;
}

AttributedString AttributedStringVisitor::visitImage(Image& node)
{
    // The text of the children stands for the image in the string; title and URL go to the styler
    // alone.
    AttributedString text = childrenText(node);
    m_styler->styleImage(text, node.title(), node.url());
    return text;
}

} // namespace tern
