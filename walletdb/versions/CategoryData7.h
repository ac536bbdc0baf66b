#pragma once
#include "walletdb/versions/CategoryData.h"

#include <functional>
#include <memory>

namespace DBWallet {

class DBAccess;
class WalletDatabase;

// The category table of formats 7 and later: the whole tree is one WBXML document, the whole
// content of one file section (named at offset 20 of the settings record), loaded on first use
// and written back whole.
class CategoryData7 : public CategoryData {
public:
    static constexpr uint16_t CATEGORY_MARKER = 144;
    static constexpr uint16_t CATEGORY_FORMAT = 1;

    // The database deletes the cards of deleted categories and lists the cards.
    CategoryData7(WalletDatabase& database, DBAccess& file) : m_database(database), m_file(file) {}

    [[nodiscard]] uint32_t create(SettingsRecord& settings) override;
    [[nodiscard]] uint32_t attach(const SettingsRecord& settings) override;
    // An empty section is an empty tree; a document that cannot be read gives 44.
    [[nodiscard]] uint32_t load() override;
    // Nothing is written while the tree is not loaded.
    [[nodiscard]] uint32_t save() override;
    void clear() override;
    [[nodiscard]] uint32_t countTopLevel(uint32_t& count) override;
    [[nodiscard]] uint32_t rename(uint64_t id, const wchar_t* name) override;
    [[nodiscard]] uint32_t findById(uint64_t id, Category*& category) override;
    [[nodiscard]] uint32_t findByName(const wchar_t* name, Category*& category) override;
    [[nodiscard]] uint32_t appendCategory(Category* category) override;
    // 45 when the source names a parent that is not a category of this tree.
    [[nodiscard]] uint32_t addCategory(const Category& category) override;
    // The category keeps its place in the tree.
    [[nodiscard]] uint32_t updateCategory(uint64_t id, const Category& category) override;
    [[nodiscard]] uint32_t removeCategory(uint64_t id) override;
    // 45 as well for a move under the category itself or one of its descendants.
    [[nodiscard]] uint32_t moveCategory(uint64_t id, uint64_t newParentId) override;
    [[nodiscard]] uint32_t deleteCategoryAndCards(uint64_t id, RemovedShortcutList* removed) override;
    CategoryList* rootList() override { return m_root.get(); }
    [[nodiscard]] uint32_t neighbourByName(uint64_t referenceId, uint64_t& id, int direction) override;
    std::unique_ptr<IdList> subtreeIds(uint64_t id) override;
    void topLevelExpandable(uint8_t* flags) override;
    bool isChanged() const override { return m_changed; }

    uint16_t section() const { return m_section; }

protected:
    bool isLoaded() const { return m_loaded; }
    // Takes a tree read some other way as the loaded, unchanged tree.
    void adoptTree(std::unique_ptr<CategoryList> root);

private:
    // Visits the tree breadth first until the visitor answers true; that category, or null.
    Category* breadthFirst(const std::function<bool(Category&)>& visit) const;
    bool holds(const Category* category) const;

    WalletDatabase& m_database;
    DBAccess& m_file;
    uint16_t m_section = 0xFFFF;
    bool m_loaded = false;
    bool m_changed = false;
    std::unique_ptr<CategoryList> m_root;
};

} // namespace DBWallet
