#pragma once
#include "walletdb/versions/CardData7.h"

namespace DBWallet {

// The card table of format versions 3 to 6, read only: cards in two card sections. The first
// is this table's own (settings offset 22); the second (offset 24) is served by a second card
// table of the same kind. Lookups by id, and every listing, cover both sections; a lookup in a
// category uses the first section when the category or one above it has its flag set, else the
// second.
class CardData3 : public CardData7 {
public:
    CardData3(WalletDatabase& database, DBAccess& file);

    // Old tables are never created: 64. Every change is refused with 34, as of a read-only
    // table, before anything is touched.
    [[nodiscard]] uint32_t create(SettingsRecord& settings) override;
    [[nodiscard]] uint32_t attach(const SettingsRecord& settings) override;
    bool hasCards() override;
    [[nodiscard]] uint32_t reencryptAll(const Cryptor& oldCryptor, const Cryptor& newCryptor,
                                        ProgressReporter* progress, bool fullEncryption, bool reencryptFiles) override;
    [[nodiscard]] uint32_t forEachCard(DDCardRecLister& lister, bool decrypt) override;
    [[nodiscard]] uint32_t countCards(uint64_t& count) override;
    [[nodiscard]] uint32_t renameCard(uint64_t categoryId, const wchar_t* oldName, const wchar_t* newName) override;
    [[nodiscard]] uint32_t moveCard(uint64_t fromCategoryId, const wchar_t* name, uint64_t toCategoryId) override;
    void unload() override;
    [[nodiscard]] uint32_t addCard(DDCardRec& card, bool mayEncrypt) override;
    [[nodiscard]] uint32_t getCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card,
                                         bool decrypt) override;
    [[nodiscard]] uint32_t cardExists(uint64_t id, bool& exists) override;
    [[nodiscard]] uint32_t replaceCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card,
                                             bool mayEncrypt) override;
    [[nodiscard]] uint32_t updateCard(uint64_t id, DDCardRec& card, bool mayEncrypt) override;
    [[nodiscard]] uint32_t findCardByName(const wchar_t* name, uint64_t categoryId, uint32_t& position) override;
    [[nodiscard]] uint32_t getCardViewByName(const wchar_t* name, uint64_t categoryId, DDCardRec& card) override;
    [[nodiscard]] uint32_t clearCategory(uint64_t categoryId, RemovedShortcutList* removed) override;
    [[nodiscard]] uint32_t deleteCard(uint64_t id, bool deleteShortcuts, RemovedShortcutList* removed) override;
    [[nodiscard]] uint32_t getCard(uint64_t id, DDCardRec& card) override;
    [[nodiscard]] uint32_t nextCardByName(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                          int direction) override;
    [[nodiscard]] uint32_t nextCardByName16(uint64_t categoryId, const char16_t* referenceName, DDCardRec& card,
                                            int direction) override;
    [[nodiscard]] uint32_t getCardIndex(const uint16_t* record) override;
    bool isEmbeddedFileShared(uint32_t section, uint64_t ownCardId) override;
    [[nodiscard]] uint32_t deleteOrphanedShortcuts() override;
    bool mayHoldOrphanedShortcuts() override { return true; }
    [[nodiscard]] uint32_t forEachLoadedCard(DataRecordLister& lister) override;

    // The table of the first card section (true) or of the second.
    CardDataTable& recordTable(bool first) { return first ? table() : m_second.table(); }
    // Whether the category's cards are in the first card section; the category's code when it
    // cannot be found.
    [[nodiscard]] uint32_t isFirstSectionOf(uint64_t categoryId, bool& first);

protected:
    WalletDatabase& database() const { return m_database; }
    DBAccess& blockFile() const { return m_file; }

private:
    WalletDatabase& m_database;
    DBAccess& m_file;
    CardData7 m_second;
    // A file whose settings name no second section has none.
    bool m_hasSecond = false;
};

} // namespace DBWallet
