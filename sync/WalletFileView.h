#pragma once
#include "sync/FileAccessFailure.h"
#include "sync/WalletView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ReplacementFile;

namespace DBWallet {
class Wallet;
}

namespace Sync {

// A wallet file as a sync view, through the engine's wallet object: how it is opened for each
// role, unlocked, read up front, and what close writes. Every file-based kind derives from it.
class WalletFileView : public WalletView {
public:
    WalletFileView(TandrelSyncContext& context, const wchar_t* path, const wchar_t* locationPath);
    ~WalletFileView() override;

    bool exists() override;
    bool canCreate() override;
    void open(uint32_t mode) override;
    bool close(bool commit) override;
    void getKeyInfo(KeyInfo& info) override { info = m_keyInfo; }
    uint32_t getKeyType() override { return m_keyType; }
    void getCardIndex(CardIndex& index) override { index = m_cardIndex; }
    uint32_t getCommitCount() override { return m_commitCount; }
    void getCard(int64_t id, BufferedCard& card) override;
    void getSettings(SettingsRecord& settings) override { settings = m_settings; }
    void setSettings(const SettingsRecord& other) override;
    void setCategories(const CategoryMap& categories) override;
    void getCategories(CategoryMap& categories) override;
    bool usesKeyRing() override;
    KeyRing getKeyRing() override;
    void replaceKeyRing(const KeyRing& ring) override;
    void mergeKeyRing(const KeyRing& ring, const SettingsRecord& otherSettings) override;
    uint64_t getKeyId() override { return m_keyId; }
    uint64_t getPasswordKeyId() override { return m_passwordKeyId; }
    void getCardKey(CardKey& key) override;
    void reencryptCards(const CardKey& key, uint64_t keyId) override;
    void changePassword(const wchar_t* newPassword, const SettingsRecord& otherSettings) override;
    void takeCreationStamp(const SettingsRecord& otherSettings) override;
    bool unlock(PasswordList* candidates) override;
    void lock() override;
    bool hasEmptyPassword() override { return m_emptyPassword; }
    int32_t getDatabaseVersion() override;
    void setConversionVersion(int32_t version) override { m_conversionVersion = version; }
    int32_t setTargetVersion(int32_t version) override;
    std::wstring getPath() override { return m_path; }
    std::wstring accessFailure() override { return fileAccessFailure(m_path); }
    std::wstring getDisplayName() override;
    std::wstring getLocationPath() override;
    bool hasBufferedCard(int64_t id) override { return m_cardBuffer.count(id) != 0; }
    bool willWriteCard(int64_t id) override;
    bool isUnlocked() override;
    // The display name, and the file's path when the display name is not the path.
    std::wstring getMessageName() override;
    bool cardExists(int64_t id) override;
    bool isOnMissingVolume() override;
    CopyMarks copyMarks() override { return m_copyMarks; }
    void markNextCommit(const CopyWrite& write) override { m_nextWrite = write; }

    virtual bool cardsMustExist() { return true; }
    virtual void setAllowedVersions(int32_t minimum, int32_t maximum);
    virtual bool wantsOpenOption() { return false; }

    // "Home.wlt.bak" -> "Home.wlt on <location>"; the full path when there is no location.
    std::wstring formatDisplayName(const std::wstring& fileName) const;
    // Upgrades the file at the path to the current version (or the conversion version) in place.
    void convertToCurrentVersion(const std::wstring& path);

    bool isOpen() const { return m_open; }
    bool wasCreated() const { return m_created; }
    bool wasRecreated() const { return m_recreated; }
    int32_t targetVersion() const { return m_targetVersion; }
    int32_t minimumVersion() const { return m_minimumVersion; }
    int32_t maximumVersion() const { return m_maximumVersion; }

    static bool categoriesEqual(const CategoryEntry& a, const CategoryEntry& b);
    static bool categoryMapsEqual(const CategoryMap& a, const CategoryMap& b);

