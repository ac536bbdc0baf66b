#include "base/QtStrings.h"
#include "walletdb/ResultCodes.h"
#include "walletdb/Wallet.h"
#include "walletmodel/PasswordChangeError.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"
#include "walletmodel/WipedWideText.h"

#include <QCoreApplication>

namespace {

// The most characters of a password's byte form, as a buffer of 260 wide characters holds.
constexpr size_t kByteFormLimit = 259;

} // namespace

bool WalletDatabaseFile::providePassword(const QString& password)
{
    if (!m_database)
        return false;
    const WipedWideText wide(password);
    uint32_t result = m_database->providePassword(wide.c_str());
    if (result == DBWallet::DBW_INCORRECT_PASSWORD) {
        // Passwords set through the C library's conversion hold one character per UTF-8 byte.
        const WipedWideText bytes = WipedWideText::byteForm(password, kByteFormLimit);
        if (!(bytes == wide))
            result = m_database->providePassword(bytes.c_str());
    }
    if (result == DBWallet::RESULT_OK) {
        m_keyFailureCount = 0;
        return true;
    }
    if (result == DBWallet::DBW_INCORRECT_PASSWORD)
        ++m_keyFailureCount; // counts toward the wallet's lock-out rule
    else
        reportCode(result);
    return false;
}

bool WalletDatabaseFile::maxKeyFailures()
{
    WalletSecurity* settings = security();
    return settings && settings->lockWallet() && m_keyFailureCount >= settings->retryCount();
}

bool WalletDatabaseFile::isNoPasswordWallet() const
{
    return m_database && m_database->isNoPasswordWallet();
}

bool WalletDatabaseFile::changePassword(const std::function<uint32_t()>& change, WalletError* error)
{
    if (!m_database) {
        if (error)
            *error = WalletError::errorWithCode(DBWallet::DBA_DATABASE_NOT_OPEN);
        return false;
    }
    const uint32_t result = commitOrRollBack(change());
    if (result == DBWallet::RESULT_OK)
        return true;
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
    if (!m_database || m_database->getPasswordSetTime(seconds) != DBWallet::RESULT_OK || seconds == 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds);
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
    hint[kHintSize - 1] = 0;
    return hint[0] ? QString::fromWCharArray(hint) : QString();
}

void WalletDatabaseFile::setPasswordHint(const QString& hint)
{
    if (!m_database)
        return;
    const uint32_t result = commitOrRollBack(m_database->setPasswordHint(wideCString(hint).c_str()));
    if (result != DBWallet::RESULT_OK)
        reportCode(result);
}
