/*
 * Tests how the visitor turns Markdown into text and in which order it calls the styler. The visit
 * helper parses the source, runs the visitor with a RecordingStyler and returns the resulting text
 * with the log of calls. A node's string is styled after its children's, so logs read from the
 * innermost node outwards and end with the document. In the logs a separator shows as "¶", a line
 * break within a paragraph as "⏎" and a tab as "→".
 */
#include "TestStylers.h"

#include "Tern/AttributedStringVisitor.h"
#include "Tern/TernAttributedString.h"

#include <gtest/gtest.h>

using namespace tern;
using terntest::RecordingStyler;

namespace {

struct Visit {
    QString text;
    QStringList calls;
};

Visit visit(const QString& markdown, TernOptions options = TernOptions::default_,
            AttributedStringVisitor::PrefixGeneratorBuilder builder = {})
{
    auto styler = std::make_shared<RecordingStyler>();
    const auto document = makeDocument(Tern{markdown}, options);
    // The same options go to the parser and to the visitor, so a test cannot set them differently
    // by accident.
    AttributedStringVisitor visitor(styler, options, std::move(builder));
    const AttributedString result = document->accept(visitor);
    // Lists put their prefix generators on a stack; one left over would number the items of a
    // later list.
    EXPECT_TRUE(visitor.listPrefixGenerators().empty());
    // The document is styled last even when the source yields no text, so the log has a last entry
    // to look at.
    EXPECT_TRUE(styler->calls.last().startsWith(QStringLiteral("document:")));
    return {result.string(), styler->calls};
}

const QString P = QString(QChar(0x2029));
const QString L = QString(QChar(0x2028));

} // namespace

TEST(AttributedStringVisitor, ParagraphsAndTheirSeparators)
{
    const Visit v = visit(QStringLiteral("a\n\nb"));
    EXPECT_EQ(v.text, QStringLiteral("a") + P + QStringLiteral("b"));
    // The separator is already there when the paragraph is styled, so paragraph styling covers it;
    // b comes last and has none.
    EXPECT_EQ(v.calls, (QStringList{"text:a", "paragraph:a¶", "text:b", "paragraph:b", "document:a¶b"}));
}

TEST(AttributedStringVisitor, TheLastBlockOfAQuoteAndOfAnItemHasNoSeparator)
{
    const Visit v = visit(QStringLiteral("> q1\n>\n> q2\n\n- x\n\n  y\n- z\n"));
    // q2 has no separator as a paragraph, but its quote gets one because a list follows:
    // "blockQuote(0):q1¶q2¶". The same happens to y and its item. The prefix is styled only after
    // the item's children, and then goes in front of them.
    EXPECT_EQ(v.calls, (QStringList{"text:q1", "paragraph:q1¶", "text:q2", "paragraph:q2", "blockQuote(0):q1¶q2¶",
                                    "text:x", "paragraph:x¶", "text:y", "paragraph:y", "listItemPrefix:•→",
                                    "item(1):•→x¶y¶", "text:z", "paragraph:z", "listItemPrefix:•→", "item(1):•→z",
                                    "list(0):•→x¶y¶•→z", "document:q1¶q2¶•→x¶y¶•→z"}));
}

TEST(AttributedStringVisitor, OrderedPrefixesFollowTheStartAndNestedListsKeepTheirOwn)
{
    const Visit seven = visit(QStringLiteral("7. a\n8. b\n9. c\n"));
    EXPECT_EQ(seven.text, QStringLiteral("7.\ta") + P + QStringLiteral("8.\tb") + P + QStringLiteral("9.\tc"));
    // The filter is case-sensitive and needs the bracket, so "listItemPrefix:" entries drop out.
    // The number is the prefix length without its tab: 2 for "7.".
    EXPECT_EQ(seven.calls.filter(QStringLiteral("item(")),
              (QStringList{"item(2):7.→a¶", "item(2):8.→b¶", "item(2):9.→c"}));

    // The outer list must go on with 3 after the inner one, which shows that the inner generator
    // was taken off the stack and the outer one kept its count.
    const Visit nested = visit(QStringLiteral("1. a\n2. b\n   - i\n   - j\n3. c\n"));
    EXPECT_EQ(nested.text, QStringLiteral("1.\ta") + P + QStringLiteral("2.\tb") + P + QStringLiteral("•\ti") + P +
                               QStringLiteral("•\tj") + P + QStringLiteral("3.\tc"));
}

