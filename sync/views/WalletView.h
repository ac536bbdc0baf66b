#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyMarks.h"
#include "walletdb/KeptPassword.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace cpplib {
class PlatformFactory;
}

namespace Sync {

class AttachedFileManager;
class Log;
class WalletPasswordPrompter;
class TandrelSyncContext;

// Open modes.
enum OpenMode : uint32_t {
    kOpenReadWrite = 0,   // two-way: both sides
    kOpenSource = 1,      // one-way source, read only
    kOpenDestination = 2, // one-way destination, overwritten
    kOpenOrCreate = 3,    // the last-sync copy
};

// One wallet at one place, as the sync run, the merge and the locations see it: its card index,
// a buffer of the cards loaded or added during this use, its categories, settings and keys.
class WalletView {
public:
    explicit WalletView(TandrelSyncContext& context);
    WalletView(const WalletView&) = delete;
    WalletView& operator=(const WalletView&) = delete;
    virtual ~WalletView();

    virtual bool acceptsCardType(int32_t cardType);
    virtual void finish();
    virtual void setPassword(const wchar_t* password);
    virtual const wchar_t* getPassword() const;
    virtual bool exists() = 0;
    virtual bool canCreate() = 0;
    virtual bool keepsFileSections();
    virtual bool isLastSyncCopy();
    virtual std::wstring getLocationDetail();
    // Why this wallet's file can be neither read nor known to be absent; empty when nothing stands
    // in the way.
    virtual std::wstring accessFailure();
    // Every kind runs this base step first: the backup of the wallet being opened.
    virtual void open(uint32_t mode);
    // Writes (with commit) what changed; answers whether anything did.
    virtual bool close(bool commit) = 0;
    virtual void getKeyInfo(KeyInfo& info) = 0;
    virtual int32_t getEncryptionType();
    virtual uint32_t getKeyType() = 0;
    // The cards as the view holds them now: a loop that adds or removes cards in this view walks a
    // copy (or cardIdsOf) instead.
    const CardIndex& cardIndex() const { return m_cardIndex; }
    virtual void addCard(const BufferedCard& card);
    virtual void removeCard(int64_t id);
    // The copy that removeCard took out, put back through addCard; the caller owns it. Null when
    // none was taken out.
    virtual std::unique_ptr<BufferedCard> restoreCard(int64_t id);
    virtual uint32_t getCommitCount() = 0;
    virtual void getCard(int64_t id, BufferedCard& card) = 0;
    // The card's record as the file held it when read, while this view still holds the card so;
    // null when there is none, it changed here, or the records read are stale.
    virtual const DBWallet::DDCardRec* unchangedStoredRecord(int64_t) { return nullptr; }
    virtual void getSettings(SettingsRecord& settings) = 0;
    virtual void setSettings(const SettingsRecord& settings) = 0;
    virtual void setCategories(const CategoryMap& categories) = 0;
    virtual void getCategories(CategoryMap& categories) = 0;
    virtual bool usesKeyRing() = 0;
    virtual KeyRing getKeyRing() = 0;
    virtual void replaceKeyRing(const KeyRing& ring) = 0;
    virtual void mergeKeyRing(const KeyRing& ring, const SettingsRecord& otherSettings) = 0;
    virtual uint64_t getKeyId() = 0;
    virtual uint64_t getPasswordKeyId() = 0;
    virtual void getCardKey(CardKey& key) = 0;
    virtual void reencryptCards(const CardKey& key, uint64_t keyId) = 0;
    virtual void changePassword(const wchar_t* newPassword, const SettingsRecord& otherSettings) = 0;
    // The file takes the other's creation stamp (the time and random number its settings record got
    // when it was made), so that it counts as that wallet from now on; committed by close(true).
    virtual void takeCreationStamp(const SettingsRecord& otherSettings) = 0;
    virtual bool unlock(PasswordList* candidates) = 0;
    virtual void lock() = 0;
    virtual bool hasEmptyPassword() = 0;
    virtual int32_t getDatabaseVersion() = 0;
    virtual void setConversionVersion(int32_t version) = 0;
    virtual int32_t setTargetVersion(int32_t version) = 0;
    virtual void getCheckValueA(uint64_t& value);
    virtual void getCheckValueB(uint64_t& value);
    virtual bool checkValuesAgree();
    virtual std::wstring getPath() = 0;
    virtual std::wstring getWalletName();
    virtual bool isIPhone();
    virtual bool isAndroidWireless();
    virtual bool isDropbox();
    // A Google Drive or OneDrive view: like Dropbox, a wallet missing locally is never made from it.
    virtual bool isCloudDrive();
    // A wallet in an "ftp:" folder (a phone's FTP view is not one).
    virtual bool isFtpFolder();
    virtual std::wstring getDisplayName();
    virtual std::wstring getLocationPath();
    virtual bool hasBufferedCard(int64_t id) = 0;
    // Whether close(true) would write the buffered card of that id (a new or changed card).
    virtual bool willWriteCard(int64_t id);
    virtual bool isUnlocked();
    // The wallet as messages name it: where it is, as the user knows the place.
    virtual std::wstring getMessageName();
    virtual bool cardExists(int64_t id) = 0;
    virtual bool isOnMissingVolume();
    virtual bool saveSyncState();
    virtual uint32_t initialCommitCount();
    // The card as stored, or an empty card; the card buffer is neither read nor filled. The base
    // answers from its index and buffer; the last-sync copy reads its file.
    virtual void getCardIfPresent(int64_t id, BufferedCard& card);
    // The marks of the uploads the wallet at this place descends from, as the file holds them
    // (read at open, updated by a close that wrote a mark); none for a kind that keeps none.
    virtual CopyMarks copyMarks() { return {}; }
    // Whether a program that keeps no marks writes the wallet at this place too (a phone's own).
    virtual bool hasWritersWithoutMarks() { return false; }
    // The next close that commits puts this write's mark in front of the file's marks and its count
    // among the file's writer counts, in the same commit; `evenIfUnchanged`: a commit for the mark
    // alone when nothing else changed (a close that commits only that answers no change).
    virtual void markNextCommit(const CopyWrite&, bool /*evenIfUnchanged*/) {}
    // Whether the last committing close wrote the file, if only its mark.
    virtual bool wroteFile() const { return false; }
    // Keeps, at the next committing close, a digest of each card's stored record as written
    // (StoredDigests); a view that keeps none has none.
    virtual void keepStoredDigests() {}
    // The card is written at the next commit even where its values are as stored: its record
    // carries a save made on the other side.
    virtual void rewriteCard(int64_t) {}
    virtual std::map<int64_t, uint32_t> storedDigests() const { return {}; }

