#pragma once
#include "base/qt/ErrorObject.h"

#include <cstdint>

// The wallet model's error: a result code of the database engine in the wallet error domain,
// described by the engine's text for the code.
class WalletError : public ErrorObject {
public:
    static inline const QString errorDomain = QStringLiteral("com.zoverivir.DBWallet.ErrorDomain");

    // No error yet: the slot an operation fills.
    WalletError() = default;
    // The code is the engine's unsigned result code read as a signed number, so a negated
    // system error number stays negative.
    explicit WalletError(uint32_t code);
    // An error of the domain with a description of the caller's.
    WalletError(uint32_t code, const QString& description);

    static WalletError errorWithCode(uint32_t code) { return WalletError(code); }
    // The engine's text for the code; for a negative code the system's message for the error
    // number when it has one.
    static QString descriptionForCode(uint32_t code);
    static QVariantMap userinfoForCode(uint32_t code);
};
