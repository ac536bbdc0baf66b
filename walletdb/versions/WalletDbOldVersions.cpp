/*
 * Picks the table classes for wallet formats 1 to 6, each override building one table on the
 * wallet's own block file. A class replaces just the tables in which its format differs and
 * inherits the rest, so WalletDb1 changes the cards but takes encryption and settings from
 * WalletDb5. Because new is called with nothrow, a failed allocation comes back as an empty
 * pointer, not an exception.
 */
#include "walletdb/versions/WalletDbOldVersions.h"

#include "walletdb/CategoryList.h"
#include "walletdb/versions/CardData1.h"
#include "walletdb/versions/CardData3.h"
#include "walletdb/versions/CategoryData1.h"
#include "walletdb/versions/CategoryData4.h"
#include "walletdb/versions/CategoryData5.h"
#include "walletdb/versions/EncryptionData1.h"
#include "walletdb/versions/SettingsData1.h"

#include <new>

namespace DBWallet {

std::unique_ptr<CategoryData> WalletDb5::makeCategoryTable()
{
    return std::unique_ptr<CategoryData>(new (std::nothrow) CategoryData5(*this, *getBlockFile()));
}

std::unique_ptr<CardData> WalletDb5::makeCardTable()
{
    return std::unique_ptr<CardData>(new (std::nothrow) CardData3(*this, *getBlockFile()));
}

std::unique_ptr<EncryptionData> WalletDb5::makeEncryptionTable()
{
    return std::unique_ptr<EncryptionData>(new (std::nothrow) EncryptionData1(*this, *getBlockFile()));
}

std::unique_ptr<SettingsData> WalletDb5::makeSettingsTable()
{
    return std::unique_ptr<SettingsData>(new (std::nothrow) SettingsData1(*getBlockFile()));
}

std::unique_ptr<CategoryData> WalletDb4::makeCategoryTable()
{
    return std::unique_ptr<CategoryData>(new (std::nothrow) CategoryData4(*this, *getBlockFile()));
}

// WalletDb1 and WalletDb2 get this table too, as they derive from WalletDb3 and leave categories
// alone.
std::unique_ptr<CategoryData> WalletDb3::makeCategoryTable()
{
    return std::unique_ptr<CategoryData>(new (std::nothrow) CategoryData1(*this, *getBlockFile()));
}

std::unique_ptr<CardData> WalletDb1::makeCardTable()
{
    return std::unique_ptr<CardData>(new (std::nothrow) CardData1(*this, *getBlockFile()));
}

} // namespace DBWallet
