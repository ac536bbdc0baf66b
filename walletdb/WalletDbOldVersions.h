#pragma once
#include "walletdb/WalletDbCommon.h"

namespace DBWallet {

// The database classes of format versions 1 to 6, which are only read, to be upgraded. Their
// tables refuse every change (64 or 34).

// Formats 1 and 2: category records, two card sections (the first may be encrypted whole).
class WalletDb1 : public WalletDbCommon {
public:
    static bool isVersion(uint32_t version) { return version == 1; }
    WalletDb1(uint32_t version, std::unique_ptr<DBAccess> file) : WalletDbCommon(version, std::move(file)) {}

protected:
    std::unique_ptr<CategoryData> makeCategoryTable() override;
    std::unique_ptr<CardData> makeCardTable() override;
    std::unique_ptr<EncryptionData> makeEncryptionTable() override;
    std::unique_ptr<SettingsData> makeSettingsTable() override;
};

class WalletDb2 : public WalletDb1 {
public:
    static bool isVersion(uint32_t version) { return version == 2; }
    using WalletDb1::WalletDb1;
};

// Format 3: two card sections, neither encrypted whole.
class WalletDb3 : public WalletDb1 {
public:
    static bool isVersion(uint32_t version) { return version == 3; }
    using WalletDb1::WalletDb1;

protected:
    std::unique_ptr<CardData> makeCardTable() override;
};

// Format 4: category records with a default template name.
class WalletDb4 : public WalletDb3 {
public:
    static bool isVersion(uint32_t version) { return version == 4; }
    using WalletDb3::WalletDb3;

protected:
    std::unique_ptr<CategoryData> makeCategoryTable() override;
};

// Formats 5 and 6: the category document, with 16-bit category numbers.
class WalletDb5 : public WalletDb3 {
public:
    static bool isVersion(uint32_t version) { return version == 5; }
    using WalletDb3::WalletDb3;

protected:
    std::unique_ptr<CategoryData> makeCategoryTable() override;
};

class WalletDb6 : public WalletDb5 {
public:
    static bool isVersion(uint32_t version) { return version == 6; }
    using WalletDb5::WalletDb5;
};

} // namespace DBWallet
