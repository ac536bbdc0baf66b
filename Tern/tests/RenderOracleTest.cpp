// Tern's text renderers against Debian's cmark command run on the same file: the output must
// be the same, byte for byte.
#include "Tern/Tern.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tern;

namespace {

// Pairs the arguments for the cmark command with the Tern call that must give the same output.
// Both sides have to ask for the same options and width; the name serves only to label a failure.
struct OracleCase {
    const char* name;
    QStringList arguments;
    std::function<QString(const Tern&)> render;
};

QString fixturePath(const char* name)
{
    return QStringLiteral(KESTRIN_TEST_DATA "/oracle/%1.md").arg(QLatin1String(name));
}

// The file name goes after the options. A run that takes over ten seconds or exits with a nonzero
// code fails the test, but whatever was printed is still returned.
QByteArray runCmark(const QString& tool, const QStringList& arguments, const QString& file)
{
    QProcess process;
    process.start(tool, QStringList(arguments) << file);
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    return process.readAllStandardOutput();
}

// The widths 40 and 20 appear on both sides of their cases and must be changed together. For man
// the command gets no width, so Tern is given 0, the command's own default, which means no
// wrapping.
std::vector<OracleCase> oracleCases()
{
    return {
        {"html default", {}, [](const Tern& t) { return t.renderHTML(TernOptions::default_); }},
        {"html unsafe", {"--unsafe"}, [](const Tern& t) { return t.renderHTML(TernOptions::unsafe); }},
        {"html smart", {"--smart"}, [](const Tern& t) { return t.renderHTML(TernOptions::smart); }},
        {"html hardbreaks", {"--hardbreaks"}, [](const Tern& t) { return t.renderHTML(TernOptions::hardBreaks); }},
        {"html sourcepos", {"--sourcepos"}, [](const Tern& t) { return t.renderHTML(TernOptions::sourcePos); }},
        {"xml", {"--to", "xml"}, [](const Tern& t) { return t.renderXML(TernOptions::default_); }},
        {"latex 40",
         {"--to", "latex", "--width", "40"},
         [](const Tern& t) { return t.renderLaTeX(TernOptions::default_, 40); }},
        {"man", {"--to", "man"}, [](const Tern& t) { return t.renderGroff(TernOptions::default_, 0); }},
        {"commonmark 20",
         {"--to", "commonmark", "--width", "20"},
         [](const Tern& t) { return t.renderCommonMark(TernOptions::default_, 20); }},
    };
}

} // namespace

TEST(RenderOracle, EveryFormatMatchesTheCmarkCommand)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (tool.isEmpty())
        GTEST_SKIP() << "Debian's cmark command is not installed (package cmark)";

    // "nul" holds U+0000 in every kind of block and inline: each becomes U+FFFD and nothing after it is lost.
    for (const char* fixture : {"blocks", "inline", "lists", "nul"}) {
        QFile file(fixturePath(fixture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fixture;
        const Tern markdown{QString::fromUtf8(file.readAll())};
        // Four fixtures by nine cases make 36 comparisons, and the cmark command is started anew
        // for each.
        for (const OracleCase& oracle : oracleCases()) {
            SCOPED_TRACE(std::string(fixture) + " / " + oracle.name);
            const QByteArray expected = runCmark(tool, oracle.arguments, fixturePath(fixture));
            // Without this an empty rendering would pass whenever the command printed nothing.
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(oracle.render(markdown).toUtf8().toStdString(), expected.toStdString());
        }
    }
}
