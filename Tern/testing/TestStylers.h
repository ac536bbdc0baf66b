/*
 * Shared helpers for the styler tests. RecordingStyler stands in for a real styler: its overrides
 * pass their arguments to log, which appends one line to calls, so a test can compare the order of
 * the calls and the text each one saw. It leaves the strings unchanged, so what a visitor builds
 * with it carries no styling of its own. The functions below instead supply a real TernStyler with
 * known values.
 */
#pragma once
#include "Tern/Styler.h"
#include "Tern/TernStyler.h"

#include <QStringList>

#include <memory>

namespace terntest {

// Logs every call with its arguments and the string's characters at that moment.
class RecordingStyler : public tern::Styler {
public:
    // Oldest first and never cleared here, so a styler used for two visits holds the calls of
    // both.
    QStringList calls;

    void styleDocument(tern::AttributedString& s) override { log(s, "document"); }
    void styleBlockQuote(tern::AttributedString& s, int depth) override { log(s, "blockQuote", depth); }
    void styleList(tern::AttributedString& s, int depth) override { log(s, "list", depth); }
    void styleListItemPrefix(tern::AttributedString& s) override { log(s, "listItemPrefix"); }
    // The length is cut down to int for the log, which is enough for short test prefixes.
    void styleItem(tern::AttributedString& s, qsizetype length) override { log(s, "item", int(length)); }
    void styleCodeBlock(tern::AttributedString& s, const std::optional<QString>& info) override
    {
        // The -1 leaves the number out, so that only the info shows: "codeBlock(sh):".
        log(s, "codeBlock", -1, info);
    }
    void styleHtmlBlock(tern::AttributedString& s) override { log(s, "htmlBlock"); }
    void styleCustomBlock(tern::AttributedString& s) override { log(s, "customBlock"); }
    void styleParagraph(tern::AttributedString& s) override { log(s, "paragraph"); }
    void styleHeading(tern::AttributedString& s, int level) override { log(s, "heading", level); }
    void styleThematicBreak(tern::AttributedString& s) override { log(s, "thematicBreak"); }
    void styleText(tern::AttributedString& s) override { log(s, "text"); }
    void styleSoftBreak(tern::AttributedString& s) override { log(s, "softBreak"); }
    void styleLineBreak(tern::AttributedString& s) override { log(s, "lineBreak"); }
    void styleCode(tern::AttributedString& s) override { log(s, "code"); }
    void styleHtmlInline(tern::AttributedString& s) override { log(s, "htmlInline"); }
    void styleCustomInline(tern::AttributedString& s) override { log(s, "customInline"); }
    void styleEmphasis(tern::AttributedString& s) override { log(s, "emphasis"); }
    void styleStrong(tern::AttributedString& s) override { log(s, "strong"); }
    void styleLink(tern::AttributedString& s, const std::optional<QString>&, const std::optional<QString>& url) override
    {
        // Only the url is logged; the other optional has no name here and leaves no trace in the
        // entry.
        log(s, "link", -1, url);
    }
    void styleImage(tern::AttributedString& s, const std::optional<QString>&,
                    const std::optional<QString>& url) override
    {
        log(s, "image", -1, url);
    }

private:
    // "name(argument):characters", with U+2029 shown as "¶", U+2028 as "⏎" and a tab as "→".
    void log(const tern::AttributedString& s, const char* name, int number = -1,
             const std::optional<QString>& text = std::nullopt)
    {
        QString entry = QLatin1String(name);
        // Zero is a real argument, as in "list(0)" for an outermost list, so absence is marked by
        // a negative number.
        if (number >= 0)
            entry += QStringLiteral("(%1)").arg(number);
        // A missing text adds nothing while an empty one adds "()", so the two stay distinct in
        // the log.
        if (text)
            entry += QStringLiteral("(%1)").arg(*text);
        // A copy, because the replacements below must not reach the string being styled.
        QString shown = s.string();
        // Other special characters are kept as they are: a line feed or U+200B appears raw in the
        // entry, and expected values must spell it that way.
        shown.replace(QChar(0x2029), QStringLiteral("¶")).replace(QChar(0x2028), QStringLiteral("⏎"));
        shown.replace(QLatin1Char('\t'), QStringLiteral("→"));
        calls.append(entry + QLatin1Char(':') + shown);
    }
};

QFont pixelFont(const QString& family, int pixels, bool bold = false, bool italic = false);

// A TernStyler over DejaVu fonts, distinct colours and small round option values.
tern::TernStylerConfiguration testConfiguration();
std::shared_ptr<tern::TernStyler> testStyler();

} // namespace terntest
