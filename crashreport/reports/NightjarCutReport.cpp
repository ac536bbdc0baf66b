/*
 * Rescues JSON reports whose writing stopped midway. NightjarCompleteCutReport scans the bytes
 * once, remembers the last point where the text can be cut cleanly, and closes the containers open
 * there. It follows strings and nesting but does not validate, so NightjarCutReportNamingItsCrash
 * still parses the result and checks that it names a crash. Trailing NUL bytes have to be removed
 * before the end marker is looked for, since they do not count as white space there.
 */
#include "crashreport/reports/NightjarCutReport.h"

#include "crashreport/capture/ReportWriter.h"
#include "crashreport/support/NightjarJSON.h"

namespace {

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The index of the quote that ends the string opened at `open`; -1 when the data ends first.
qsizetype stringEnd(const QByteArray& data, qsizetype open)
{
    // Skipping the byte after a backslash keeps an escaped quote from ending the string, while a
    // quote after an escaped backslash still does.
    for (qsizetype i = open + 1; i < data.size(); ++i) {
        if (data[i] == '\\')
            ++i;
        else if (data[i] == '"')
            return i;
    }
    return -1;
}

} // namespace

// For {"a":1,"b":[2,3 the last safe point is after the 2: the 3 touches the end of the data and
// might be the start of 35. The text is cut there, the containers [ and { are closed from the
// inside out, and {"a":1,"b":[2]} comes back.
std::optional<QByteArray> NightjarCompleteCutReport(const QByteArray& data)
{
    QByteArray open;           // '{' or '[' of every container still open
    bool expectingKey = false; // inside an object, before a member's name
    qsizetype cut = -1;        // the end of the last complete element
    QByteArray openAtCut;
    const auto completeUpTo = [&](qsizetype end) {
        cut = end;
        openAtCut = open;
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (isWhiteSpace(c) || c == ':')
            continue;
        if (c == '{' || c == '[') {
            open.append(c);
            expectingKey = c == '{';
            // An empty container is valid, so the text may be cut right after the opening bracket.
            completeUpTo(i + 1);
        } else if (c == '}' || c == ']') {
            if (open.isEmpty() || open.back() != (c == '}' ? '{' : '['))
                break;
            open.chop(1);
            expectingKey = false;
            // The safe point stays before this bracket, with the container still in openAtCut, so
            // the closing loop adds the bracket again and a whole document keeps its meaning.
            if (open.isEmpty())
                break; // the whole document, nothing was cut
            completeUpTo(i + 1);
        } else if (c == ',') {
            expectingKey = !open.isEmpty() && open.back() == '{';
        } else if (c == '"') {
            const qsizetype end = stringEnd(data, i);
            if (end < 0)
                break;
            // A name without its value is no complete member, so the safe point does not move past
            // a key.
            if (expectingKey)
                expectingKey = false;
            else
                completeUpTo(end + 1);
            i = end;
        } else {
            // A number or a literal ends where the next delimiter begins; one the data ends in may be cut.
            qsizetype end = i;
            while (end < data.size() && !isWhiteSpace(data[end]) && data[end] != ',' && data[end] != '}' &&
                   data[end] != ']')
                ++end;
            if (end == data.size())
                break;
            completeUpTo(end);
            // The loop's own increment then lands on the delimiter, which must still be handled as
            // a comma or bracket.
            i = end - 1;
        }
    }
    if (cut < 0)
        return std::nullopt;
    QByteArray completed = data.left(cut);
    for (qsizetype level = openAtCut.size() - 1; level >= 0; --level)
        completed.append(openAtCut[level] == '{' ? '}' : ']');
    return completed;
}

bool NightjarReportHasEndMarker(const QByteArray& data)
{
    // Matched byte for byte: the marker must follow another member, contain no spaces and close
    // the outermost object.
    static const QByteArray marker = QByteArray(",\"") + nightjar::kReportEndMarker + "\":true}";
    qsizetype end = data.size();
    while (end > 0 && isWhiteSpace(data[end - 1]))
        --end;
    return QByteArrayView(data).first(end).endsWith(marker);
}

std::optional<QVariantMap> NightjarCutReportNamingItsCrash(const QByteArray& data)
{
    if (NightjarReportHasEndMarker(data))
        return std::nullopt;
    const std::optional<QByteArray> completed = NightjarCompleteCutReport(data);
    std::optional<QVariantMap> report = completed ? NightjarJSONDictionaryFromData(*completed) : std::nullopt;
    // toMap() gives an empty map for a wrong kind, so a break anywhere in this chain ends in a
    // value that is not text and is turned down below.
    const QVariant type = report ? report->value(QStringLiteral("crash"))
                                       .toMap()
                                       .value(QStringLiteral("error"))
                                       .toMap()
                                       .value(QStringLiteral("type"))
                                 : QVariant();
    if (type.typeId() != QMetaType::QString)
        return std::nullopt;
    return report;
}

QByteArray NightjarWithoutUnfilledRoom(QByteArray data)
{
    qsizetype end = data.size();
    while (end > 0 && data[end - 1] == '\0')
        --end;
    data.truncate(end);
    return data;
}
