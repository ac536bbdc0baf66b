#pragma once
#include <QString>
#include <QStringList>

// The query of a URL as its "key=value" pieces, in order: everything up to the first "?" is
// skipped, the rest is cut at every "&", and "?" and "&" where a piece begins are skipped. Nothing
// is percent-decoded.
class URLParser {
public:
    explicit URLParser(const QString& urlString);

    const QStringList& keyValuesArray() const { return m_keyValues; }
    // The text after "key=" of the first piece that begins so and has a value; null when none
    // does. Keys are case-sensitive.
    QString valueForKey(const QString& key) const;

private:
    QStringList m_keyValues;
};
