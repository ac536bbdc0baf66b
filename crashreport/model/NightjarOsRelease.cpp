/*
 * Reads an os-release file into a name and a version, either of which may be absent. The reader
 * gathers the bytes into a fixed buffer, the parser checks that they are UTF-8 and goes through
 * them line by line, and a helper takes the quotes off each value. It is all or nothing: one bad
 * line discards what earlier lines gave, so a caller gets values only from a file that parsed to
 * its end.
 */
#include "crashreport/model/NightjarOsRelease.h"

#include "crashreport/support/NightjarLog.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// os-release files run to a few hundred bytes; a bigger one is not what we expect to read.
constexpr size_t kLimit = 4096;

// An empty error means the release is usable. When error is set, release may already hold values
// from earlier lines, so the caller must look at error first.
struct ParseResult {
    NightjarOsRelease release;
    QString error;
};

// A value as the shell would read it: in double quotes with \" \\ \$ \` escapes, in single quotes
// as written, or bare.
std::optional<QString> unquoted(const QString& raw)
{
    if (raw.isEmpty() || (raw.front() != '"' && raw.front() != '\''))
        return raw;
    const QChar quote = raw.front();
    QString value;
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // The closing quote has to be the last character: "a" gives a, while "a"b gives nothing.
        if (c == quote)
            return i == raw.size() - 1 ? std::optional(value) : std::nullopt;
        // A backslash before any other character stays in the value, so "a\n" keeps both the
        // backslash and the n. The size test comes first because at(i + 1) must not go past the
        // end.
        if (quote == '"' && c == '\\' && i + 1 < raw.size() && QStringLiteral("\"\\$`").contains(raw.at(i + 1)))
            value += raw.at(++i);
        else
            value += c;
    }
    // The text ran out before the quote was closed.
    return std::nullopt;
}

ParseResult parse(const QByteArray& bytes)
{
    ParseResult result;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        result.error = QStringLiteral("not UTF-8 text");
        return result;
    }
    static const QRegularExpression assignment(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)=(.*)$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype number = 0; number < lines.size(); ++number) {
        // Trimming also removes the carriage return of a CRLF line, which would otherwise end up
        // after a closing quote and make the value invalid.
        const QString line = lines[number].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = assignment.match(line);
        const std::optional<QString> value = match.hasMatch() ? unquoted(match.captured(2)) : std::nullopt;
        if (!value) {
            result.error = QStringLiteral("line %1 is not a variable assignment").arg(number + 1);
            return result;
        }
        // Other variables are dropped only after their syntax was checked. When a key is repeated,
        // the last assignment wins.
        if (match.captured(1) == QLatin1String("NAME"))
            result.release.name = *value;
        else if (match.captured(1) == QLatin1String("VERSION_ID"))
            result.release.version = *value;
    }
    return result;
}

} // namespace

NightjarOsRelease nightjarReadOsRelease(const QString& path)
{
    const int file = open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not open os-release"));
        return {};
    }
    char buffer[kLimit];
    size_t length = 0;
    bool failed = false;
    // One read may return fewer bytes than asked for, so the loop goes on until end of file, an
    // error or a full buffer.
    while (length < kLimit) {
        const ssize_t got = read(file, buffer + length, kLimit - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        length += size_t(got);
    }
    close(file);
    // A file that fills the whole buffer may go on beyond it.
    if (failed || length >= kLimit) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not read os-release"));
        return {};
    }
    const ParseResult result = parse(QByteArray(buffer, qsizetype(length)));
    if (!result.error.isEmpty()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not read os-release: ") + result.error);
        return {};
    }
    return result.release;
}
