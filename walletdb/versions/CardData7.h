#pragma once
#include "walletdb/CardDataTable.h"
#include "walletdb/versions/CardData.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace DBWallet {

class DBAccess;
class WalletDatabase;

// The card table of formats 7 and later: every card and shortcut record in one record set of
// one card section, loaded whole and written back (the blocks that changed) after an addition or
// an edit with file changes, else when the wallet commits.
// A stored card is always encrypted; its header fields stay readable, so lists and
// searches work on a locked wallet. Names are unique within a category, ignoring letter case.
class CardData7 : public CardData {
public:
    // The database gives the cryptor, lock state, format version, categories and embedded files.
    CardData7(WalletDatabase& database, DBAccess& file);

    [[nodiscard]] uint32_t create(SettingsRecord& settings) override;
    [[nodiscard]] uint32_t attach(const SettingsRecord& settings) override;
    bool hasCards() override;
    [[nodiscard]] uint32_t reencryptAll(const Cryptor& oldCryptor, const Cryptor& newCryptor,
                                        ProgressReporter* progress, bool fullEncryption, bool reencryptFiles) override;
    [[nodiscard]] uint32_t forEachCard(DDCardRecLister& lister, bool decrypt) override;
    [[nodiscard]] uint32_t countCards(uint64_t& count) override;
    // 59 blank, 57 taken by another card of the category, 46 no such card.
    [[nodiscard]] uint32_t renameCard(uint64_t categoryId, const wchar_t* oldName, const wchar_t* newName) override;
    // 45 a category is missing, 57 the name is taken there, 46 no such card.
    [[nodiscard]] uint32_t moveCard(uint64_t fromCategoryId, const wchar_t* name, uint64_t toCategoryId) override;
    void unload() override;
    // Stores the card's file changes, then an encrypted copy of it (51 when a plain card may not
    // be encrypted or the wallet is locked). A card whose id the table holds already is given a
    // new one, written into `card`.
    [[nodiscard]] uint32_t addCard(DDCardRec& card, bool mayEncrypt) override;
    [[nodiscard]] uint32_t getCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card,
                                         bool decrypt) override;
    [[nodiscard]] uint32_t cardExists(uint64_t id, bool& exists) override;
    // Answers the code of the step that failed; the steps after it are skipped.
    [[nodiscard]] uint32_t replaceCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card,
                                             bool mayEncrypt) override;
    [[nodiscard]] uint32_t updateCard(uint64_t id, DDCardRec& card, bool mayEncrypt) override;
    [[nodiscard]] uint32_t findCardByName(const wchar_t* name, uint64_t categoryId, uint32_t& position) override;
    [[nodiscard]] uint32_t getCardViewByName(const wchar_t* name, uint64_t categoryId, DDCardRec& card) override;
    [[nodiscard]] uint32_t clearCategory(uint64_t categoryId, RemovedShortcutList* removed) override;
    // With deleteShortcuts every shortcut to the card goes too, even when the card could not be
    // deleted; the first failure is answered.
    [[nodiscard]] uint32_t deleteCard(uint64_t id, bool deleteShortcuts, RemovedShortcutList* removed) override;
    [[nodiscard]] uint32_t saveChanges() override;
    [[nodiscard]] uint32_t getCard(uint64_t id, DDCardRec& card) override;
    // The base name when free (or the own card's), else the first free "name N" from 2 on, cut
    // to fit 255 characters.
    [[nodiscard]] uint32_t suggestCardName(uint64_t categoryId, const wchar_t* baseName, uint64_t ownCardId,
                                           wchar_t* name, uint32_t size) override;
    [[nodiscard]] uint32_t nextCardByName(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                          int direction) override;
    [[nodiscard]] uint32_t nextCardByName16(uint64_t categoryId, const char16_t* referenceName, DDCardRec& card,
                                            int direction) override;
    // Goes on in the neighbouring categories in name order, wrapping around; 46 when the search
    // comes back to the starting category.
    [[nodiscard]] uint32_t nextCardAcrossCategories(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                                    int direction) override;
    [[nodiscard]] uint32_t getCardIndex(const uint16_t* record) override;
    bool isEmbeddedFileShared(uint32_t section, uint64_t ownCardId) override;
    [[nodiscard]] uint32_t deleteOrphanedShortcuts() override;
    bool mayHoldOrphanedShortcuts() override;
    [[nodiscard]] uint32_t forEachLoadedCard(DataRecordLister& lister) override;
    void setCardFlag(uint8_t flag) override { m_options[1] = flag; }
    void transactionCommitted() override { m_table.transactionCommitted(); }
    [[nodiscard]] uint32_t listRepeatedCardIds(RepeatedCardIdList& repeated) override;
    [[nodiscard]] uint32_t repairRepeatedCardIds() override;

    // The card section (first) or the second card section, from the settings record.
    [[nodiscard]] uint32_t sectionNumber(bool first, uint32_t& section);
    CardDataTable& table() { return m_table; }

