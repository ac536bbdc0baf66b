#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <functional>

// How the cloud-drive targets seal their refresh tokens before the set-up stores them: with the
// account's key in the keychain (LocalSecretEncryptor). Each answers a null text when it fails.
struct TokenSealing {
    std::function<QString(const QString& secret, const QString& account, ErrorObject* error)> encrypt;
    std::function<QString(const QString& encrypted, const QString& account, ErrorObject* error)> decrypt;
};

// The keychain's sealing unless a test put its own (a key store that refuses).
const TokenSealing& tokenSealing();
void setTokenSealingForTesting(TokenSealing sealing);
