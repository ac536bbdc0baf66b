/*
 * Builds the tables in which formats 7 to 11 and 13 depart from WalletDbCommon. Formats 8 to 11
 * inherit the settings table of WalletDb7, while WalletDb13 keeps the common settings and cards. A
 * failed allocation yields an empty pointer.
 */
#include "walletdb/versions/WalletDbVersions.h"

#include "walletdb/CategoryList.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/versions/CategoryData13.h"
#include "walletdb/versions/EncryptionData13.h"
#include "walletdb/versions/SettingsData7.h"

#include <new>

namespace DBWallet {

std::unique_ptr<SettingsData> WalletDb7::makeSettingsTable()
{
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