private:
    // Calls the visitor with each stored record (as a view) and its word index until it answers
    // true; 50 for a broken table.
    [[nodiscard]] uint32_t walk(const std::function<bool(const DDCardRec& card, int32_t index)>& visit);
    [[nodiscard]] uint32_t loadTable();
    // The ids of the shortcuts whose source card is not in the table, or only the first one.
    [[nodiscard]] uint32_t findOrphanedShortcuts(std::vector<uint64_t>& orphans, bool firstOnly);
    // The word index of the card, or -1.
    [[nodiscard]] uint32_t findById(uint64_t id, int32_t& index);
    [[nodiscard]] uint32_t findByName(const wchar_t* name, uint64_t categoryId, int32_t& index);
    // Gives the card a new id while the table holds its id already.
    [[nodiscard]] uint32_t takeFreeId(DDCardRec& card);
    [[nodiscard]] uint32_t copyOut(int32_t index, DDCardRec& card);
    // A copy of the stored card, decrypted when the wallet's format and lock state allow.
    [[nodiscard]] uint32_t copyOutDecrypted(int32_t index, DDCardRec& card);
    // Finds the card of that name, lets the change edit a copy of its stored record and updates
    // the card with the copy.
    [[nodiscard]] uint32_t changeStoredCard(const wchar_t* name, uint64_t categoryId,
                                            const std::function<uint32_t(DDCardRec&)>& change);
    // The card's file changes stored (applied to a copy) and an encrypted copy made for the table.
    [[nodiscard]] uint32_t prepareForStore(DDCardRec& card, bool mayEncrypt, DDCardRec& applied, DDCardRec& stored);
    // Once stored, the card takes its applied file changes; a failure leaves it as it was.
    [[nodiscard]] uint32_t finishStore(DDCardRec& card, const DDCardRec& applied, uint32_t code);
    // Puts the stored card in place of the record at the index; saves at once when the card
    // changes files.
    [[nodiscard]] uint32_t replaceAt(int32_t index, const DDCardRec& stored, bool changesFiles);
    static bool changesFiles(const DDCardRec& card);
    // Releases the embedded files of the stored card at the index.
    [[nodiscard]] uint32_t removeFilesOf(int32_t index);
    [[nodiscard]] uint32_t eraseAt(int32_t index);
    [[nodiscard]] uint32_t deleteCardsOfCategory(uint64_t categoryId, RemovedShortcutList* removed);
    [[nodiscard]] uint32_t deleteShortcutsTo(uint64_t cardId, RemovedShortcutList* removed);
    bool isUnlocked();

    WalletDatabase& m_database;
    DBAccess& m_file;
    uint32_t m_section = ~0u;
    CardDataTable m_table;
    // Deletions or edits changed records that no save has written yet.
    bool m_changesUnsaved = false;
    uint8_t m_options[2] = {0, 1};
};

} // namespace DBWallet
