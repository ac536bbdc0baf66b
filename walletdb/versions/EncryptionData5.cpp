/*
 * Answers the password-time calls without touching the file, and routes the base class's password
 * hashing to the capped hash, for storing and checking alike.
 */
#include "walletdb/versions/EncryptionData5.h"

#include "walletcrypto/PasswordHash.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

uint32_t EncryptionData5::getPasswordTime(uint32_t& seconds)
{
    seconds = 0;
    return RESULT_OK;
}

uint32_t EncryptionData5::setPasswordTime(uint32_t) { return DBW_FUNCTION_NOT_SUPPORTED; }

void EncryptionData5::hashPassword(const wchar_t* password, uint8_t hash[16]) const
{
    hashWalletPasswordCapped(password, hash);
}

} // namespace DBWallet
