#pragma once
#include <QString>
#include <QVariantMap>

// The application layer's error: a domain, a signed code and user information, whose entry under
// localizedDescriptionKey is the text shown to the user. Subclasses give the domains their own
// constructors; they add no data, so an error keeps its meaning when copied as an ErrorObject.
class ErrorObject {
public:
    static inline const QString localizedDescriptionKey = QStringLiteral("NSLocalizedDescription");

    ErrorObject() = default;
    ErrorObject(QString domain, qint64 code, QVariantMap userInfo = {});

    const QString& domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    const QVariantMap& userInfo() const { return m_userInfo; }

    // The description from the user information, else a general text naming domain and code.
    QString localizedDescription() const;

private:
    QString m_domain;
    qint64 m_code = 0;
    QVariantMap m_userInfo;
};
