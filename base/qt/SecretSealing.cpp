/*
 * Finds out by a trial encryption whether a secret can be sealed: a null QString means refusal,
 * while an empty but non-null one counts as success.
 */
#include "base/qt/SecretSealing.h"

std::optional<ErrorObject> sealingRefusal(const SecretSealing& sealing, const QString& secret, const QString& account)
{
    if (!sealing.encrypt)
        return ErrorObject(QStringLiteral("SecretSealing"), 0,
                           {{ErrorObject::localizedDescriptionKey, QStringLiteral("there is no keyring")}});
    ErrorObject error;
    if (sealing.encrypt(secret, account, &error).isNull())
        return error;
    return std::nullopt;
}
