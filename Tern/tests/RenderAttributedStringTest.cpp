/*
 * Checks how markdown becomes an AttributedString and how such a string travels into a
 * QTextDocument and back. Given a styler, rendering applies its calls to the parsed tree; given an
 * optional stylesheet, it goes through an HTML page instead. The conversion tests write a string
 * into a document, then look at blocks, margins and character formats, or read the document back
 * and compare it with what was written.
 */
#include "TestStylers.h"

#include "Tern/TernAttributedString.h"
#include "Tern/TextDocumentConversion.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tern;
using terntest::RecordingStyler;

TEST(RenderAttributedString, WithAStylerIsTheVisitorsStringWithDocumentStylingLast)
{
    auto styler = std::make_shared<RecordingStyler>();
    const AttributedString string =
        Tern{QStringLiteral("# T\n\n- a")}.renderAttributedString(TernOptions::default_, styler);
    // One paragraph separator, U+2029, joins the heading and the list, and none follows the last
    // block. The item is a bullet, a tab and its text.
    EXPECT_EQ(string.string(), QStringLiteral("T\u2029\u2022\ta"));
    // The recorder shows the separator as a pilcrow and the tab as an arrow. The document call
    // must come last because it is to receive the finished string.
    EXPECT_EQ(styler->calls.last(), QStringLiteral("document:T¶•→a"));

    const AttributedString styled = renderAttributedString(Tern{QStringLiteral("x `y`")}, TernOptions::default_,
                                                           std::static_pointer_cast<Styler>(terntest::testStyler()));
    // One run for the plain text and its space, one for the code.
    EXPECT_EQ(styled.runs().size(), 2u);
}

TEST(RenderAttributedString, WithAStylesheetGoesThroughHtml)
{
    EXPECT_TRUE(
        stylesheetPage(QStringLiteral("<p>x</p>"), std::nullopt)
            .startsWith(QStringLiteral("<style>* {font-family: Helvetica } code, pre { font-family: Menlo }</style>")));
    // An empty stylesheet is not the same as none: it replaces the default rules and leaves the
    // style element empty, while nullopt above brings the defaults in.
    EXPECT_EQ(stylesheetPage(QStringLiteral("<p>x</p>\n"), QString()), QStringLiteral("<style></style><p>x</p>\n"));

    EXPECT_EQ(Tern{QStringLiteral("# Hi")}.renderAttributedString(TernOptions::default_, std::nullopt).string(),
              QStringLiteral("Hi"));
    const AttributedString linked =
        Tern{QStringLiteral("a [b](http://x/) *c*")}.renderAttributedString(TernOptions::default_, QString());
    EXPECT_EQ(linked.string(), QStringLiteral("a b c"));
    // In "a b c" the link text is at index 2 and the emphasized letter at index 4.
    EXPECT_EQ(*linked.attributesAt(2).as<QString>(AttributeKey::link()), QStringLiteral("http://x/"));
    EXPECT_TRUE(linked.attributesAt(4).as<QFont>(AttributeKey::font())->italic());
}

TEST(RenderAttributedString, HtmlThatIsNotUtf8IsRefused)
{
    try {
        // U+D800 alone is half of a surrogate pair and has no UTF-8 form, so the text has to be
        // refused rather than altered on the way to bytes.
        attributedStringFromHTML(QStringLiteral("<p>") + QChar(0xD800) + QStringLiteral("</p>"));
        ADD_FAILURE() << "no error";
    } catch (const TernError& error) {
        EXPECT_EQ(error.error(), TernErrors::htmlDataConversionError);
    }
}

TEST(TextDocumentConversion, BlocksFormatsLinksAndCustomValues)
{
    auto styler = terntest::testStyler();
    const AttributedString string =
        Tern{QStringLiteral("[l](http://x)\n\n```\na\nb\n```\n\n> q\n\n---\n")}.renderAttributedString(
            TernOptions::default_, styler);
    QTextDocument document;
    writeToTextDocument(string, document);

    // Paragraph, code block (its lines one block), quote, the rule and the empty block after it.
    ASSERT_EQ(document.blockCount(), 5);
    // U+2028 breaks the line without ending the block, so both code lines share one block and its
    // margins.
    EXPECT_EQ(document.findBlockByNumber(1).text(), QStringLiteral("a\u2028b"));
    // The zero-width space gives the rule's block a fragment, without which there would be no
    // character format to hold the rule's property.
    EXPECT_EQ(document.findBlockByNumber(3).text(), QStringLiteral("\u200B"));
    EXPECT_EQ(document.lastBlock().text(), QString());

    const QTextBlock link = document.findBlockByNumber(0);
    const QTextCharFormat linkFormat = link.begin().fragment().charFormat();
    EXPECT_TRUE(linkFormat.isAnchor());
    EXPECT_EQ(linkFormat.anchorHref(), QStringLiteral("http://x"));
    EXPECT_EQ(linkFormat.foreground().color(), QColor(0x0000ff));
    EXPECT_EQ(link.blockFormat().bottomMargin(), 8);
    EXPECT_EQ(link.blockFormat().lineHeight(), 8);

    const QTextBlock code = document.findBlockByNumber(1);
    EXPECT_EQ(code.blockFormat().leftMargin(), 6);
    // Qt counts the text indent from the left margin. The style indents its first line and the
    // others by the same 6, so no difference is left.
    EXPECT_EQ(code.blockFormat().textIndent(), 0);
    EXPECT_EQ(code.blockFormat().rightMargin(), 6);
    // The 14 is a spacing of 8 plus the inset of 6 that also appears as the left and right
    // margins.
    EXPECT_EQ(code.blockFormat().topMargin(), 14);
    EXPECT_EQ(code.begin()
                  .fragment()
                  .charFormat()
                  .property(blockBackgroundColorProperty)
                  .value<BlockBackgroundColorAttribute>(),
              (BlockBackgroundColorAttribute{QColor(0xeeeecc), 6}));

    const QTextBlock quote = document.findBlockByNumber(2);
    EXPECT_EQ(
        quote.begin().fragment().charFormat().property(quoteStripeProperty).value<QuoteStripeAttribute>().locations,
        std::vector<double>{0});
    // The text moves in by one quote step, 4 + 8, while the stripe stays at 0.
    EXPECT_EQ(quote.blockFormat().leftMargin(), 12);

    const QTextBlock rule = document.findBlockByNumber(3);
    EXPECT_TRUE(rule.begin().fragment().charFormat().hasProperty(thematicBreakProperty));
    EXPECT_EQ(rule.blockFormat().textIndent(), 10);
}

