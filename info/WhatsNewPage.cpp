/*
 * Turns the notes into the complete HTML page of the What's New window. A page comes out even
 * without notes or after a failed conversion, as each case puts a translated line in place of the
 * text. The converter is a parameter, so the failure can be brought about at will.
 */
#include "info/WhatsNewPage.h"

#include "Tern/Tern.h"
#include "Tern/TernErrors.h"

#include <QCoreApplication>
#include <QStringList>

namespace whatsnew {

QString renderNotes(const QString& markdown) { return tern::Tern{markdown}.renderHTML(tern::TernOptions::unsafe); }

QString pageHtml(const std::optional<QString>& notes, const MarkdownToHtml& render)
{
    //: fallback markdown message
    const QString markdown =
        notes ? *notes : QCoreApplication::translate("WhatsNew", "Unable to access What's New information.");
    QString body;
    try {
        // The line for missing notes is converted as Markdown too. Only a TernError is replaced by
        // a message; another exception leaves this function.
        body = render(markdown);
    } catch (const tern::TernError&) {
        //: Unable to convert Markdown to HTML
        body = QCoreApplication::translate("WhatsNew", "<p>Unable to convert Markdown</p>");
    }
    // The body goes in unescaped, since it is already HTML.
    return QStringList{QStringLiteral("<!doctype html>"),
                       QStringLiteral("<html lang=en>"),
                       QStringLiteral("<head>"),
                       QStringLiteral("<meta charset=utf-8>"),
                       QStringLiteral("<title>What's New</title>"),
                       QStringLiteral("<link rel=\"stylesheet\" href=\"markdown.css\">"),
                       QStringLiteral("</head>"),
                       QStringLiteral("<body>"),
                       body,
                       QStringLiteral("</body>"),
                       QStringLiteral("</html>")}
        .join(QLatin1Char('\n'));
}

} // namespace whatsnew
