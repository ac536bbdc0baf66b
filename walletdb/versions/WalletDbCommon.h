#pragma once
#include "walletdb/CardIdTwins.h"
#include "walletdb/WalletDbNull.h"
#include "walletdb/blockfile/DBAccess.h"

#include <functional>
#include <memory>

namespace DBWallet {

class CardData;
class CategoryData;
class EncryptionData;
class FileSxnData;
class SettingsData;

// The wallet database of every format version: owns the block file and five member tables
// (settings, encryption, categories, cards, embedded files), forwards most operations to one of
// them and does itself what spans tables: create and open with their checks, close, the settings
// record, transactions, the password lock-out, the extra settings section, copying the wallet
// into another database and validating every card. The version classes choose the tables.
class WalletDbCommon : public WalletDbNull {
public:
    // Takes over the block file.
    WalletDbCommon(uint32_t version, std::unique_ptr<DBAccess> file);
    ~WalletDbCommon() override;

    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t open() override;
    uint32_t close() override;
    [[nodiscard]] uint32_t getSettings(void* buffer, uint32_t length) override;
    [[nodiscard]] uint32_t setSettings(const void* buffer, uint32_t length) override;
    [[nodiscard]] uint32_t getCommitCount() override;
    void setCommitCount(uint32_t count) override;
    [[nodiscard]] uint32_t getKeyInfo(KeyIdentity& identity) override;
    [[nodiscard]] uint32_t commit() override;
    void rollback() override;
    void discardCaches() override;
    [[nodiscard]] uint32_t beginTransaction(bool write) override;
    [[nodiscard]] uint32_t endTransaction(uint32_t result) override;
    [[nodiscard]] uint32_t compact() override;
    [[nodiscard]] uint32_t providePassword(const wchar_t* password) override;
    [[nodiscard]] uint32_t getPasswordLockout(bool& locked, uint32_t& limit) override;
    [[nodiscard]] uint32_t setPasswordLockout(bool on) override;
    [[nodiscard]] uint32_t loadKey(const Cryptor& cryptor) override;
    [[nodiscard]] uint32_t matchesPasswordHash(const uint8_t* hash16, bool& matches) override;
    bool isUnlocked() override;
    bool isNoPasswordWallet() override;
    [[nodiscard]] uint32_t lock() override;
    [[nodiscard]] uint32_t setPassword(const wchar_t* password) override;
    [[nodiscard]] uint32_t setNoPassword() override;
    [[nodiscard]] uint32_t setPasswordHint(const wchar_t* hint) override;
    [[nodiscard]] uint32_t getPasswordHint(wchar_t* buffer, uint32_t size) override;
    [[nodiscard]] uint32_t getPasswordSetTime(uint32_t& seconds) override;
    [[nodiscard]] uint32_t setPasswordSetTime(uint32_t seconds) override;
    [[nodiscard]] uint32_t setEncryptionType(uint32_t type, bool force, ProgressReporter* progress, bool fullEncryption,
                                             bool reencryptFiles) override;
    [[nodiscard]] uint32_t reencrypt(uint64_t keyId, const uint8_t* key32, ProgressReporter* progress) override;
    bool hasCards() override;
    [[nodiscard]] uint32_t getEncryptionKeyType() override;
    [[nodiscard]] uint32_t getKeyRing(const uint16_t*& words, uint32_t& wordCount) override;
    [[nodiscard]] uint32_t replaceKeyRing(const uint16_t* words, uint32_t wordCount) override;
    [[nodiscard]] uint32_t mergeKeyRing(const uint16_t* words, uint32_t wordCount) override;
    [[nodiscard]] uint32_t getKeyId(uint64_t& id) override;
    [[nodiscard]] uint32_t getPasswordKeyId(uint64_t& id) override;
    [[nodiscard]] uint32_t exportKeyRecords(uint32_t& keyType, uint32_t& iterations, ByteBuffer& salt, ByteBuffer& iv,
                                            ByteBuffer& verifier) override;
    const wchar_t* getPassword() override;
    [[nodiscard]] uint32_t forEachCard(DDCardRecLister& lister, bool decrypt) override;
    [[nodiscard]] uint32_t loadCategories() override;
    [[nodiscard]] uint32_t saveCategories() override;
    void unloadCategories() override;
    [[nodiscard]] uint32_t getCategoryCount(uint32_t& count) override;
    [[nodiscard]] uint32_t getCardCount(uint64_t& count) override;
    [[nodiscard]] uint32_t renameCard(uint64_t parentId, const wchar_t* oldName, const wchar_t* newName) override;
    [[nodiscard]] uint32_t renameCategory(uint64_t id, const wchar_t* newName) override;
    [[nodiscard]] uint32_t getCategory(uint64_t id, Category*& category) override;
    [[nodiscard]] uint32_t findCategory(const wchar_t* name, Category*& category) override;
    [[nodiscard]] uint32_t appendCategory(Category* category) override;
    [[nodiscard]] uint32_t moveCard(uint64_t oldParentId, const wchar_t* name, uint64_t newParentId) override;
    [[nodiscard]] uint32_t addCategory(const Category& category) override;
    [[nodiscard]] uint32_t updateCategory(uint64_t id, const Category& category) override;
    [[nodiscard]] uint32_t deleteCategory(uint64_t id) override;
    [[nodiscard]] uint32_t moveCategory(uint64_t id, uint64_t newParentId) override;
    CategoryList* getCategoryTree() override;
    void unloadCards() override;
    [[nodiscard]] uint32_t addCard(DDCardRec& card, bool encrypt) override;
    [[nodiscard]] uint32_t getCardByName(uint64_t parentId, const wchar_t* name, DDCardRec& card,
                                         bool decrypt) override;
    [[nodiscard]] uint32_t doesCardExist(uint64_t id, bool& exists) override;
    [[nodiscard]] uint32_t replaceCardByName(uint64_t parentId, const wchar_t* name, DDCardRec& card,
                                             bool mayEncrypt) override;
    [[nodiscard]] uint32_t updateCard(uint64_t id, DDCardRec& card, bool mayEncrypt) override;
    [[nodiscard]] uint32_t findCardByName(const wchar_t* name, uint64_t parentId, uint32_t& position) override;
    [[nodiscard]] uint32_t getCardViewByName(const wchar_t* name, uint64_t parentId, DDCardRec& card) override;
    [[nodiscard]] uint32_t clearCategory(uint64_t categoryId, RemovedShortcutList* removed) override;
    [[nodiscard]] uint32_t deleteCard(uint64_t id, bool deleteShortcuts, RemovedShortcutList* removed) override;
    [[nodiscard]] uint32_t getCard(uint64_t id, DDCardRec& card) override;
    [[nodiscard]] uint32_t suggestCardName(uint64_t categoryId, const wchar_t* baseName, uint64_t ownCardId,
                                           wchar_t* name, uint32_t size) override;
    [[nodiscard]] uint32_t nextCardByName(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                          int direction) override;
    [[nodiscard]] uint32_t nextCardByName16(uint64_t categoryId, const char16_t* referenceName, DDCardRec& card,
                                            int direction) override;
    [[nodiscard]] uint32_t nextCardAcrossCategories(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                                    int direction) override;
    [[nodiscard]] uint32_t neighbourCategoryByName(uint64_t referenceId, uint64_t& id, int direction) override;
    std::unique_ptr<IdList> getSubtreeIds(uint64_t categoryId) override;
    [[nodiscard]] uint32_t getCardIndex(const uint16_t* record) override;
    [[nodiscard]] uint32_t readFileHeader(uint32_t section, uint32_t& dataLength, uint8_t* digest16) override;
    [[nodiscard]] uint32_t readFile(uint32_t section, ByteBuffer& data) override;
    [[nodiscard]] uint32_t storeFile(const uint8_t* data, uint32_t length, uint32_t& section) override;
    [[nodiscard]] uint32_t deleteFileSection(uint32_t section) override;
    [[nodiscard]] uint32_t RemoveUnusedFileSections(bool& anyRemoved) override;
    [[nodiscard]] uint32_t readSettingsSection(void* buffer, uint32_t length) override;
    [[nodiscard]] uint32_t writeSettingsSection(const void* data, uint32_t length) override;
    Cryptor* getCryptor() override;
    void setCryptor(const Cryptor& cryptor) override;
    [[nodiscard]] uint32_t getDatabaseVersion() override { return m_version; }
    const wchar_t* getFilePath() override;
    uint64_t getDateModified() override;
    uint64_t getDateCreated() override;
    uint64_t getDateAccessed() override;
    bool getFileSize(int64_t& size) override;
    DBAccess* getBlockFile() override { return m_file.get(); }
    cpplib::TCRefPtr<cpplib::File> getFile() override;
    void releaseCards() override { unloadCards(); }
    [[nodiscard]] uint32_t countFileSections(uint32_t& count) override;
    [[nodiscard]] uint32_t countAvailableSections(uint32_t& count) override;
    [[nodiscard]] uint32_t countUsedSections(uint32_t& count) override;
    [[nodiscard]] uint32_t deleteCategoryAndCards(uint64_t id, RemovedShortcutList* removed) override;
    void getTopLevelExpandable(uint8_t* flags) override;
    [[nodiscard]] uint32_t getInactivityTimeout() override;
    [[nodiscard]] uint32_t setInactivityTimeout(uint32_t seconds) override;
    bool getLockAfterFailures() override;
    [[nodiscard]] uint32_t setLockAfterFailures(bool on) override;
    uint16_t getRetryCount() override;
    [[nodiscard]] uint32_t setRetryCount(uint16_t count) override;
    [[nodiscard]] uint32_t getLockoutDuration() override;
    [[nodiscard]] uint32_t setLockoutDuration(uint32_t seconds) override;
    uint8_t getShowNoPasswordReminder() override;
    [[nodiscard]] uint32_t setShowNoPasswordReminder(uint8_t show) override;
    bool getCloseOnTimeout() override;
    [[nodiscard]] uint32_t setCloseOnTimeout(bool on) override;
    void getCardDisplayOptions(uint16_t* options) override;
    [[nodiscard]] uint32_t setCardDisplayOptions(const uint16_t* options) override;
    [[nodiscard]] uint32_t writeCopy(const cpplib::TCRefPtr<cpplib::File>& target, const wchar_t* password,
                                     uint32_t version) override;
    [[nodiscard]] uint32_t validateCards(InvalidCardList& invalidCards) override;
    void setCardFlag(uint8_t flag) override;
    void setSkipCloseMaintenance(uint8_t skip) override { m_skipCloseMaintenance = skip != 0; }
    [[nodiscard]] uint32_t reencryptCards(const Cryptor& oldCryptor, const Cryptor& newCryptor,
                                          ProgressReporter* progress, bool fullEncryption,
                                          bool reencryptFiles) override;
    [[nodiscard]] uint32_t findFileSection(uint32_t dataSize, const uint8_t* digest16, uint32_t& section) override;
    bool isEmbeddedFileShared(uint32_t section, uint64_t ownCardId) override;
    [[nodiscard]] uint32_t forEachLoadedCard(DataRecordLister& lister) override;
    // Ids the committed file stores for more than one card (a damaged file, or one another
    // program wrote); every card is reached by an id of its own meanwhile.
    [[nodiscard]] uint32_t listRepeatedCardIds(RepeatedCardIdList& repeated);
    // Stores all cards of a repeated id but one under the ids they are reached by; the caller
    // commits.
    [[nodiscard]] uint32_t repairRepeatedCardIds();

