#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <memory>

// The store of wallet passwords behind a biometric check. Linux has no biometric device, so the
// program's store answers "not available"; tests install one of their own.
class BiometricStore {
public:
    virtual ~BiometricStore() = default;
    virtual bool isBioAuthAvailable() = 0;
    virtual bool isCredentialsSavedWithWalletPath(const QString& walletPath) = 0;
    // Null with the error set when the read fails.
    virtual QString readCredentialsWithWalletPath(const QString& walletPath, ErrorObject* error) = 0;
    virtual bool deleteCredentialsWithWalletPath(const QString& walletPath) = 0;

    // A new store as the prompt makes one for each wallet it unlocks.
    static std::unique_ptr<BiometricStore> make();
    using Factory = std::unique_ptr<BiometricStore> (*)();
    // Null restores the program's store.
    static void setFactory(Factory factory);
};
