/*
 * Converts text between the line ends of card records and those of the model.
 */
#include "walletmodel/RecordLineEnds.h"

namespace RecordLineEnds {

QString toModel(const QString& stored)
{
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i] != u'\r') {
            text += stored[i];
            continue;
        }
        text += u'\n';
        // Skips the LF of a pair, so "a\r\n\rb" becomes "a\n\nb" and not three line ends.
        if (i + 1 < stored.size() && stored[i + 1] == u'\n')
            ++i;
    }
    return text;
}

QString toRecord(const QString& text)
{
    QString stored;
    stored.reserve(text.size() + text.count(u'\n'));
    for (const QChar c : text) {
        // Dropping every CR first keeps text that already has CR LF from becoming CR CR LF.
        if (c == u'\r')
            continue;
        if (c == u'\n')
            stored += u'\r';
        stored += c;
    }
    return stored;
}

} // namespace RecordLineEnds
