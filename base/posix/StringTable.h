#pragma once
#include <QHash>
#include <QString>

namespace platformlibposix {

// One localized string table compiled in as a Qt resource (":/strings/<name>.strings").
// The file is UTF-8, one "KEY=text" per line; blank lines and lines starting with "#" are
// skipped; in the text "\n", "\t" and "\\" stand for a line break, a tab and a backslash.
class StringTable {
public:
    // The table of that name, read once per process; empty when there is no such resource.
    static const StringTable& named(const QString& name);

    // Parses the content of a table file.
    static StringTable parse(const QByteArray& content);

    // The text of the key, or a null string when the table has none.
    QString text(const QString& key) const { return m_texts.value(key); }
    QStringList keys() const { return m_texts.keys(); }
    qsizetype size() const { return m_texts.size(); }

private:
    QHash<QString, QString> m_texts;
};

} // namespace platformlibposix
