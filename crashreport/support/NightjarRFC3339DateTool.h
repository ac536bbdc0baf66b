#pragma once

#include <QDateTime>
#include <QString>

// RFC 3339 times as the crash-reporting service writes them.
class NightjarRFC3339DateTool {
public:
    // "yyyy-MM-ddTHH:mm:ss.SSSZ" in UTC; empty for an invalid date.
    static QString stringFromDate(const QDateTime& date);
    // Tries, in order, "…ss.SSSZ", "…ssZ" and "…ss±hhmm"; an invalid date when none fits.
    static QDateTime dateFromString(const QString& text);
    static QString stringFromUnixTimestamp(double seconds);
    // A quick test without parsing: the first 19 bytes read "dddd-dd-ddTdd:dd:dd".
    static bool isLikelyRFC3339String(const QString& text);
};