    void setPrompter(WalletPasswordPrompter* prompter) { m_prompter = prompter; }
    void setCancelFlag(const std::atomic<bool>* cancelFlag) { m_cancelFlag = cancelFlag; }
    virtual void setLog(Log* log) { m_log = log; }
    Log* getLog() const { return m_log; }
    // The attached file manager of the pair being merged, handed in for the merge (null outside
    // one): the cards this view reads carry their picture and attachment as its ids.
    void setAttachedFiles(AttachedFileManager* files) { m_attachedFiles = files; }
    AttachedFileManager* attachedFiles() const { return m_attachedFiles; }
    // The manager the cards read here carry their files through: none for a view that keeps no
    // file sections; a view that keeps them and was handed none refuses, as its cards would lose
    // their files.
    AttachedFileManager* filesToCarry();
    // Also sets the log and clears backupDone.
    void setBackupOptions(bool isRemoteSide, const wchar_t* backupFolder, bool markRemote, Log* log);
    const std::wstring& getBackupPath() const { return m_backupPath; }
    const std::wstring& getBackupFolder() const { return m_backupFolder; }
    bool isCancelled() const { return m_cancelFlag && m_cancelFlag->load(); }

    // Copies the source into the folder under the next backup number (BackupNames) and answers
    // that name; a failed copy is logged. Nothing is ever overwritten: empty when the name cannot
    // be had.
    static std::wstring makeBackupCopy(const std::wstring& folder, const std::wstring& sourcePath,
                                       const std::wstring& fileName, bool markRemote, Log* log);

protected:
    void makeBackup(uint32_t mode);
    // Run by close: a backup of a wallet the close did not change is deleted.
    void discardBackup(bool changed);

    cpplib::PlatformFactory* m_platform;
    CardBuffer m_cardBuffer;
    CardIndex m_cardIndex;
    std::wstring m_path;
    const std::atomic<bool>* m_cancelFlag = nullptr;
    WalletPasswordPrompter* m_prompter = nullptr;
    TandrelSyncContext& m_context;
    DBWallet::KeptPassword m_password;
    Log* m_log = nullptr;
    AttachedFileManager* m_attachedFiles = nullptr;
    CardBuffer m_removedCards;
    bool m_markRemote = false;
    bool m_backupDone = false;
    bool m_isRemoteSide = false;
    std::wstring m_backupFolder;
    std::wstring m_backupPath;
};

// The private folder of the run's working copies and saved copies, made when missing.
std::wstring getSyncTempFolder();

} // namespace Sync
