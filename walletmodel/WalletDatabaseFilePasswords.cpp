/*
 * Unlocks the wallet by password, changes or removes the password, and reads its hint and the time
 * it was set. Both kinds of change run through changePassword, which also renews the emergency
 * reset card and commits the two together. Failed unlocks are counted in m_keyFailureCount, which
 * maxKeyFailures compares with the wallet's security settings.
 */
#include "base/QtStrings.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/PasswordChangeError.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletFileUpgrader.h"
#include "walletmodel/WalletSecurity.h"
#include "walletmodel/WipedWideText.h"

#include <QCoreApplication>

namespace {

// The most characters of a password's byte form, as a buffer of 260 wide characters holds.
constexpr size_t kByteFormLimit = 259;

} // namespace

bool WalletDatabaseFile::providePassword(const QString& password)
{
    if (!m_database && !m_conversionDatabase)
        return false;
    // While a conversion waits, the password unlocks the old file in the upgrader.
    const auto provide = [this](const WipedWideText& form) {
        return m_conversionDatabase ? m_conversionDatabase->providePassword(form.c_str())
                                    : m_database->providePassword(form.c_str());
    };
    const WipedWideText wide(password);
    uint32_t result = provide(wide);
    if (result == DBWallet::DBW_INCORRECT_PASSWORD) {
        // Passwords set through the C library's conversion hold one character per UTF-8 byte.
        const WipedWideText bytes = WipedWideText::byteForm(password, kByteFormLimit);
        // Plain ASCII has the same form both ways and is not tried twice. An "é" is two bytes in
        // UTF-8, so its byte form is longer and worth a second try.
        if (!(bytes == wide))
            result = provide(bytes);
    }
    if (result == DBWallet::RESULT_OK) {
        m_keyFailureCount = 0;
        return true;
    }
    // One call adds at most one failure, even when both forms were tried. Other errors are
    // reported and not counted.
    if (result == DBWallet::DBW_INCORRECT_PASSWORD)
        ++m_keyFailureCount; // counts toward the wallet's lock-out rule
    else
        reportCode(result);
    return false;
}

bool WalletDatabaseFile::maxKeyFailures()
{
    WalletSecurity* settings = security();
    // With a retry count of 3, the third failure in a row makes this true. Without settings, or
    // with locking turned off, it stays false.
    return settings && settings->lockWallet() && m_keyFailureCount >= settings->retryCount();
}

bool WalletDatabaseFile::isNoPasswordWallet() const
{
    if (m_database)
        return m_database->isNoPasswordWallet();
    return m_conversionDatabase && m_conversionDatabase->isSourceNoPasswordWallet();
}

bool WalletDatabaseFile::changePassword(const std::function<uint32_t()>& change, WalletError* error)
{
    // This check comes first because the change functions use m_database unchecked.
    if (!m_database) {
        if (error)
            *error = WalletError::errorWithCode(DBWallet::DBA_DATABASE_NOT_OPEN);
        return false;
    }
    uint32_t result = change();
    // The reset card is renewed before the commit, so if that fails, the password change is not
    // committed either.
    if (result == DBWallet::RESULT_OK)
        result = remakeStaleEmergencyResetCard();
    result = commitOrRollBack(result);
    if (result == DBWallet::RESULT_OK)
        return true;
    // The noted id belongs to a card whose renewal did not go through, so it must not be handed
    // out.
    m_remadeResetCard.reset();
    if (error)
        *error = passwordChangeError(*m_database, result);
    return false;
}

bool WalletDatabaseFile::setPassword(const QString& password, WalletError* error)
{
    const WipedWideText wide(password);
    if (wide.hasCharacterAboveBmp()) {
        // The wallet's password hash would drop such a character and everything after it.
        if (error)
            *error = WalletError(DBWallet::DDR_INVALID_VALUE,
                                 QCoreApplication::translate("WalletDatabaseFile",
                                                             "The password contains a character that cannot be used "
                                                             "in a wallet password, such as an emoji. Please choose "
                                                             "a password without it."));
        return false;
    }
    // Capturing by reference is fine here, as changePassword runs the function before it returns.
    return changePassword([&] { return m_database->setPassword(wide.c_str()); }, error);
}

void WalletDatabaseFile::setPassword(const QString& password)
{
    WalletError error;
    if (!setPassword(password, &error))
        reportErrorToDelegate(error, this);
}

bool WalletDatabaseFile::setNoPassword(WalletError* error)
{
    return changePassword([&] { return m_database->setNoPassword(); }, error);
}

void WalletDatabaseFile::setNoPassword()
{
    WalletError error;
    if (!setNoPassword(&error))
        reportErrorToDelegate(error, this);
}

QDateTime WalletDatabaseFile::passwordTime() const
{
    uint32_t seconds = 0;
    if (m_conversionDatabase)
        seconds = m_conversionDatabase->getPasswordSetTime();
    else if (!m_database || m_database->getPasswordSetTime(seconds) != DBWallet::RESULT_OK)
        return {};
    // Zero means that no time is known and gives an invalid QDateTime instead of 1970.
    return seconds == 0 ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds);
}

QString WalletDatabaseFile::passwordHint()
{
    constexpr uint32_t kHintSize = 32;
    if (!m_database)
        return {};
    wchar_t hint[kHintSize] = {};
    if (uint32_t result = m_database->getPasswordHint(hint, kHintSize)) {
        reportCode(result);
        return {};
    }
    // The last place is forced to zero because fromWCharArray reads up to the terminator. A hint
    // thus has at most 31 characters.
    hint[kHintSize - 1] = 0;
    return hint[0] ? QString::fromWCharArray(hint) : QString();
}

void WalletDatabaseFile::setPasswordHint(const QString& hint)
{
    if (!m_database)
        return;
    // There is no return value, so the outcome of the commit reaches the user only through
    // reportCode.
    const uint32_t result = commitOrRollBack(m_database->setPasswordHint(wideCString(hint).c_str()));
    if (result != DBWallet::RESULT_OK)
        reportCode(result);
}
