/*
 * Builds the error and its user text: a missing or empty description gives way to one ending, for
 * domain "Store" and code 5, in "(Store error 5.)".
 */
#include "base/qt/ErrorObject.h"

ErrorObject::ErrorObject(QString domain, qint64 code, QVariantMap userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo))
{}

QString ErrorObject::localizedDescription() const
{
    const QString description = m_userInfo.value(localizedDescriptionKey).toString();
    if (!description.isEmpty())
        return description;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(m_domain).arg(m_code);
}
