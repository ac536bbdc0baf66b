#pragma once
#include "sync/views/FileAccessFailure.h"
#include "sync/views/WalletFileCommit.h"
#include "sync/views/WalletFileOpener.h"
#include "sync/views/WalletFileReader.h"
#include "sync/views/WalletView.h"

#include <set>
#include <string>
#include <vector>

namespace DBWallet {
class DDCardRec;
class Wallet;
} // namespace DBWallet

namespace Sync {

// A wallet file as a sync view, through the engine's wallet object: opened and unlocked for each
// role (WalletFileOpener), read up front and buffered (WalletFileReader), and written by the
// committing close (WalletFileCommit). Every file-based kind derives from it.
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
    uint32_t getCommitCount() override { return m_commitCount; }
    void getCard(int64_t id, BufferedCard& card) override;
    const DBWallet::DDCardRec* unchangedStoredRecord(int64_t id) override;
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
    bool hasEmptyPassword() override { return m_opener.hasEmptyPassword(); }
    int32_t getDatabaseVersion() override;
    void setConversionVersion(int32_t version) override { m_opener.setConversionVersion(version); }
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
    void markNextCommit(const CopyWrite& write, bool evenIfUnchanged) override
    {
        m_commit.markNextCommit(write, evenIfUnchanged);
    }
    // Whether the last committing close wrote the file, if only its mark.
    bool wroteFile() const override { return m_commit.wroteFile(); }
    void keepStoredDigests() override { m_keepDigests = true; }
    void rewriteCard(int64_t id) override { m_rewrite.insert(id); }
    std::map<int64_t, uint32_t> storedDigests() const override { return m_digests; }

    virtual bool cardsMustExist() { return true; }
    virtual void setAllowedVersions(int32_t minimum, int32_t maximum);
    virtual bool wantsOpenOption() { return false; }

    // "Home.wlt.bak" -> "Home.wlt on <location>"; the full path when there is no location.
    std::wstring formatDisplayName(const std::wstring& fileName) const;
    // Upgrades the file at the path to the current version (or the conversion version) in place.
    void convertToCurrentVersion(const std::wstring& path);

    bool isOpen() const { return m_open; }
    bool wasCreated() const { return m_opener.wasCreated(); }
    bool wasRecreated() const { return m_opener.wasRecreated(); }
    int32_t targetVersion() const { return m_opener.targetVersion(); }
    int32_t minimumVersion() const { return m_opener.minimumVersion(); }
    int32_t maximumVersion() const { return m_opener.maximumVersion(); }

    // The folders under which removable volumes are mounted ("/media/<user>/", "/run/media/<user>/",
    // "/mnt/"); tests put their own.
    static void setRemovableMediaRoots(std::vector<std::wstring> roots);

protected:
    DBWallet::Wallet& wallet() { return m_opener.wallet(); }
    // The stored record of a card (46 when there is none).
    uint32_t readStoredCard(int64_t id, DBWallet::DDCardRec& record);

private:
    void openAndRead(uint32_t mode);
    void writeSettings(const SettingsRecord& settings);
    // The digests of the cards' records as the commit left them.
    std::map<int64_t, uint32_t> digestsAsStored();

    WalletFileOpener m_opener;
    WalletFileReader m_reader;
    WalletFileCommit m_commit;
    bool m_open = false;
    bool m_keepDigests = false;
    std::map<int64_t, uint32_t> m_digests;
    std::set<int64_t> m_rewrite;
    uint32_t m_commitCount = 0;
    std::wstring m_locationPath;
    CategoryMap m_categories;
    SettingsRecord m_settings{};
    KeyInfo m_keyInfo{};
    // Every buffered card is written at close, even one equal to the stored card.
    bool m_forceRewrite = false;
    bool m_keyRingChanged = false;
    bool m_passwordChanged = false;
    bool m_stampChanged = false;
    uint32_t m_keyType = 0;
    uint64_t m_keyId = 0;
    uint64_t m_passwordKeyId = 0;
    CopyMarks m_copyMarks;
};

} // namespace Sync