TEST(AttributedStringVisitor, ItemsWithoutAGeneratorOrPastItsEndGetABullet)
{
    // A generator that runs out after one prefix.
    struct OnePrefix : ListItemPrefixGenerator {
        bool used = false;
        std::optional<QString> next() override
        {
            // An empty optional means that the prefixes have run out, after which the visitor
            // falls back to a bullet.
            if (used)
                return std::nullopt;
            used = true;
            return QStringLiteral("A)");
        }
    };
    const Visit v = visit(QStringLiteral("- a\n- b\n"), TernOptions::default_,
                          [](const List&) { return std::make_shared<OnePrefix>(); });
    // The lengths follow the prefix really used: 2 for "A)" and 1 for the bullet.
    EXPECT_EQ(v.calls.filter(QStringLiteral("item(")), (QStringList{"item(2):A)→a¶", "item(1):•→b"}));

    // An item visited on its own finds an empty stack.
    auto styler = std::make_shared<RecordingStyler>();
    const auto document = makeDocument(Tern{QStringLiteral("3. x\n")}, TernOptions::default_);
    AttributedStringVisitor visitor(styler, TernOptions::default_);
    // The casts and front() calls are unchecked and rely on "3. x" parsing to a list with one
    // item.
    auto& item = static_cast<Item&>(*document->children().front()->children().front());
    // Calling visitItem directly bypasses visitList, so no generator is present and the item gets
    // a bullet although the source says 3.
    EXPECT_EQ(visitor.visitItem(item).string(), QStringLiteral("\u2022\tx"));
    EXPECT_EQ(styler->calls.last(), QStringLiteral("item(1):•→x"));
}

TEST(AttributedStringVisitor, CodeBlocksAndBreaks)
{
    const Visit code = visit(QStringLiteral("```sh\na\n\nb\n```\n\nz"));
    // Inner line ends become U+2028, two in a row for the blank line. The last one is dropped, and
    // the separator appears because z follows.
    EXPECT_EQ(code.calls.first(), QStringLiteral("codeBlock(sh):a⏎⏎b¶"));

    const Visit empty = visit(QStringLiteral("```\n```\n"));
    EXPECT_EQ(empty.text, QString());
    // An empty code block is not passed to the styler at all.
    EXPECT_EQ(empty.calls, QStringList{"document:"});

    const Visit rule = visit(QStringLiteral("---\n\nafter"));
    // The rule is a zero-width space ended by a line feed rather than U+2029, which the log shows
    // unreplaced.
    EXPECT_EQ(rule.text, QStringLiteral("\u200B\nafter"));
    EXPECT_EQ(rule.calls.first(), QStringLiteral("thematicBreak:\u200B\n"));

    // A soft break reads as a space by default and as U+2028 with hardBreaks; a backslash before
    // the line end gives U+2028 without that option.
    EXPECT_EQ(visit(QStringLiteral("a\nb")).text, QStringLiteral("a b"));
    EXPECT_EQ(visit(QStringLiteral("a\nb"), TernOptions::hardBreaks).text,
              QStringLiteral("a") + L + QStringLiteral("b"));
    EXPECT_EQ(visit(QStringLiteral("a\\\nb")).text, QStringLiteral("a") + L + QStringLiteral("b"));
}

TEST(AttributedStringVisitor, NormalizeBlockLines)
{
    // Line ends at either edge are dropped. CR and LF are replaced one by one, so the pair between
    // a and b becomes two U+2028.
    EXPECT_EQ(normalizeBlockLines(QStringLiteral("\n\na\r\nb\n")), QStringLiteral("a") + L + L + QStringLiteral("b"));
    EXPECT_EQ(normalizeBlockLines(QStringLiteral("x\u0085y\u2029")), QStringLiteral("x") + L + QStringLiteral("y"));
    EXPECT_EQ(normalizeBlockLines(QStringLiteral("\n")), QString());
}

TEST(AttributedStringVisitor, ACustomBlockNeverGetsASeparator)
{
    // The tree is put together by hand because cmark's parser does not produce custom blocks from
    // Markdown.
    cmark_node* root = cmark_node_new(CMARK_NODE_DOCUMENT);
    cmark_node* custom = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
    cmark_node_set_on_enter(custom, "C");
    cmark_node* paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
    cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(text, "p");
    cmark_node_append_child(paragraph, text);
    cmark_node_append_child(root, custom);
    cmark_node_append_child(root, paragraph);
    const auto document = Document::owning(root);
    auto styler = std::make_shared<RecordingStyler>();
    AttributedStringVisitor visitor(styler, TernOptions::default_);
    // cmark keeps no literal for custom blocks: an empty, unstyled string.
    EXPECT_EQ(document->accept(visitor).string(), QStringLiteral("p"));
    // The custom block is not the last child, yet neither a separator nor a customBlock call
    // results from it, and the "C" set on it does not reach the text.
    EXPECT_EQ(styler->calls, (QStringList{"text:p", "paragraph:p", "document:p"}));
}

TEST(AttributedStringVisitor, InlinesAreStyledBeforeTheirParents)
{
    const Visit v = visit(QStringLiteral("*a **b*** [c](u) ![d](i) `e` <x>"), TernOptions::unsafe);
    // Strong is logged before the emphasis around it. Code and inline HTML hold their own literal,
    // so no text entry comes before them, while the link and the image first log their inner text.
    EXPECT_EQ(v.calls, (QStringList{"text:a ", "text:b", "strong:b", "emphasis:a b", "text: ", "text:c", "link(u):c",
                                    "text: ", "text:d", "image(i):d", "text: ", "code:e", "text: ", "htmlInline:<x>",
                                    "paragraph:a b c d e <x>", "document:a b c d e <x>"}));
}
