/*
 * Exercises the text views from the outside: what string() and the document hold after setting,
 * typing and rendering, how often a render happens, and which pixels end up on screen. Stylers
 * that count or fail stand in where only the control flow matters, while the drawing tests use the
 * real styler with a fixed configuration. The helpers turn a piece of text into a position, a
 * position into a rectangle, and a view into an image, so colours can be checked where the layout
 * really put things.
 */
#include "TestStylers.h"

#include "Tern/TernErrors.h"
#include "Tern/TextDocumentConversion.h"
#include "Tern/views/TernTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <vector>

using namespace tern;

namespace {

// Counts renders: styleDocument is the last call of every one.
class CountingStyler : public terntest::RecordingStyler {
public:
    int renders = 0;
    void styleDocument(AttributedString& string) override
    {
        ++renders;
        RecordingStyler::styleDocument(string);
    }
};

// Fails in the last styling call, after the parsing and the other styling have gone through, with
// the error type that setString catches.
class FailingStyler : public terntest::RecordingStyler {
public:
    void styleDocument(AttributedString&) override { throw TernError(TernErrors::astRenderingError); }
};

// Holds one of each thing the layout manager marks: a code block, nested quotes and a thematic
// break. Both drawing tests use it.
const QString sample = QStringLiteral("# Notes\n\nSome text before the code.\n\n```\nint a = 1;\nint b = 2;\n```\n\n"
                                      "> Outer quote\n>\n> > Inner quote\n\n---\n\nAfter the rule.\n");

// Events are processed between showing and grabbing, so that the pending show and layout work is
// done before the picture is taken.
QImage shown(QWidget& view)
{
    view.show();
    QApplication::processEvents();
    return view.grab().toImage();
}

// Where a laid-out character is drawn in the view.
QRectF characterRect(TernTextView& view, int position)
{
    // Qt's line lookup and cursorToX count from the block's start, so the block's position is
    // subtracted. The result is in document coordinates, which match the viewport only while the
    // view is not scrolled, and its width of 1 marks the character's left edge, not its glyph.
    const QTextBlock block = view.document()->findBlock(position);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    const QPointF origin = view.document()->documentLayout()->blockBoundingRect(block).topLeft();
    const double x = line.cursorToX(position - block.position());
    return QRectF(origin.x() + x, origin.y() + line.y(), 1, line.height());
}

// An index in string() serves as a document position too, since each U+2029 in the string matches
// one block separator. If the text is not found the test is marked failed but goes on with -1.
int positionOf(TernTextView& view, const QString& text)
{
    const int index = int(view.string().indexOf(text));
    EXPECT_GE(index, 0) << text.toStdString();
    return index;
}

// Looks for an exact match, so a shade blended by antialiasing does not count.
bool hasColor(const QImage& image, QColor color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(TernTextView, SettingMarkdownShowsTheRenderedCharacters)
{
    auto styler = std::make_shared<CountingStyler>();
    TernTextView view(QRect(0, 0, 300, 200), styler);
    view.setString(QStringLiteral("- a\n- b"));
    // The separator between the items is U+2029, one paragraph end, hence the two blocks checked
    // below.
    EXPECT_EQ(view.string(), QStringLiteral("\u2022\ta\u2029\u2022\tb"));
    EXPECT_EQ(styler->renders, 1);
    EXPECT_EQ(view.document()->blockCount(), 2);

    // The same text again does not render; the Markdown again does, as the view now holds the rendering.
    view.setString(view.string());
    EXPECT_EQ(styler->renders, 1);
    view.setString(QStringLiteral("- a\n- b"));
    EXPECT_EQ(styler->renders, 2);

    // Canonically equivalent text counts as the same.
    view.setString(QStringLiteral("caf\u00e9"));
    // The count is taken after the first spelling has rendered, so only the second call is
    // measured. Decomposed, U+00E9 is e followed by U+0301, so setString sees no difference and
    // returns before rendering.
    const int renders = styler->renders;
    view.setString(QStringLiteral("cafe\u0301"));
    EXPECT_EQ(styler->renders, renders);
}

// Typing reaches the string through the textChanged connection, which copies the raw text when the
// view is not replacing it itself.
TEST(TernTextView, WhatAPersonTypesBecomesTheText)
{
    auto styler = std::make_shared<CountingStyler>();
    TernTextView view(QRect(0, 0, 300, 200), styler);
    view.setString(QStringLiteral("a\n\nb"));
    QTextCursor cursor(view.document());
    // The cursor has to stand after the b for the typed letter to extend the last paragraph.
    cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    QTest::keyClicks(&view, QStringLiteral("c"));
    EXPECT_EQ(view.string(), QStringLiteral("a\u2029bc"));
    view.renderMarkdown();
    EXPECT_EQ(view.string(), QStringLiteral("a\u2029bc"));
    // One render came from setString and one from the explicit call, so the key press caused none.
    EXPECT_EQ(styler->renders, 2);
}

TEST(TernTextView, RenderMarkdownParsesWhatTheViewShows)
{
    auto styler = std::make_shared<CountingStyler>();
    TernTextView view(QRect(0, 0, 300, 200), styler);
    view.setString(QStringLiteral("*a*"));
    view.renderMarkdown();
    // The third entry from the end of the log belongs to the second render, which parsed the "a"
    // in view and not the "*a*" first set.
    EXPECT_EQ(styler->calls.mid(styler->calls.size() - 3).first(), QStringLiteral("text:a"));
    EXPECT_EQ(styler->renders, 2);

    // A new styler waits for the next render.
    auto next = std::make_shared<CountingStyler>();
    // This only swaps the pointer, so the count of the new styler stays 0 until something renders.
    view.setStyler(next);
    EXPECT_EQ(next->renders, 0);
    view.renderMarkdown();
    EXPECT_EQ(next->renders, 1);
}

// Both ways of failing keep the text. setString puts the plain text in first and swallows the
// error, while renderMarkdown lets it through but throws before it clears the document.
TEST(TernTextView, AFailedRenderLeavesThePlainText)
{
    TernTextView view(QRect(0, 0, 300, 200), std::make_shared<FailingStyler>());
    view.setString(QStringLiteral("# plain"));
    EXPECT_EQ(view.string(), QStringLiteral("# plain"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("# plain"));
    EXPECT_THROW(view.renderMarkdown(), TernError);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("# plain"));
}

TEST(TernTextView, DrawsCodePanelsQuoteStripesAndRules)
{
    const auto configuration = terntest::testConfiguration();
    TernTextView view(QRect(0, 0, 420, 420), std::make_shared<TernStyler>(configuration));
    view.setString(sample);
    const QImage image = shown(view);
    // The image covers the whole widget with its frame, whereas character rectangles are measured
    // in the viewport, so each probe is moved by this offset.
    const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));