    // The folders under which removable volumes are mounted ("/media/<user>/", "/run/media/<user>/",
    // "/mnt/"); tests put their own.
    static void setRemovableMediaRoots(std::vector<std::wstring> roots);

protected:
    // Unlocks the wallet: the built-in password of a no-password wallet, the held password, the
    // default and the empty password, the candidates, then the user.
    bool unlockWallet(DBWallet::Wallet& wallet, PasswordList* candidates);
    DBWallet::Wallet& wallet() { return *m_wallet; }
    // The stored record of a card (46 when there is none). The records read with the card index
    // answer: the engine finds a card by id with a walk over all records, which a merge of
    // thousands of cards cannot afford per card.
    uint32_t readStoredCard(int64_t id, DBWallet::DDCardRec& record);
    bool m_forceRewrite = false;

private:
    void openAndRead(uint32_t mode);
    void openExisting(uint32_t mode);
    void openOrCreate(uint32_t mode);
    void replaceBeside(uint32_t mode, bool openedOld);
    [[noreturn]] void throwOpenError(uint32_t code, uint32_t mode);
    [[noreturn]] void throwVersionError(bool older);
    [[noreturn]] void throwUnlockFailure(uint32_t code);
    // The file is no wallet the engine can read: damage, naming the place and what to do.
    [[noreturn]] void throwNotAWallet();
    // The engine's code of damage as the wallet's damage, naming its place.
    [[noreturn]] void throwDamaged(uint32_t code);
    void readCategories();
    void readCategoryMap(CategoryMap& map);
    void readCardIndex();
    void readSettings();
    void writeSettings(const SettingsRecord& settings);
    void writeCards(bool& changed);
    // Whether the buffered card differs from the stored one (any code of the read but 0 and 46 is
    // thrown); a missing stored card is 46.
    // False for a card only read, which the close need not compare with the stored one.
    bool mayDifferFromStored(const BufferedCard& card) const;
    bool differsFromStored(int64_t id, const BufferedCard& card, uint32_t& readCode);
    bool deleteRemovedCards();
    bool writeCategories();
    bool removeUnusedFileSections();
    void commitAndCompact();
    // The engine commits a re-encryption or a new password on its own; in a sync they wait, in a
    // transaction held open, for the close that commits everything else of this file with them.
    void holdChangesUntilClose();
    // Ends the held transaction: commits it, or drops every change since it began; the engine's
    // code.
    uint32_t endHeldChanges(bool keep);
    void readCopyMarks();
    void writeCopyMarks();
    void closeWallet();
    void makeWallet();

    bool m_open = false;
    bool m_emptyPassword = false;
    uint32_t m_commitCount = 0;
    std::wstring m_locationPath;
    CategoryMap m_categories;
    std::unique_ptr<DBWallet::Wallet> m_wallet;
    SettingsRecord m_settings{};
    KeyInfo m_keyInfo{};
    bool m_created = false;
    bool m_keyRingChanged = false;
    bool m_passwordChanged = false;
    bool m_stampChanged = false;
    int32_t m_minimumVersion = 12;
    int32_t m_maximumVersion = 13;
    int32_t m_targetVersion = 0;
    int32_t m_conversionVersion = 0;
    uint32_t m_keyType = 0;
    uint64_t m_keyId = 0;
    uint64_t m_passwordKeyId = 0;
    bool m_recreated = false;
    // The stored records as read with the card index, while they are known to be current.
    std::map<int64_t, std::unique_ptr<DBWallet::DDCardRec>> m_storedRecords;
    bool m_recordsRead = false;
    // A wallet being rebuilt beside the file it replaces; renamed over it only by close(true).
    std::unique_ptr<ReplacementFile> m_replacement;
    bool m_holdingChanges = false;
    CopyMarks m_copyMarks;
    // The write the next committing close marks the file with; none while its mark is 0.
    CopyWrite m_nextWrite;
};

} // namespace Sync
