/*
 * Formats and parses RFC 3339 times by fixed byte positions. Parsing first checks the 19-byte date
 * and time with matchesPattern, which makes the digit reads at known offsets valid, and then
 * chooses by what follows: milliseconds with Z, a plain Z, or a numeric offset.
 */
#include "crashreport/support/NightjarRFC3339DateTool.h"

#include <QTimeZone>

#include <cmath>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// In the pattern, 'd' stands for one digit and other characters for themselves. Only the start of
// the text is compared, so longer text also matches and callers check the size where it matters.
bool matchesPattern(const QByteArray& text, const char* pattern)
{
    for (int i = 0; pattern[i]; ++i) {
        if (i >= text.size())
            return false;
        if (pattern[i] == 'd' ? !isDigit(text[i]) : text[i] != pattern[i])
            return false;
    }
    return true;
}

// The caller must have matched digits at these positions, as nothing is checked here.
int digitsValue(const QByteArray& text, int at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (text[at + i] - '0');
    return value;
}

} // namespace

QString NightjarRFC3339DateTool::stringFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDateTime NightjarRFC3339DateTool::dateFromString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (!matchesPattern(bytes, "dddd-dd-ddTdd:dd:dd"))
        return {};
    const QDate day(digitsValue(bytes, 0, 4), digitsValue(bytes, 5, 2), digitsValue(bytes, 8, 2));
    const QTime time(digitsValue(bytes, 11, 2), digitsValue(bytes, 14, 2), digitsValue(bytes, 17, 2));
    // The pattern admits digits that form no real date or time, such as 2023-02-30 or 25:00:00.
    if (!day.isValid() || !time.isValid())
        return {};
    const QDateTime seconds(day, time, Qt::UTC);
    const QByteArray rest = bytes.mid(19);
    if (rest.size() == 5 && matchesPattern(rest, ".dddZ"))
        return seconds.addMSecs(digitsValue(rest, 1, 3));
    if (rest == "Z")
        return seconds;
    if (rest.size() == 5 && (rest[0] == '+' || rest[0] == '-') && matchesPattern(rest.mid(1), "dddd")) {
        const int offsetMinutes = digitsValue(rest, 1, 2) * 60 + digitsValue(rest, 3, 2);
        // Local time is ahead of UTC for '+', so the offset is subtracted: 12:00:00+0130 has 90
        // minutes, adds -5400 seconds and gives 10:30:00 UTC.
        return seconds.addSecs((rest[0] == '+' ? -60 : 60) * offsetMinutes);
    }
    return {};
}

QString NightjarRFC3339DateTool::stringFromUnixTimestamp(double seconds)
{
    return stringFromDate(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC));
}

bool NightjarRFC3339DateTool::isLikelyRFC3339String(const QString& text)
{
    return text.size() >= 19 && matchesPattern(text.toUtf8(), "dddd-dd-ddTdd:dd:dd");
}
