#pragma once
#include "walletdb/versions/WalletDbCommon.h"

namespace DBWallet {

// The database classes of format versions 7 to 13. They differ only in the member tables they
// make; each answers isVersion for exactly its own version number. (Versions 1 to 6, which
// are only read and upgraded, have classes of their own.)

// Formats 7 to 11: the settings of SettingsData7 (no card display options).
class WalletDb7 : public WalletDbCommon {
public:
    static bool isVersion(uint32_t version) { return version == 7; }
    WalletDb7(uint32_t version, std::unique_ptr<DBAccess> file) : WalletDbCommon(version, std::move(file)) {}

protected:
    std::unique_ptr<SettingsData> makeSettingsTable() override;
};

class WalletDb8 : public WalletDb7 {
public:
    static bool isVersion(uint32_t version) { return version == 8; }
    using WalletDb7::WalletDb7;
};

class WalletDb9 : public WalletDb7 {
public:
    static bool isVersion(uint32_t version) { return version == 9; }
    using WalletDb7::WalletDb7;
};

class WalletDb10 : public WalletDb7 {
public:
    static bool isVersion(uint32_t version) { return version == 10; }
    using WalletDb7::WalletDb7;
};

class WalletDb11 : public WalletDb7 {
public:
    static bool isVersion(uint32_t version) { return version == 11; }
    using WalletDb7::WalletDb7;
};

// Format 12: every common table.
class WalletDb12 : public WalletDbCommon {
public:
    static bool isVersion(uint32_t version) { return version == 12; }
    WalletDb12(uint32_t version, std::unique_ptr<DBAccess> file) : WalletDbCommon(version, std::move(file)) {}
};

// Format 13: the data key wrapped in key records, and the category table of the format.
class WalletDb13 : public WalletDbCommon {
public:
    static bool isVersion(uint32_t version) { return version == 13; }
    WalletDb13(uint32_t version, std::unique_ptr<DBAccess> file) : WalletDbCommon(version, std::move(file)) {}

protected:
    std::unique_ptr<CategoryData> makeCategoryTable() override;
    std::unique_ptr<EncryptionData> makeEncryptionTable() override;
};

} // namespace DBWallet
