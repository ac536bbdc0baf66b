// The Markdown module on a generated 1 MB document (headings, paragraphs with emphasis, links and
// inline code, lists, quotes, fenced code). Goals: HTML with "unsafe" in 100 ms or less and at most
// 1.1x a bare cmark_markdown_to_html of the same bytes; the styled text shown in a QTextDocument in at
// most 1.5x Qt's own QTextDocument::setMarkdown; one 800 x 600 page of it painted by a TernTextView in
// 16 ms or less and at most 1.3x a plain QTextEdit showing the same document. The What's New page of
// the same text as a 1 MB notes file: its HTML (read, digest, render, template) in 100 ms or less, and
// with the page set into a QTextBrowser at most 1.5x Qt's own setMarkdown.
#include "MedianTimeReporter.h"

#include "Tern/TernAttributedString.h"
#include "Tern/TernStyler.h"
#include "Tern/TextDocumentConversion.h"
#include "Tern/views/TernTextView.h"
#include "info/WhatsNewNotes.h"
#include "info/WhatsNewPage.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

QString makeMarkdown(qsizetype targetBytes)
{
    QString text;
    for (int i = 0; text.size() < targetBytes; ++i) {
        const QString n = QString::number(i);
        text += QStringLiteral("## Section ") + n + QStringLiteral("\n\n");
        text += QStringLiteral("A paragraph with *emphasis*, **strong words**, a [link](https://example.com/") + n +
                QStringLiteral(" \"title\") and `inline code` that runs on\nover a soft break to a second line.\n\n");
        text += QStringLiteral("- first item ") + n +
                QStringLiteral("\n- second item with *style*\n  1. nested one\n"
                               "  2. nested two\n- third item\n\n");
        text += QStringLiteral("> A quote of section ") + n + QStringLiteral("\n> > and a quote inside it\n\n");
        text += QStringLiteral("```cpp\nint value") + n + QStringLiteral(" = 42;\nreturn value;\n```\n\n");
    }
    return text;
}

const QString& markdown()
{
    static const QString text = makeMarkdown(1000 * 1000);
    return text;
}

void HtmlTern(benchmark::State& state)
{
    const tern::Tern document{markdown()};
    for (auto _ : state) {
        const QString html = document.renderHTML(tern::TernOptions::unsafe);
        benchmark::DoNotOptimize(html.constData());
    }
}

void HtmlBareCmark(benchmark::State& state)
{
    // The same conversion Tern does on the way in and out, so that only the wrapping differs.
    for (auto _ : state) {
        const QByteArray bytes = markdown().toUtf8();
        char* html = cmark_markdown_to_html(bytes.constData(), size_t(bytes.size()), CMARK_OPT_UNSAFE);
        const QString text = QString::fromUtf8(html);
        std::free(html);
        benchmark::DoNotOptimize(text.constData());
    }
}

QFont pixelFont(const char* family, int pixels, bool bold = false)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

std::shared_ptr<tern::TernStyler> makeStyler()
{
    using namespace tern;
    TernStylerConfiguration configuration;
    configuration.fonts = std::make_shared<StaticFontCollection>(
        pixelFont("DejaVu Sans", 28, true), pixelFont("DejaVu Sans", 22, true), pixelFont("DejaVu Sans", 18, true),
        pixelFont("DejaVu Sans", 16, true), pixelFont("DejaVu Sans", 14, true), pixelFont("DejaVu Sans", 13, true),
        pixelFont("DejaVu Sans", 13), pixelFont("DejaVu Sans Mono", 12), pixelFont("DejaVu Sans", 13));
    const QColor text(0x202020);
    configuration.colors = std::make_shared<StaticColorCollection>(
        text, text, text, text, text, text, text, QColor(0x803030), QColor(0x2050c0), QColor(0x505050),
        QColor(0xc0c0c0), QColor(0xa0a0a0), text, QColor(0xf4f4f4));
    configuration.paragraphStyles = std::make_shared<StaticParagraphStyleCollection>();
    configuration.listItemOptions = {2, 6, 2, 2};
    configuration.quoteStripeOptions = {3, 8};
    configuration.thematicBreakOptions = {1, 0};
    configuration.codeBlockOptions = {6};
    return std::make_shared<TernStyler>(configuration);
}