    // Copies the commit counter, the settings, the categories and the cards into another database.
    [[nodiscard]] virtual uint32_t copyToDatabase(WalletDatabase& target);
    [[nodiscard]] virtual uint32_t copySettingsTo(WalletDatabase& target);
    [[nodiscard]] virtual uint32_t copyCategoriesTo(WalletDatabase& target);
    [[nodiscard]] virtual uint32_t CopyCardsToWallet(WalletDatabase& target);

protected:
    // The member tables of the version; null when one cannot be made.
    virtual std::unique_ptr<CategoryData> makeCategoryTable();
    virtual std::unique_ptr<CardData> makeCardTable();
    virtual std::unique_ptr<EncryptionData> makeEncryptionTable();
    virtual std::unique_ptr<FileSxnData> makeFileTable();
    virtual std::unique_ptr<SettingsData> makeSettingsTable();

private:
    // Makes the five tables; 43 when one is missing.
    [[nodiscard]] uint32_t createTables();
    // One write transaction around the work: committed when it succeeds at the outermost level,
    // rolled back otherwise. Key changes run this way, so no file keeps cards under one key and
    // the key's check data under another.
    [[nodiscard]] uint32_t inTransaction(const std::function<uint32_t()>& work);
    // Writes the category tree and the card deletions left for the commit.
    [[nodiscard]] uint32_t saveTables();
    // What a commit or the outermost successful transaction tells the tables.
    void transactionCommitted();
    // The file went back to its last committed state: nothing kept in memory may outlive that.
    void afterRollback();
    void destroyTables();
    // Counts the sections in use from number 2 on that the test accepts.
    [[nodiscard]] uint32_t countSections(uint32_t& count, const std::function<bool(uint32_t section)>& counts);

    uint32_t m_version;
    std::unique_ptr<DBAccess> m_file;
    std::unique_ptr<CategoryData> m_categories;
    std::unique_ptr<EncryptionData> m_encryption;
    std::unique_ptr<FileSxnData> m_files;
    std::unique_ptr<SettingsData> m_settings;
    std::unique_ptr<CardData> m_cards;
    bool m_skipCloseMaintenance = false;
    // The commit count when the file was opened or made: a close at another count looks for
    // shortcuts whose card is gone.
    uint32_t m_shortcutsCheckedAt = 0;
    // Nesting of this database's transactions: the outermost end commits or rolls back.
    int32_t m_transactionDepth = 0;
};

} // namespace DBWallet
