#pragma once
#include "walletdb/CardIdTwins.h"
#include "walletdb/WalletDatabase.h"

#include <cstdint>

namespace DBWallet {

class Cryptor;
class DataRecordLister;
class DDCardRec;
class DDCardRecLister;
class ProgressReporter;
class SettingsRecord;

// The card table of one open database: every card and shortcut of the wallet.
class CardData {
public:
    using RemovedShortcutList = WalletDatabase::RemovedShortcutList;

    virtual ~CardData() = default;

    // Creating a wallet: makes the table's sections and notes them in the settings record.
    [[nodiscard]] virtual uint32_t create(SettingsRecord& settings) = 0;
    // Opening a wallet: takes the card section from the settings record.
    [[nodiscard]] virtual uint32_t attach(const SettingsRecord& settings) = 0;
    virtual bool hasCards() = 0;
    // Re-encrypts every card (and, with reencryptFiles, the embedded files) from the old key to
    // the new one; the table changes only when every card succeeded. With a progress reporter
    // every failing card is recorded, else the first failure ends the walk.
    [[nodiscard]] virtual uint32_t reencryptAll(const Cryptor& oldCryptor, const Cryptor& newCryptor,
                                                ProgressReporter* progress, bool fullEncryption,
                                                bool reencryptFiles) = 0;
    // Every card, decrypted when asked (by the flag or by the lister); the lister's first
    // non-zero answer stops the listing and is returned.
    [[nodiscard]] virtual uint32_t forEachCard(DDCardRecLister& lister, bool decrypt) = 0;
    [[nodiscard]] virtual uint32_t countCards(uint64_t& count) = 0;
    [[nodiscard]] virtual uint32_t renameCard(uint64_t categoryId, const wchar_t* oldName, const wchar_t* newName) = 0;
    [[nodiscard]] virtual uint32_t moveCard(uint64_t fromCategoryId, const wchar_t* name, uint64_t toCategoryId) = 0;
    // Forgets the loaded cards without saving; the next access reads the section again.
    virtual void unload() = 0;
    [[nodiscard]] virtual uint32_t addCard(DDCardRec& card, bool mayEncrypt) = 0;
    [[nodiscard]] virtual uint32_t getCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card,
                                                 bool decrypt) = 0;
    [[nodiscard]] virtual uint32_t cardExists(uint64_t id, bool& exists) = 0;
    [[nodiscard]] virtual uint32_t replaceCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card,
                                                     bool mayEncrypt) = 0;
    [[nodiscard]] virtual uint32_t updateCard(uint64_t id, DDCardRec& card, bool mayEncrypt) = 0;
    // The word index of the stored card in the loaded table.
    [[nodiscard]] virtual uint32_t findCardByName(const wchar_t* name, uint64_t categoryId, uint32_t& position) = 0;
    // The stored words, not decrypted.
    [[nodiscard]] virtual uint32_t getCardViewByName(const wchar_t* name, uint64_t categoryId, DDCardRec& card) = 0;
    [[nodiscard]] virtual uint32_t clearCategory(uint64_t categoryId, RemovedShortcutList* removed) = 0;
    // The table is written by saveChanges(), which the database calls before it commits: many
    // deletions move the cards after them in memory only, and write them once.
    [[nodiscard]] virtual uint32_t deleteCard(uint64_t id, bool deleteShortcuts, RemovedShortcutList* removed) = 0;
    // Writes what deletions and edits of cards without file changes left in memory.
    [[nodiscard]] virtual uint32_t saveChanges() = 0;
    // The stored words, not decrypted.
    [[nodiscard]] virtual uint32_t getCard(uint64_t id, DDCardRec& card) = 0;
    [[nodiscard]] virtual uint32_t suggestCardName(uint64_t categoryId, const wchar_t* baseName, uint64_t ownCardId,
                                                   wchar_t* name, uint32_t size) = 0;
    [[nodiscard]] virtual uint32_t nextCardByName(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                                  int direction) = 0;
    [[nodiscard]] virtual uint32_t nextCardByName16(uint64_t categoryId, const char16_t* referenceName, DDCardRec& card,
                                                    int direction) = 0;
    [[nodiscard]] virtual uint32_t nextCardAcrossCategories(uint64_t categoryId, const wchar_t* referenceName,
                                                            DDCardRec& card, int direction) = 0;
    // The word index of a pointer into the loaded table; 0 when not loaded or outside.
    [[nodiscard]] virtual uint32_t getCardIndex(const uint16_t* record) = 0;
    // Another card's picture or attachment uses the section (or the cards cannot be read).
    virtual bool isEmbeddedFileShared(uint32_t section, uint64_t ownCardId) = 0;
    // Deletes the shortcuts whose source card no longer exists.
    [[nodiscard]] virtual uint32_t deleteOrphanedShortcuts() = 0;
    // Answers from the table in memory, never reading the file: true when it holds such a
    // shortcut, and when it is not loaded or cannot be read.
    virtual bool mayHoldOrphanedShortcuts() = 0;
    [[nodiscard]] virtual uint32_t forEachLoadedCard(DataRecordLister& lister) = 0;
    virtual void setCardFlag(uint8_t flag) = 0;
    // The file now holds what the database committed.
    virtual void transactionCommitted() = 0;
    // Ids the committed file stores for more than one card.
    [[nodiscard]] virtual uint32_t listRepeatedCardIds(RepeatedCardIdList& repeated) = 0;
    // Stores all cards of a repeated id but one under the ids they are reached by; the caller
    // commits.
    [[nodiscard]] virtual uint32_t repairRepeatedCardIds() = 0;
};

} // namespace DBWallet