    // Inside the code panel: just left of the code's first character, where no glyph is.
    const QRectF code = characterRect(view, positionOf(view, QStringLiteral("int a")));
    // Three pixels left of the code is still on the panel only because the panel reaches out by
    // its inset; 2 down keeps the probe within the line.
    EXPECT_EQ(image.pixelColor((code.topLeft() + offset + QPointF(-3, 2)).toPoint()),
              configuration.colors->codeBlockBackground());

    // The inner quote's two stripes at 0 and 12 from the line's start, the outer quote's one.
    const QRectF inner = characterRect(view, positionOf(view, QStringLiteral("Inner")));
    // Each probe sits 2 pixels inside a stripe's left edge. For the stripe at 12 that is the
    // document margin plus 14, at half the height of the line.
    for (double stripe : {0.0, 12.0}) {
        const QPoint at =
            (QPointF(view.document()->documentMargin() + stripe + 2, inner.center().y()) + offset).toPoint();
        EXPECT_EQ(image.pixelColor(at), configuration.colors->quoteStripe()) << stripe;
    }

    // The rule's middle row.
    const QRectF rule = characterRect(view, positionOf(view, QStringLiteral("\u200B")));
    // The break is shown as a zero-width space, which is what positionOf can search for. The rule
    // spans the row, so 200 is just a point well inside the 420 pixel view.
    const QPoint middle = (QPointF(200, rule.center().y()) + offset).toPoint();
    EXPECT_EQ(image.pixelColor(middle), configuration.colors->thematicBreak());

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(folder);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/TernTextView.png")));
}

