/*
 * Factory methods that build a wallet's settings, category and encryption tables over its block
 * file.
 */
#include "walletdb/WalletDbVersions.h"

#include "walletdb/CategoryData13.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DBAccess.h"
#include "walletdb/EncryptionData13.h"
#include "walletdb/SettingsData7.h"

#include <new>

namespace DBWallet {

std::unique_ptr<SettingsData> WalletDb7::makeSettingsTable()
{
    // A failed allocation gives an empty pointer instead of an exception. The block file is
    // dereferenced first, so it must already be there.
    return std::unique_ptr<SettingsData>(new (std::nothrow) SettingsData7(*getBlockFile()));
}

std::unique_ptr<CategoryData> WalletDb13::makeCategoryTable()
{
    return std::unique_ptr<CategoryData>(new (std::nothrow) CategoryData13(*this, *getBlockFile()));
}

std::unique_ptr<EncryptionData> WalletDb13::makeEncryptionTable()
{
    return std::unique_ptr<EncryptionData>(new (std::nothrow) EncryptionData13(*this, *getBlockFile()));
}

} // namespace DBWallet
