#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <cstdint>

// Result codes of the cloud-drive caches, as the windows get them.
enum CloudCacheResult : uint32_t {
    kCloudCacheSuccess = 0,
    kCloudCacheCancelled = 1,
    kCloudCacheNotAuthorized = 2,
    kCloudCacheException = 3,
    kCloudCacheNotFound = 4,
    kCloudCacheLoginIncomplete = 5,
    kCloudCacheLoginError = 6,
    kCloudCacheNewerInCloud = 7,
    kCloudCacheNotImplemented = 8,
};

// An error of "CloudCacheErrorDomain": the code and its text, in the wording of the service
// (its name, or the kind of its accounts where the text names the account, "Google" for Google
// Drive; the service's name when none is given), followed by the detail when one is given (what
// the cache knows of the cause).
class CloudCacheError : public ErrorObject {
public:
    static inline const QString errorDomain = QStringLiteral("CloudCacheErrorDomain");

    // The cause, when given, is what the service said, kept beside the code's text.
    CloudCacheError(uint32_t code, const QString& serviceName, const QString& detail = QString(),
                    const QString& accountKind = QString(), const QString& cause = QString());
    // The text of a code; empty for 0 and codes above 8.
    static QString textFor(uint32_t code, const QString& serviceName, const QString& accountKind = QString());
    // What the service said of the cause when the error carries it (a refused sign-in's "error",
    // a token exchange's reply), or the detail; else the error's description.
    static QString causeOf(const ErrorObject& error);

private:
    static inline const QString causeKey = QStringLiteral("CloudCacheErrorCause");
};
