#pragma once
#include "walletdb/WalletDatabase.h"

#include <cstdint>
#include <memory>

namespace DBWallet {

class Category;
class CategoryList;
class SettingsRecord;

// The category table of one open database: the tree of categories kept in the wallet file.
class CategoryData {
public:
    using IdList = WalletDatabase::IdList;
    using RemovedShortcutList = WalletDatabase::RemovedShortcutList;

    virtual ~CategoryData() = default;

    // Creating a wallet: makes the table's storage and notes it in the settings record.
    [[nodiscard]] virtual uint32_t create(SettingsRecord& settings) = 0;
    // Opening a wallet: takes the table's storage from the settings record.
    [[nodiscard]] virtual uint32_t attach(const SettingsRecord& settings) = 0;
    [[nodiscard]] virtual uint32_t load() = 0;
    [[nodiscard]] virtual uint32_t save() = 0;
    // Forgets the tree; the next access reads it again.
    virtual void clear() = 0;
    [[nodiscard]] virtual uint32_t countTopLevel(uint32_t& count) = 0;
    // 59 blank, 45 no such category, 58 the name is taken anywhere in the tree.
    [[nodiscard]] virtual uint32_t rename(uint64_t id, const wchar_t* name) = 0;
    // Breadth-first; 45 when none.
    [[nodiscard]] virtual uint32_t findById(uint64_t id, Category*& category) = 0;
    [[nodiscard]] virtual uint32_t findByName(const wchar_t* name, Category*& category) = 0;
    // Takes the category over and appends it to the top level.
    [[nodiscard]] virtual uint32_t appendCategory(Category* category) = 0;
    // Appends a copy under the source's parent, or to the top level.
    [[nodiscard]] virtual uint32_t addCategory(const Category& category) = 0;
    [[nodiscard]] virtual uint32_t updateCategory(uint64_t id, const Category& category) = 0;
    // Deletes the category and its subtree; cards are not touched.
    [[nodiscard]] virtual uint32_t removeCategory(uint64_t id) = 0;
    // A new parent of ~0 is the top level.
    [[nodiscard]] virtual uint32_t moveCategory(uint64_t id, uint64_t newParentId) = 0;
    // Deletes the cards of the category and its descendants, then the category; saves.
    [[nodiscard]] virtual uint32_t deleteCategoryAndCards(uint64_t id, RemovedShortcutList* removed) = 0;
    // The top level; null before the tree is loaded.
    virtual CategoryList* rootList() = 0;
    // The category whose name follows (direction 0) or precedes the reference's; 46 when none.
    [[nodiscard]] virtual uint32_t neighbourByName(uint64_t referenceId, uint64_t& id, int direction) = 0;
    // The ids of the subtree (of every top-level category for ~0).
    virtual std::unique_ptr<IdList> subtreeIds(uint64_t id) = 0;
    // One flag per top-level category: it has children or cards.
    virtual void topLevelExpandable(uint8_t* flags) = 0;
    virtual bool isChanged() const = 0;
};

} // namespace DBWallet
