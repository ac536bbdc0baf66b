/*
 * Builds the error object that windows get for a cache result code. The code and service name
 * choose a sentence, the detail is appended to it, and the cause is filed in the user info under a
 * private key. causeOf reads that key back from an error.
 */
#include "synclocations/clouddrive/app/CloudCacheError.h"

QString CloudCacheError::textFor(uint32_t code, const QString& serviceName, const QString& accountKind)
{
    // With code 2 and the account kind "Google" the text speaks of the Google account; without a
    // kind it uses the service name.
    switch (code) {
    case kCloudCacheCancelled: return QStringLiteral("Canceled.");
    case kCloudCacheNotAuthorized:
        return QStringLiteral("The %1 account is not authorized. You must log in again.")
            .arg(accountKind.isEmpty() ? serviceName : accountKind);
    case kCloudCacheException: return QStringLiteral("Exception Occurred.");
    case kCloudCacheNotFound: return QStringLiteral("The cloud wallet was not found.");
    case kCloudCacheLoginIncomplete: return QStringLiteral("Login information was incomplete.");
    case kCloudCacheLoginError: return QStringLiteral("Internal error during Login.");
    case kCloudCacheNewerInCloud:
        return QStringLiteral("The wallet on %1 is newer than the wallet being uploaded.").arg(serviceName);
    case kCloudCacheNotImplemented: return QStringLiteral("Not Implemented.");
    default: return QString();
    }
}

namespace {

QVariantMap errorInfo(const QString& description, const QString& detail, const QString& causeKey, const QString& cause)
{
    QVariantMap info{
        {ErrorObject::localizedDescriptionKey, detail.isEmpty() ? description : description + ' ' + detail}};
    // The cause takes precedence over the detail. With neither, the key is left out and causeOf
    // falls back to the description.
    const QString told = cause.isEmpty() ? detail : cause;
    if (!told.isEmpty())
        info.insert(causeKey, told);
    return info;
}

} // namespace

CloudCacheError::CloudCacheError(uint32_t code, const QString& serviceName, const QString& detail,
                                 const QString& accountKind, const QString& cause)
    : ErrorObject(errorDomain, code, errorInfo(textFor(code, serviceName, accountKind), detail, causeKey, cause))
{}

QString CloudCacheError::causeOf(const ErrorObject& error)
{
    // A missing key gives an invalid QVariant, whose string is empty, so errors of other kinds can
    // be passed in too.
    const QString told = error.userInfo().value(causeKey).toString();
    return told.isEmpty() ? error.localizedDescription() : told;
}
