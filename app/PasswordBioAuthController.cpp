/*
 * Stores, reads and deletes a wallet file's password in the keychain, with the biometric policy as
 * the gate. Adding, reading, deleting and looking up all check the minimum system first and build
 * the item address from the wallet path, so a wallet must be given by the same path each time.
 * Reading must also pass the biometric check before the item is fetched. Failures come back
 * through the optional error object.
 */
#include "app/PasswordBioAuthController.h"

#include "appkit/Keychain.h"
#include "base/SecureWipe.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

Keychain::Address addressOf(const QString& walletPath)
{
    return {PasswordBioAuthController::KestrinFileKeyChainServiceName, walletPath,
            PasswordBioAuthController::KestrinSharedStorageAppGroupID};
}

bool fail(const Keychain::Result& result, ErrorObject* error)
{
    if (error)
        *error = Keychain::errorWithStatus(result);
    return false;
}

// Overwrites before clear(), which lets the buffer go and leaves nothing to overwrite. The array
// should be the sole holder of its data: data() detaches a shared one, and then only the new copy
// is wiped.
void wipe(QByteArray& bytes)
{
    cpplib::secureWipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

PasswordBioAuthController::PasswordBioAuthController(BiometricPolicy& policy) : m_policy(policy) {}

bool PasswordBioAuthController::isBioAuthAvailable() { return isBioAuthAvailableOnDevice() && isBioAuthMinimumOS(); }

bool PasswordBioAuthController::isBioAuthAvailableOnDevice()
{
    // Asked only so the policy learns its biometry type; the answer is the type's.
    m_policy.canEvaluatePolicy(nullptr);
    return m_policy.hasBiometry();
}

bool PasswordBioAuthController::isBioAuthMinimumOS() { return m_policy.isMinimumSystem(); }

bool PasswordBioAuthController::canBioAuthBeUsedWithError(ErrorObject* error)
{
    return m_policy.canEvaluatePolicy(error);
}

bool PasswordBioAuthController::addCredentialsWithPassword(const QString& password, const QString& walletPath,
                                                           ErrorObject* error)
{
    if (!isBioAuthMinimumOS())
        return true;
    QByteArray data = password.toUtf8();
    const Keychain::Result result = Keychain::add(addressOf(walletPath), data, unlockPrompt(walletPath));
    wipe(data);
    return result.ok() || fail(result, error);
}

QString PasswordBioAuthController::readCredentialsWithWalletPath(const QString& walletPath, ErrorObject* error)
{
    if (!isBioAuthMinimumOS())
        return QString();
    ErrorObject denied;
    if (!m_policy.evaluatePolicy(unlockPrompt(walletPath), &denied)) {
        // Any refusal by the policy is reported under the user-canceled status, with the policy's
        // own text.
        fail({Keychain::statusUserCanceled, denied.localizedDescription()}, error);
        return QString();
    }
    QByteArray data;
    const Keychain::Result result = Keychain::copyData(addressOf(walletPath), data);
    if (!result.ok()) {
        fail(result, error);
        return QString();
    }
    // Stateless makes a sequence cut off at the end an error, such as a lone byte C3 from a
    // two-byte character. The decoding runs on conversion to QString, so hasError() must be asked
    // after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString password = decoder.decode(data);
    const bool malformed = decoder.hasError();
    wipe(data);
    if (malformed) {
        password.fill(QChar(0));
        fail({Keychain::statusDecode, QString()}, error);
        return QString();
    }
    return password;
}

bool PasswordBioAuthController::deleteCredentialsWithWalletPath(const QString& walletPath, ErrorObject* error)
{
    if (!isBioAuthMinimumOS())
        return true;
    const Keychain::Result result = Keychain::remove(addressOf(walletPath));
    return result.ok() || fail(result, error);
}

bool PasswordBioAuthController::isCredentialsSavedWithWalletPath(const QString& walletPath)
{
    if (!isBioAuthMinimumOS())
        return false;
    const int32_t status = Keychain::exists(addressOf(walletPath)).status;
    return status == Keychain::statusSuccess || status == Keychain::statusInteractionNotAllowed;
}

// Uses only the last part of the path, while the keychain item is keyed by the whole of it:
// wallets of the same name in two folders show the same text but have separate items.
QString PasswordBioAuthController::unlockPrompt(const QString& walletPath)
{
    const QString text = QStringLiteral("Unlock \"%1\"").arg(QFileInfo(walletPath).fileName());
    return QCoreApplication::translate("PasswordBioAuthController", text.toUtf8().constData(),
                                       "Keychain unlock message");
}