// HTML blocks are drawn as Qt draws HTML: a comment takes no room, other HTML shows its text (here in
// bold), and no source is shown.
TEST(TernTextView, HtmlBlocksAreDrawnNotShownAsSource)
{
    TernTextView view(QRect(0, 0, 400, 300), std::make_shared<TernStyler>(terntest::testConfiguration()));
    view.setString(QStringLiteral("Before\n\n<!-- a comment\nover two lines -->\n\n<div><b>Bold</b> html</div>\n\n"
                                  "After\n"));
    EXPECT_EQ(view.document()->toPlainText(), QStringLiteral("Before\nBold html\nAfter"));
    // The comment leaves no block behind, so the HTML comes directly after "Before" as block 1.
    const QTextBlock html = view.document()->findBlockByNumber(1);
    // Qt starts a new fragment where the format changes, so the bold word stands alone and " html"
    // follows in another.
    EXPECT_EQ(html.begin().fragment().text(), QStringLiteral("Bold"));
    EXPECT_EQ(html.begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // A document of nothing but a comment is empty.
    view.setString(QStringLiteral("<!-- only this -->\n"));
    EXPECT_EQ(view.document()->toPlainText(), QString());
    // A QTextDocument keeps one block even when it has no text.
    EXPECT_EQ(view.document()->blockCount(), 1);
}

// Nested lists, measured where the laid-out document draws them: the bullet ends and its item's
// text begins the same distance apart at every depth (the spacing after the prefix).
TEST(TernTextView, TheGapBetweenBulletAndTextIsTheSameAtEveryDepth)
{
    const auto configuration = terntest::testConfiguration();
    TernTextView view(QRect(0, 0, 600, 400), std::make_shared<TernStyler>(configuration));
    view.setString(QStringLiteral("- one\n  - two\n    - three\n      - four\n"));
    std::vector<double> gaps;
    // Lies left of every text position, so the first item passes the comparison too.
    double previousText = -1;
    for (const char* word : {"one", "two", "three", "four"}) {
        const int text = positionOf(view, QLatin1String(word));
        // The gap is measured from the tab just before the word, so the loop must stop if the two
        // characters there are not the bullet and its tab.
        ASSERT_EQ(view.string().mid(text - 2, 2), QStringLiteral("\u2022\t")) << word;
        // The bullet's end is where the tab after it begins.
        const double bulletEnd = characterRect(view, text - 1).left();
        const double textStart = characterRect(view, text).left();
        gaps.push_back(textStart - bulletEnd);
        EXPECT_GT(textStart, previousText) << word << " is nested deeper than the item before";
        previousText = textStart;
    }
    for (size_t depth = 0; depth < gaps.size(); ++depth) {
        // The gaps may miss the configured spacing by 1 but each other by only 0.5 from the first.
        // With a spacing of 10, a first gap of 10.8 passes, and the deeper ones must then lie
        // between 10.3 and 11.0.
        EXPECT_NEAR(gaps[depth], configuration.listItemOptions.spacingAfterPrefix, 1.0) << "depth " << depth + 1;
        EXPECT_NEAR(gaps[depth], gaps[0], 0.5) << "depth " << depth + 1;
    }
}

// Both views share one styler and get the same text, so any difference could come only from the
// layout manager. That one only paints, which is why string and HTML must be equal and the
// outlines show up in the image alone.
TEST(TernDebugTextView, OutlinesItsLinesAndShowsTheSameText)
{
    auto styler = std::make_shared<TernStyler>(terntest::testConfiguration());
    TernDebugTextView debug(QRect(0, 0, 420, 420), styler);
    TernTextView plain(QRect(0, 0, 420, 420), styler);
    debug.setString(sample);
    plain.setString(sample);
    EXPECT_EQ(debug.string(), plain.string());
    EXPECT_EQ(debug.document()->toHtml(), plain.document()->toHtml());

    const QImage image = shown(debug);
    // Finding the colours anywhere is enough here, which tells something only as long as the
    // configured styles use neither pure blue nor pure red.
    EXPECT_TRUE(hasColor(image, Qt::blue));
    EXPECT_TRUE(hasColor(image, Qt::red));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/TernDebugTextView.png")));
}
