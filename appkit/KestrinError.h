#pragma once
#include "base/qt/ErrorObject.h"

#include <cstdint>

// The application's own errors: a fixed table of messages by code.
class KestrinError : public ErrorObject {
public:
    static inline const QString errorDomain = QStringLiteral("com.zoverivir.Kestrin.ErrorDomain");

    explicit KestrinError(int32_t code);
    static KestrinError errorWithCode(int32_t code) { return KestrinError(code); }
    // The code is read as unsigned, so a negative one is unknown too.
    static QVariantMap userinfoForCode(int32_t code);
};

// The platform's error domains the document machinery answers with.
namespace CocoaErrors {
inline const QString cocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
inline const QString osStatusErrorDomain = QStringLiteral("NSOSStatusErrorDomain");
constexpr qint64 userCancelledError = 3072;
constexpr qint64 unimplementedError = -4;
constexpr qint64 fileNotFoundError = -43;
constexpr qint64 invalidFileNameError = 258;
inline ErrorObject userCancelled() { return ErrorObject(cocoaErrorDomain, userCancelledError); }
inline bool isUserCancelled(const ErrorObject& e)
{
    return e.domain() == cocoaErrorDomain && e.code() == userCancelledError;
}
} // namespace CocoaErrors
