#pragma once
#include "app/BiometricPolicy.h"
#include "base/qt/ErrorObject.h"

#include <QString>

// Wallet passwords kept in the keyring behind the biometric check, one item per wallet file
// keyed by its full path. Below the policy's minimum system (always, on Linux) adding, reading
// and deleting do nothing and report no error, and no item counts as saved: a wallet password
// is never stored without the biometric gate.
class PasswordBioAuthController {
public:
    static inline const QString KestrinFileKeyChainServiceName = QStringLiteral("WalletFileDataStore");
    static inline const QString KestrinSharedStorageAppGroupID =
        QStringLiteral("ZV7KESTRIN.com.zoverivir.Kestrin.mac.SharedStorage");

    explicit PasswordBioAuthController(BiometricPolicy& policy = BiometricPolicy::current());

    bool isBioAuthAvailable();
    bool isBioAuthAvailableOnDevice();
    bool isBioAuthMinimumOS();
    bool canBioAuthBeUsedWithError(ErrorObject* error);
    bool addCredentialsWithPassword(const QString& password, const QString& walletPath, ErrorObject* error);
    // Null, with the error set, when the read fails or the check was denied.
    QString readCredentialsWithWalletPath(const QString& walletPath, ErrorObject* error);
    bool deleteCredentialsWithWalletPath(const QString& walletPath, ErrorObject* error);
    // Never shows anything and never unlocks the keyring.
    bool isCredentialsSavedWithWalletPath(const QString& walletPath);

    // The text the check shows: Unlock "<file name>".
    static QString unlockPrompt(const QString& walletPath);

private:
    BiometricPolicy& m_policy;
};
