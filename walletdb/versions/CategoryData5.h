#pragma once
#include "walletdb/versions/CategoryData7.h"

namespace DBWallet {

// The category table of format versions 5 and 6, read only: the category document of later
// versions, in which a category's id was still a 16-bit number. Loading keeps that number as
// the category's old index and gives the category a new 64-bit id.
class CategoryData5 : public CategoryData7 {
public:
    using CategoryData7::CategoryData7;

    // Old tables are never created or written: 64.
    [[nodiscard]] uint32_t create(SettingsRecord& settings) override;
    [[nodiscard]] uint32_t load() override;
    [[nodiscard]] uint32_t save() override;
};

} // namespace DBWallet
