/*
 * Checks the option set and the text renderers on small inputs, along with error reporting and the
 * lifetime of trees. Options are compared with cmark's own bits, since they share its numbering,
 * and then combined as sets. Rendering is tried through Tern, through another type that holds
 * markdown, and directly on a cmark tree. A tree from makeAST is freed by its caller, whereas a
 * Document's tree lasts as long as a node taken from it.
 */
#include "Tern/Tern.h"

#include <gtest/gtest.h>

#include <cmark.h>

using namespace tern;

TEST(TernOptions, RawValuesAreCmarksOptionBits)
{
    EXPECT_EQ(TernOptions::default_.rawValue, CMARK_OPT_DEFAULT);
    EXPECT_EQ(TernOptions::sourcePos.rawValue, CMARK_OPT_SOURCEPOS);
    EXPECT_EQ(TernOptions::hardBreaks.rawValue, CMARK_OPT_HARDBREAKS);
    EXPECT_EQ(TernOptions::safe.rawValue, CMARK_OPT_SAFE);
    EXPECT_EQ(TernOptions::unsafe.rawValue, 0x20000);
    EXPECT_EQ(TernOptions::unsafe.rawValue, CMARK_OPT_UNSAFE);
    EXPECT_EQ(TernOptions::normalize.rawValue, 0x100);
    EXPECT_EQ(TernOptions::validateUTF8.rawValue, CMARK_OPT_VALIDATE_UTF8);
    EXPECT_EQ(TernOptions::smart.rawValue, CMARK_OPT_SMART);
    // 0x20000 for unsafe and 0x400 for smart, together 0x20400.
    EXPECT_EQ(TernOptions::smartUnsafe.rawValue, 0x20400);
}

TEST(TernOptions, SetOperationsWorkBitwise)
{
    const TernOptions both = TernOptions::smart | TernOptions::unsafe;
    EXPECT_EQ(both.rawValue, 0x20400);
    EXPECT_EQ(both, TernOptions::smartUnsafe);
    // A braced list forms the union, the same as joining the options with a bar.
    EXPECT_EQ((TernOptions{TernOptions::smart, TernOptions::unsafe}), TernOptions::smartUnsafe);

    EXPECT_TRUE(both.contains(TernOptions::smart));
    EXPECT_FALSE(both.contains(TernOptions::hardBreaks));
    EXPECT_TRUE(TernOptions::smart.isSubset(both));
    EXPECT_TRUE(both.isSuperset(TernOptions::unsafe));
    EXPECT_TRUE(TernOptions::smart.isDisjoint(TernOptions::unsafe));
    // Taking 0x400 out of 0x20400 leaves 0x20000.
    EXPECT_EQ(both - TernOptions::smart, TernOptions::unsafe);
    EXPECT_EQ(both & TernOptions::unsafe, TernOptions::unsafe);
    // Equal sets cancel to 0, which is also the default and the empty set.
    EXPECT_EQ(both ^ TernOptions::smartUnsafe, TernOptions::default_);
    EXPECT_TRUE(TernOptions::default_.isEmpty());

    TernOptions options;
    options.insert(TernOptions::hardBreaks);
    options.insert(TernOptions::sourcePos);
    options.remove(TernOptions::hardBreaks);
    EXPECT_EQ(options, TernOptions::sourcePos);
}

TEST(TernRender, RawHtmlIsOmittedUnlessUnsafe)
{
    const Tern markdown{QStringLiteral("a <b>bold</b> word\n\n<div>block</div>\n")};
    const QString safe = markdown.renderHTML(TernOptions::default_);
    EXPECT_TRUE(safe.contains(QStringLiteral("<!-- raw HTML omitted -->")));
    EXPECT_FALSE(safe.contains(QStringLiteral("<b>")));

    const QString unsafe = markdown.renderHTML(TernOptions::unsafe);
    EXPECT_EQ(unsafe, QStringLiteral("<p>a <b>bold</b> word</p>\n<div>block</div>\n"));
}

TEST(TernRender, EmptyTextRendersEmptyAndANulBecomesTheReplacementCharacter)
{
    EXPECT_EQ(Tern{}.renderHTML(TernOptions::default_), QString());
    // The NUL is added as a QChar of its own, so the string's length counts it; the b behind it
    // shows that the text is not cut off there.
    const Tern withNul{QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    EXPECT_EQ(withNul.renderHTML(TernOptions::default_), QStringLiteral("<p>a\uFFFDb</p>\n"));
}

// Any type with a markdownString gets the operations, the same as Tern.
struct ReleaseNotes {
    QString markdownString;
    int version = 3;
};

TEST(TernRender, AnyTypeHoldingMarkdownRendersLikeTern)
{
    const ReleaseNotes notes{QStringLiteral("# New\n\n*fast*"), 3};
    EXPECT_EQ(renderHTML(notes, TernOptions::default_), Tern{notes.markdownString}.renderHTML(TernOptions::default_));
    // The text comes back as written, except that a final newline is added.
    EXPECT_EQ(renderCommonMark(notes, TernOptions::default_, 0), QStringLiteral("# New\n\n*fast*\n"));
}

TEST(TernRender, InvalidUtf8FromTheRendererIsAnErrorAndLeaksNothing)
{
    // The test owns this tree. Rendering does not take it over, even when it throws, so it is
    // freed at the end.
    cmark_node* tree = Tern{QStringLiteral("x")}.makeAST(TernOptions::default_);
    cmark_node* text = cmark_node_first_child(cmark_node_first_child(tree));
    ASSERT_EQ(cmark_node_get_type(text), CMARK_NODE_TEXT);
    // The byte 0xFF never occurs in valid UTF-8 and could not arrive through a QString, so it is
    // put straight into the parsed tree.
    ASSERT_TRUE(cmark_node_set_literal(text, "\xFF"));
    try {
        TernHTMLRenderer::render(tree, TernOptions::default_);
        ADD_FAILURE() << "no error";
    } catch (const TernError& error) {
        EXPECT_EQ(error.error(), TernErrors::astRenderingError);
    }
    cmark_node_free(tree);
}

TEST(TernRender, MakeDocumentGivesAnOwningDocument)
{
    // Declared outside the block so that it outlives the document pointer.
    NodePtr paragraph;
    {
        std::shared_ptr<Document> document = makeDocument(Tern{QStringLiteral("hello *there*")}, TernOptions::default_);
        ASSERT_EQ(document->children().size(), 1u);
        paragraph = document->children().front();
    }
    // The tree lives on while a node made from it does; the sanitizer build checks both the
    // use here and that it is freed once, after the last node.
    ASSERT_EQ(paragraph->nodeKind(), CMARK_NODE_PARAGRAPH);
    const NodePtr text = paragraph->children().front();
    // The trailing space belongs to this node, since the emphasis begins a sibling.
    EXPECT_EQ(static_cast<Text&>(*text).literal(), QStringLiteral("hello "));
}
