/*
 * Turns result codes into error objects with a readable description, taken from the system for
 * negative codes it knows and from the engine's table otherwise.
 */
#include "walletmodel/WalletError.h"

#include "base/QtStrings.h"
#include "walletdb/ErrorTextTable.h"

#include <cstring>

WalletError::WalletError(uint32_t code) : ErrorObject(errorDomain, static_cast<int32_t>(code), userinfoForCode(code)) {}

WalletError::WalletError(uint32_t code, const QString& description)
    : ErrorObject(errorDomain, static_cast<int32_t>(code), {{localizedDescriptionKey, description}})
{}

QString WalletError::descriptionForCode(uint32_t code)
{
    const auto signedCode = static_cast<int32_t>(code);
    // Code 0xFFFFFFFE reads as -2, and 0u - code gives system error 2. strerrordesc_np returns
    // null for unknown numbers.
    if (signedCode < 0) {
        // Only messages the system really has: unknown numbers fall back to the engine's text.
        if (const char* message = strerrordesc_np(static_cast<int>(0u - code)))
            return QString::fromUtf8(message, static_cast<qsizetype>(strnlen(message, 256)));
    }
    return wideToQString(DBWallet::getErrorText(code));
}

QVariantMap WalletError::userinfoForCode(uint32_t code)
{
    return {{localizedDescriptionKey, descriptionForCode(code)}};
}
