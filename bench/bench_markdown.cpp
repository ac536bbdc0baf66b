// The Markdown module on a generated 1 MB document (headings, paragraphs with emphasis, links and
// inline code, lists, quotes, fenced code). Goals: HTML with "unsafe" in 100 ms or less and at most
// 1.1x a bare cmark_markdown_to_html of the same bytes.
#include "MedianTimeReporter.h"

#include "Tern/Tern.h"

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
        text += QStringLiteral("A paragraph with *emphasis*, **strong words**, a [link](https://example.com/")
            + n + QStringLiteral(" \"title\") and `inline code` that runs on\nover a soft break to a second line.\n\n");
        text += QStringLiteral("- first item ") + n + QStringLiteral("\n- second item with *style*\n  1. nested one\n"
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
    for (auto* b : {benchmark::RegisterBenchmark("Html1MB/tern", HtmlTern),
                    benchmark::RegisterBenchmark("Html1MB/bareCmark", HtmlBareCmark)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "HTML of 1 MB, Tern against bare cmark", "Html1MB/tern", "Html1MB/bareCmark");
    benchmark::Shutdown();
    return 0;
}
