#pragma once
#include "walletdb/versions/WalletDbCommon.h"

namespace DBWallet {

// The database classes of format versions 1 to 6, which this program only reads (to upgrade
// them): their tables answer 64 to create and to saving categories, and refuse every card
// change. They differ only in the tables they make; each answers isVersion for exactly its own
// version number.

// Formats 5 and 6: the category document with 16-bit ids, two card sections.
class WalletDb5 : public WalletDbCommon {
public:
    static bool isVersion(uint32_t version) { return version == 5; }
    WalletDb5(uint32_t version, std::unique_ptr<DBAccess> file) : WalletDbCommon(version, std::move(file)) {}

protected:
    std::unique_ptr<CategoryData> makeCategoryTable() override;
    std::unique_ptr<CardData> makeCardTable() override;
    std::unique_ptr<EncryptionData> makeEncryptionTable() override;
    std::unique_ptr<SettingsData> makeSettingsTable() override;
};

class WalletDb6 : public WalletDb5 {
public:
    static bool isVersion(uint32_t version) { return version == 6; }
    using WalletDb5::WalletDb5;
};

// Format 4: categories as 208-byte records.
class WalletDb4 : public WalletDb5 {
public:
    static bool isVersion(uint32_t version) { return version == 4; }
    using WalletDb5::WalletDb5;

protected:
    std::unique_ptr<CategoryData> makeCategoryTable() override;
};

// Format 3: categories as 80-byte records.
class WalletDb3 : public WalletDb5 {
public:
    static bool isVersion(uint32_t version) { return version == 3; }
    using WalletDb5::WalletDb5;

protected:
    std::unique_ptr<CategoryData> makeCategoryTable() override;
};

// Formats 1 and 2: the first card section may be encrypted as a whole.
class WalletDb1 : public WalletDb3 {
public:
    static bool isVersion(uint32_t version) { return version == 1; }
    using WalletDb3::WalletDb3;

protected:
    std::unique_ptr<CardData> makeCardTable() override;
};

class WalletDb2 : public WalletDb1 {
public:
    static bool isVersion(uint32_t version) { return version == 2; }
    using WalletDb1::WalletDb1;
};

} // namespace DBWallet