void StyledTern(benchmark::State& state)
{
    const tern::Tern document{markdown()};
    const std::shared_ptr<tern::TernStyler> styler = makeStyler();
    for (auto _ : state) {
        const tern::AttributedString string = document.renderAttributedString(tern::TernOptions::default_, styler);
        QTextDocument shown;
        tern::writeToTextDocument(string, shown);
        benchmark::DoNotOptimize(shown.characterCount());
    }
}

void StyledQtMarkdown(benchmark::State& state)
{
    for (auto _ : state) {
        QTextDocument shown;
        shown.setMarkdown(markdown());
        benchmark::DoNotOptimize(shown.characterCount());
    }
}

// The notes file of the What's New page, written once.
const QString& notesFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("WhatsNew.md"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(markdown().toUtf8());
        return file;
    }();
    return path;
}

QString whatsNewHtml()
{
    const std::optional<QString> notes = whatsnew::readNotes(notesFile());
    if (notes)
        benchmark::DoNotOptimize(whatsnew::digestOf(*notes).constData());
    return whatsnew::pageHtml(notes);
}

void WhatsNewHtml(benchmark::State& state)
{
    for (auto _ : state) {
        const QString html = whatsNewHtml();
        benchmark::DoNotOptimize(html.constData());
    }
}

void WhatsNewTextBrowser(benchmark::State& state)
{
    for (auto _ : state) {
        QTextBrowser browser;
        browser.setHtml(whatsNewHtml());
        benchmark::DoNotOptimize(browser.document()->characterCount());
    }
}

// Paints the viewport of a view scrolled to the middle of the document.
void paintPage(benchmark::State& state, QTextEdit& view)
{
    // Shown and laid out first, as on a screen, so that the middle is where the scroll bar says.
    view.show();
    QApplication::processEvents();
    view.document()->documentLayout()->blockBoundingRect(view.document()->lastBlock());
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QImage page(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&page);
        benchmark::DoNotOptimize(page.constBits());
    }
}

void PaintTernTextView(benchmark::State& state)
{
    tern::TernTextView view(QRect(0, 0, 800, 600), makeStyler());
    view.setString(markdown());
    paintPage(state, view);
}

void PaintPlainTextEdit(benchmark::State& state)
{
    QTextEdit view;
    view.setGeometry(0, 0, 800, 600);
    const tern::AttributedString string =
        tern::Tern{markdown()}.renderAttributedString(tern::TernOptions::default_, makeStyler());
    tern::writeToTextDocument(string, *view.document());
    paintPage(state, view);
}

void printRatio(MedianTimeReporter& reporter, const char* what, const char* ours, const char* base)
{
    const double a = reporter.times[ours];
    const double b = reporter.times[base];
    if (a > 0 && b > 0)
        std::printf("%s: %.1f ms against %.1f ms, %.2fx\n", what, a, b, a / b);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    for (auto* b : {benchmark::RegisterBenchmark("Html1MB/tern", HtmlTern),
                    benchmark::RegisterBenchmark("Html1MB/bareCmark", HtmlBareCmark)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    for (auto* b : {benchmark::RegisterBenchmark("Styled1MB/tern", StyledTern),
                    benchmark::RegisterBenchmark("Styled1MB/qtSetMarkdown", StyledQtMarkdown)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    for (auto* b : {benchmark::RegisterBenchmark("WhatsNew1MB/html", WhatsNewHtml),
                    benchmark::RegisterBenchmark("WhatsNew1MB/textBrowser", WhatsNewTextBrowser)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    for (auto* b : {benchmark::RegisterBenchmark("PaintPage/ternTextView", PaintTernTextView),
                    benchmark::RegisterBenchmark("PaintPage/plainTextEdit", PaintPlainTextEdit)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "HTML of 1 MB, Tern against bare cmark", "Html1MB/tern", "Html1MB/bareCmark");
    printRatio(reporter, "Styled 1 MB in a QTextDocument, Tern against Qt's setMarkdown", "Styled1MB/tern",
               "Styled1MB/qtSetMarkdown");
    printRatio(reporter, "What's New page of 1 MB in a QTextBrowser against Qt's setMarkdown",
               "WhatsNew1MB/textBrowser", "Styled1MB/qtSetMarkdown");
    printRatio(reporter, "One 800 x 600 page painted, TernTextView against a plain QTextEdit", "PaintPage/ternTextView",
               "PaintPage/plainTextEdit");
    benchmark::Shutdown();
    return 0;
}