TEST(TextDocumentConversion, ListItemsGetTheirTabStop)
{
    auto styler = terntest::testStyler();
    const AttributedString string =
        Tern{QStringLiteral("1. a\n2. b\n")}.renderAttributedString(TernOptions::default_, styler);
    QTextDocument document;
    writeToTextDocument(string, document);
    ASSERT_EQ(document.blockCount(), 2);
    const QTextBlockFormat format = document.firstBlock().blockFormat();
    ASSERT_EQ(format.tabPositions().size(), 1);
    const double contentIndent = styler->itemParagraphStyler().contentIndent();
    // The left margin holds the indent of the lines after the first; the text indent then moves
    // the first line relative to it.
    EXPECT_DOUBLE_EQ(format.leftMargin(), contentIndent);
    // Qt measures the tab from where the first line starts, the paragraph style from the leading edge.
    const double firstLineStart = format.leftMargin() + format.textIndent();
    // With a start of 0 both ways of measuring the tab would agree, and the next check would prove
    // nothing.
    EXPECT_GT(firstLineStart, 0);
    // For example, a content indent of 30 and a first line starting at 10 put Qt's tab at 20;
    // reading back has to add the 10 again and give 30.
    EXPECT_DOUBLE_EQ(format.tabPositions().front().position, contentIndent - firstLineStart);
    const AttributedString back = attributedStringFromTextDocument(document);
    const auto* style = back.attributesAt(0).as<ParagraphStyleRef>(AttributeKey::paragraphStyle());
    ASSERT_TRUE(style && *style);
    ASSERT_EQ((*style)->tabStops.size(), 1u);
    EXPECT_DOUBLE_EQ((*style)->tabStops.front().location, contentIndent);
}

TEST(TextDocumentConversion, EveryRunKeepsItsOwnFormatAmongManyAlike)
{
    // More distinct formats than are kept at hand, each used twice, far apart: the second use must
    // not take a format made for another run. Equal values in separate objects count as equal.
    QFont plain(QStringLiteral("DejaVu Sans"));
    plain.setPixelSize(13);
    QFont bold = plain;
    bold.setBold(true);
    AttributedString string;
    for (int round = 0; round < 2; ++round) {
        // The index chooses font, red value and link, the round only the blue value. Run 3 is bold
        // with a link in both rounds and run 4 plain without one, so two runs of equal index
        // differ in color alone.
        for (int i = 0; i < 40; ++i) {
            Attributes attributes{{AttributeKey::font(), AttributeValue::of(i % 2 ? bold : plain)},
                                  {AttributeKey::foregroundColor(), AttributeValue::of(QColor(i, 0, round))}};
            if (i % 3 == 0)
                attributes.set(AttributeKey::link(), AttributeValue::of(QStringLiteral("http://x/%1").arg(i)));
            string.append(AttributedString(QStringLiteral("ab"), attributes));
        }
    }
    QTextDocument document;
    writeToTextDocument(string, document);
    // The text has no separators, so all 80 pieces, 160 characters, fall into one block.
    ASSERT_EQ(document.blockCount(), 1);
    const AttributedString back = attributedStringFromTextDocument(document);
    ASSERT_EQ(back.string(), string.string());
    // Pieces are two characters long, so a step of 2 lands on the first character of each.
    for (qsizetype at = 0; at < string.length(); at += 2) {
        const Attributes& written = string.attributesAt(at);
        const Attributes& read = back.attributesAt(at);
        SCOPED_TRACE(at);
        EXPECT_EQ(*read.as<QColor>(AttributeKey::foregroundColor()),
                  *written.as<QColor>(AttributeKey::foregroundColor()));
        EXPECT_EQ(read.as<QFont>(AttributeKey::font())->bold(), written.as<QFont>(AttributeKey::font())->bold());
        const QString* link = written.as<QString>(AttributeKey::link());
        const QString* readLink = read.as<QString>(AttributeKey::link());
        // A link that is lost or picked up from another run shows here; stopping on a mismatch
        // also keeps the comparison below from reading through null.
        ASSERT_EQ(readLink != nullptr, link != nullptr);
        if (link) {
            EXPECT_EQ(*readLink, *link);
        }
    }
}
