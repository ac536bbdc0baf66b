#pragma once
#include "walletdb/RecordArrayReader.h"
#include "walletdb/versions/CategoryData7.h"

namespace DBWallet {

// The category table of format versions 1 to 3, read only: a flat list of 80-byte category
// records, each a top-level category that cards name by its old 16-bit index. Loading gives
// every category a new 64-bit id and keeps the old index beside it.
class CategoryData1 : public CategoryData7 {
public:
    static constexpr uint32_t RECORD_SIZE = 80;

    CategoryData1(WalletDatabase& database, DBAccess& file) : CategoryData1(database, file, RECORD_SIZE) {}

    // Old tables are never created or written: 64.
    [[nodiscard]] uint32_t create(SettingsRecord& settings) override;
    // 42 when the settings record names another record size.
    [[nodiscard]] uint32_t attach(const SettingsRecord& settings) override;
    [[nodiscard]] uint32_t load() override;
    [[nodiscard]] uint32_t save() override;

protected:
    CategoryData1(WalletDatabase& database, DBAccess& file, uint32_t recordSize);

private:
    [[nodiscard]] uint32_t readRecords(std::unique_ptr<CategoryList>& root);

    RecordArrayReader m_reader;
    uint32_t m_recordSize;
};

} // namespace DBWallet
