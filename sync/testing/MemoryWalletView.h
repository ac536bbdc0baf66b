#pragma once
#include "sync/views/WalletView.h"

#include <set>
#include <string>
#include <vector>

namespace synctesting {

// A wallet kept in maps, for tests of the merge and of the card buffer: every pure operation of
// the wallet view works on the public state below, and the operations that change a side record
// their calls ("addCard <id>", "removeCard <id>", "setCategories", "close commit" ...).
class MemoryWalletView : public Sync::WalletView {
public:
    explicit MemoryWalletView(const wchar_t* path = L"/memory/Memory.wlt");

    // Stores the card as if it were in the wallet already (not through the buffer).
    void putCard(const Sync::BufferedCard& card);
    const Sync::BufferedCard* storedCard(int64_t id) const;
    // The card index, the card buffer and the removed cards as the merge left them.
    size_t bufferedCount() const { return m_cardBuffer.size(); }

    bool acceptsCardType(int32_t cardType) override;
    bool exists() override { return existing; }
    bool canCreate() override { return creatable; }
    bool keepsFileSections() override { return keepsFiles; }
    bool isLastSyncCopy() override { return lastSyncCopy; }
    void open(uint32_t mode) override;
    bool close(bool commit) override;
    void getKeyInfo(Sync::KeyInfo& info) override { info = keyInfo; }
    uint32_t getKeyType() override { return keyType; }
    void addCard(const Sync::BufferedCard& card) override;
    void removeCard(int64_t id) override;
    uint32_t getCommitCount() override { return commitCount; }
    void getCard(int64_t id, Sync::BufferedCard& card) override;
    void getSettings(Sync::SettingsRecord& out) override { out = settings; }
    void setSettings(const Sync::SettingsRecord& in) override;
    void setCategories(const Sync::CategoryMap& in) override;
    void getCategories(Sync::CategoryMap& out) override { out = categories; }
    bool usesKeyRing() override { return keyType == 2; }
    Sync::KeyRing getKeyRing() override { return keyRing; }
    void replaceKeyRing(const Sync::KeyRing& ring) override;
    void mergeKeyRing(const Sync::KeyRing& ring, const Sync::SettingsRecord& otherSettings) override;
    uint64_t getKeyId() override { return keyId; }
    uint64_t getPasswordKeyId() override { return passwordKeyId; }
    void getCardKey(Sync::CardKey& key) override { key = cardKey; }
    void reencryptCards(const Sync::CardKey& key, uint64_t newKeyId) override;
    void changePassword(const wchar_t* newPassword, const Sync::SettingsRecord& otherSettings) override;
    void takeCreationStamp(const Sync::SettingsRecord& otherSettings) override;
    bool unlock(Sync::PasswordList*) override { return unlocked; }
    void lock() override { unlocked = false; }
    bool isUnlocked() override { return unlocked; }
    bool hasEmptyPassword() override { return emptyPassword; }
    int32_t getDatabaseVersion() override { return databaseVersion; }
    void setConversionVersion(int32_t version) override { conversionVersion = version; }
    int32_t setTargetVersion(int32_t version) override;
    std::wstring getPath() override { return m_path; }
    void getCardIfPresent(int64_t id, Sync::BufferedCard& card) override;
    bool hasBufferedCard(int64_t id) override { return m_cardBuffer.count(id) != 0; }
    // As for a wallet file: whether the stored wallet holds the card.
    bool cardExists(int64_t id) override { return m_stored.count(id) != 0; }

    // The stored wallet.
    Sync::CategoryMap categories;
    Sync::SettingsRecord settings{};
    Sync::KeyInfo keyInfo{};
    Sync::KeyRing keyRing;
    Sync::CardKey cardKey;
    uint32_t keyType = 2;
    uint64_t keyId = 0;
    uint64_t passwordKeyId = 0;
    int32_t databaseVersion = 13;
    int32_t conversionVersion = 0;
    int32_t targetVersion = 0;
    uint32_t commitCount = 0;
    std::wstring storedPassword;
    bool existing = true;
    bool creatable = true;
    bool keepsFiles = true;
    bool lastSyncCopy = false;
    bool unlocked = true;
    bool emptyPassword = false;
    bool opened = false;
    std::set<int32_t> refusedCardTypes;
    // Calls that change the side, in order.
    std::vector<std::string> calls;

private:
    std::map<int64_t, std::unique_ptr<Sync::BufferedCard>> m_stored;
    bool m_changed = false;
};

} // namespace synctesting
