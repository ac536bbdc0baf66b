/*
 * Turns "KEY=text" resources into look-up tables and keeps each one for the life of the process. A
 * request by name takes a lock, and on first use reads and parses the resource.
 */
#include "base/posix/StringTable.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace platformlibposix {

namespace {

QString unescape(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept, as are both characters of
        // an unknown escape.
        if (c != u'\\' || i + 1 == text.size()) {
            result += c;
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n')
            result += u'\n';
        else if (next == u't')
            result += u'\t';
        else if (next == u'\\')
            result += u'\\';
        else
            result += c, result += next;
    }
    return result;
}

} // namespace

StringTable StringTable::parse(const QByteArray& content)
{
    StringTable table;
    const QString text = QString::fromUtf8(content);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        // Only the first "=" separates: "A = b=c" gives the key "A" and the text " b=c", its
        // leading space kept. A repeated key takes the later text.
        table.m_texts.insert(line.left(equals).trimmed().toString(), unescape(line.mid(equals + 1)));
    }
    return table;
}

const StringTable& StringTable::named(const QString& name)
{
    static QMutex lock;
    static std::map<QString, StringTable> tables;
    QMutexLocker guard(&lock);
    auto found = tables.find(name);
    if (found == tables.end()) {
        QFile file(QStringLiteral(":/strings/") + name + QStringLiteral(".strings"));
        StringTable table;
        if (file.open(QIODevice::ReadOnly))
            table = parse(file.readAll());
        // A missing resource is stored as an empty table, so it is not looked for again. Map
        // entries stay put on later insertions, which keeps returned references valid.
        found = tables.emplace(name, std::move(table)).first;
    }
    return found->second;
}

} // namespace platformlibposix
