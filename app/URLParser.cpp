/*
 * Cuts a URL's query into pieces once, in the constructor, and finds values in them by their
 * prefix.
 */
#include "app/URLParser.h"

URLParser::URLParser(const QString& urlString)
{
    const qsizetype question = urlString.indexOf('?');
    if (question < 0)
        return;
    qsizetype at = question;
    while (at < urlString.size()) {
        while (at < urlString.size() && (urlString[at] == '?' || urlString[at] == '&'))
            ++at;
        if (at >= urlString.size())
            break;
        qsizetype end = urlString.indexOf('&', at);
        if (end < 0)
            end = urlString.size();
        m_keyValues << urlString.mid(at, end - at);
        at = end;
    }
}

QString URLParser::valueForKey(const QString& key) const
{
    const QString prefix = key + '=';
    for (const QString& piece : m_keyValues)
        if (piece.size() > prefix.size() && piece.startsWith(prefix))
            return piece.mid(prefix.size());
    return QString();
}
