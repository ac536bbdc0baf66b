#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

// The sync accounts' tokens, encrypted before the sync settings store them: one random 256-bit
// key per account in the keyring, AES-256-CBC with a random first block in place of an IV, Base64
// text. Every operation answers a null text with the error set when it fails: keyring failures
// keep their status, coding failures are KestrinError 4 (the key), 6 (the text) and 7 (the
// cipher).
class LocalSecretEncryptor {
public:
    static inline const QString TandrelKeysService = QStringLiteral("com.zoverivir.Kestrin.Tandrel.Keys");

    static QString EncryptTandrelSecret(const QString& secret, const QString& account, ErrorObject* error);
    static QString DecryptEncryptedTandrelSecret(const QString& encrypted, const QString& account, ErrorObject* error);

    static QString EncryptSecret(const QString& secret, const QString& service, const QString& account,
                                 ErrorObject* error);
    static QString DecryptEncryptedSecret(const QString& encrypted, const QString& service, const QString& account,
                                          ErrorObject* error);
    // The account's key text, made and stored on first use.
    static QString GetEncryptionKeyForService(const QString& service, const QString& account, ErrorObject* error);

    static QString EncryptSecretWithKey(const QString& secret, const QString& keyText, ErrorObject* error);
    static QString DecryptEncryptedSecretWithKey(const QString& encrypted, const QString& keyText, ErrorObject* error);
};
