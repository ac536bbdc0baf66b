/*
 * Checks the HTML page that pageHtml builds for its three inputs: notes that convert, notes that
 * are absent and a conversion that throws. expectedPage holds the fixed text around the body, so
 * each test states only the body it expects.
 */
#include "info/WhatsNewPage.h"
#include "Tern/Tern.h"
#include "Tern/TernErrors.h"

#include <QStringList>

#include <gtest/gtest.h>

using whatsnew::pageHtml;

namespace {

QString expectedPage(const QString& body)
{
    return QStringLiteral("<!doctype html>\n<html lang=en>\n<head>\n<meta charset=utf-8>\n<title>What's New</title>\n"
                          "<link rel=\"stylesheet\" href=\"markdown.css\">\n</head>\n<body>\n") +
           body + QStringLiteral("\n</body>\n</html>");
}

} // namespace

TEST(WhatsNewPage, TheNotesGoIntoTheElevenLineTemplateWithTheirRawHtml)
{
    const QString notes = QStringLiteral("# Title\n\n<div class=\"raw\">kept</div>\n\nText *em*.\n");
    const QString page = pageHtml(notes);
    // Rendered with the option that keeps raw HTML, so a pageHtml that dropped the div would not
    // match.
    const QString body = tern::Tern{notes}.renderHTML(tern::TernOptions::unsafe);
    EXPECT_EQ(page, expectedPage(body));
    const QStringList lines = page.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[5], QStringLiteral("<link rel=\"stylesheet\" href=\"markdown.css\">"));
    EXPECT_TRUE(page.contains(QStringLiteral("<div class=\"raw\">kept</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Title</h1>")));
    EXPECT_FALSE(page.endsWith(QLatin1Char('\n')));
}

TEST(WhatsNewPage, MissingNotesShowThatTheyCannotBeRead)
{
    EXPECT_EQ(pageHtml(std::nullopt),
              expectedPage(QStringLiteral("<p>Unable to access What's New information.</p>\n")));
}

TEST(WhatsNewPage, AFailedConversionShowsItsMessage)
{
    // Takes the place of the real converter, to reach the error path with notes that would
    // convert.
    const auto failing = [](const QString&) -> QString { throw tern::TernError(tern::TernErrors::markdownToASTError); };
    EXPECT_EQ(pageHtml(QStringLiteral("# x"), failing),
              expectedPage(QStringLiteral("<p>Unable to convert Markdown</p>")));
}
