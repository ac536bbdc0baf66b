/*
 * Makes a new store on each call, through the installed factory if there is one, otherwise one
 * that holds nothing and refuses reads and deletions.
 */
#include "app/BiometricStore.h"

namespace {

class UnavailableBiometricStore : public BiometricStore {
public:
    bool isBioAuthAvailable() override { return false; }
    bool isCredentialsSavedWithWalletPath(const QString&) override { return false; }
    QString readCredentialsWithWalletPath(const QString&, ErrorObject* error) override
    {
        // The nonzero code marks the failure for callers that test the error and not the string.
        if (error)
            *error = ErrorObject(QStringLiteral("com.apple.LocalAuthentication"), -6);
        return QString();
    }
    bool deleteCredentialsWithWalletPath(const QString&) override { return false; }
};

BiometricStore::Factory installedFactory = nullptr;

} // namespace

std::unique_ptr<BiometricStore> BiometricStore::make()
{
    if (installedFactory)
        return installedFactory();
    return std::make_unique<UnavailableBiometricStore>();
}

void BiometricStore::setFactory(Factory factory) { installedFactory = factory; }
