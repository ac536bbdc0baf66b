#pragma once
#include "base/qt/KeyValueObservable.h"
#include "walletmodel/WalletError.h"
#include "walletmodel/WalletIcon.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace DBWallet {
class SettingsRecord;
class Wallet;
} // namespace DBWallet

class CardObject;
class CardViewServices;
class CategoryObject;
class WalletErrorDelegate;
class WalletSecurity;

// The application's handle of one wallet file. It owns the engine's wallet, turns the engine's wide texts and result
// codes into QStrings and WalletErrors, and runs every change as one committed or rolled-back
// transaction. Main thread only.
//
// Errors of operations with an error parameter are handed out through it when it is given;
// operations without one report their errors to the error delegate.
class WalletDatabaseFile : public KeyValueObservable {
public:
    WalletDatabaseFile();
    ~WalletDatabaseFile() override;
    WalletDatabaseFile(const WalletDatabaseFile&) = delete;
    WalletDatabaseFile& operator=(const WalletDatabaseFile&) = delete;

    // Format versions of the wallets this program reads and creates.
    static int32_t minSupportedDatabaseVersion() { return 12; }
    static int32_t maxSupportedDatabaseVersion() { return 13; }
    static int32_t defaultDatabaseVersion() { return 13; }
    // The version of new wallets and the one older files are converted to.
    static int32_t currentDatabaseVersion();
    // Takes 12 or 13 only; any other value is ignored.
    static void setCurrentDatabaseVersion(int32_t version);
    // Whether the file's format version is older than this program opens directly.
    static bool walletNeedsConverting(const QString& path);
    // The 16-byte password hash of format 7 to 12 wallets.
    static void GetHash(uint8_t hash[16], const QString& password);
    static uint32_t defaultCardType();
    static bool isCreditCardType(uint32_t cardType);
    static bool isPictureCardType(uint32_t cardType);
    static int32_t defaultCategoryIconNumber();
    static WalletIcon defaultIconForCardType(uint32_t cardType);
    static uint32_t cardFieldIdBaseOffset();
    static uint32_t key0Id();
    static uint32_t key1Id();
    static uint32_t key2Id();
    static uint32_t key3Id();
    static bool allowCardsWithSameNameInCategory();
    static void setAllowCardsWithSameNameInCategory(bool allow);

    // Opening and closing.
    // Opens the wallet, creating a new no-password wallet when no file is there. A file of an
    // older format is first copied into the backup folder (60 when that fails, the file
    // untouched); its conversion waits for the engine's upgrader, so the open then fails with 52.
    bool open(const QString& path, const QString& upgradeBackupFolder, WalletError* error = nullptr);
    // Whether an older file waits for its conversion; until the engine's upgrader is in, none
    // ever does (opening an older file fails).
    bool doesRequireConversion() const { return false; }
    // Converts a waiting older file; with none waiting, success and converted false.
    bool convertDatabaseToCurrentVersion(bool* converted, bool deleteBackup, QStringList* cardsUnableToUpgrade,
                                         WalletError* error = nullptr);
    bool convertDatabaseToVersion(int32_t version, WalletError* error = nullptr);
    bool compactForClose(WalletError* error = nullptr);
    void close();
    bool isOpen() const;

    // The copy made before an upgrade: "<name without extension> Backup.wlt" in the folder.
    bool createBackupFile(const QString& path, const QString& backupFolder);
    void restoreBackupFile(const QString& path);
    void deleteBackupFile();
    const QString& backupFileName() const { return m_backupFileName; }

    int32_t getDatabaseVersion() const;
    WalletErrorDelegate* errorDelegate() const { return m_errorDelegate; }
    void setErrorDelegate(WalletErrorDelegate* delegate) { m_errorDelegate = delegate; }
    void reportErrorToDelegate(const ErrorObject& error, const void* sender) const;

    // File information; null, 0 or an invalid date when no wallet is open.
    QString filePath() const;
    QString displayName() const;
    int64_t fileSize() const;
    QDateTime dateCreated() const;
    QDateTime dateAccessed() const;
    QDateTime dateModified() const;
    uint32_t availableSections() const;

    const QString& templatePathOverride() const { return m_templatePathOverride; }
    void setTemplatePathOverride(const QString& path) { m_templatePathOverride = path; }
    CardViewServices* cardViewController() const { return m_cardViewController; }
    void setCardViewController(CardViewServices* controller) { m_cardViewController = controller; }

    // Passwords.
    // Unlocks the wallet, or the source of a waiting conversion. A wrong password answers false
    // without a report and counts toward the lock-out.
    bool providePassword(const QString& password);
    // Whether the wallet's lock-out rule is on and the wrong passwords have reached its limit.
    bool maxKeyFailures();
    int32_t keyFailureCount() const { return m_keyFailureCount; }
    bool isNoPasswordWallet() const;
    bool setPassword(const QString& password, WalletError* error);
    void setPassword(const QString& password);
    bool setNoPassword(WalletError* error);
    void setNoPassword();
    QDateTime passwordTime() const;
    bool warnOnNoPassword();
    void setWarnOnNoPassword(bool warn);
    QString passwordHint();
    void setPasswordHint(const QString& hint);

    // Security settings: made on first request from the settings record; none without a wallet.
    WalletSecurity* security();
    bool updateSecurity(WalletError* error = nullptr);

    // Wallet-wide appearance and reminders.
    uint32_t backgroundColorScalar();
    void setBackgroundColorScalar(uint32_t color);
    bool backgroundTexture();
    void setBackgroundTexture(bool on);
    bool dontNotifyIfNoResetKey();
    void setDontNotifyIfNoResetKey(bool dontNotify);

    // The six card display options, packed into one word of the settings record.
    uint32_t globalStateSettingFor(uint32_t index);
    uint32_t setGlobalStateSettingFor(uint32_t index, uint32_t value);
    uint32_t globalCardOptionViewType() { return globalStateSettingFor(0); }
    void setGlobalCardOptionViewType(uint32_t value) { setGlobalOption(0, value); }
    uint32_t globalCardOptionBorderShow() { return globalStateSettingFor(1); }
    void setGlobalCardOptionBorderShow(uint32_t value) { setGlobalOption(1, value); }
    uint32_t globalCardOptionIconShow() { return globalStateSettingFor(2); }
    void setGlobalCardOptionIconShow(uint32_t value) { setGlobalOption(2, value); }
    uint32_t globalCardOptionGradientShow() { return globalStateSettingFor(3); }
    void setGlobalCardOptionGradientShow(uint32_t value) { setGlobalOption(3, value); }
    uint32_t globalCardOptionCornerShape() { return globalStateSettingFor(4); }
    void setGlobalCardOptionCornerShape(uint32_t value) { setGlobalOption(4, value); }
    uint32_t globalCardOptionHiddenFieldsShow() { return globalStateSettingFor(5); }
    void setGlobalCardOptionHiddenFieldsShow(uint32_t value) { setGlobalOption(5, value); }

    // Emergency reset.
    std::shared_ptr<CardObject> createEmergencyResetCardWithCategory(const std::shared_ptr<CategoryObject>& category,
                                                                      const QString& date,
                                                                      const QString& paperCopyLocation,
                                                                      const QString& instructions,
                                                                      WalletError* error = nullptr);
    std::shared_ptr<CardObject> getEmergencyResetCard();
    bool isEmergencyResetAvailable();
    QString getEmergencyKeyPaperLocation();
    bool emergencyUnlockWithKey0(const QString& key0, const QString& key1, const QString& key2, const QString& key3);
    bool isEmergencyCard(uint64_t cardId);

    // Set while deleted objects are taken out of the tree: views may still ask about them.
    bool justDeletedIt() const { return m_justDeletedIt; }
    void setJustDeletedIt(bool on) { m_justDeletedIt = on; }

private:
    void reportCode(uint32_t code) const;
    void reportQuietly(uint32_t code) const;
    // Reads the settings record; the code of the read.
    uint32_t readSettings(DBWallet::SettingsRecord& settings) const;
    // Reads the settings record, lets the change edit it, writes it back and commits; on any
    // failure rolls back and answers the code.
    uint32_t changeSettings(const std::function<void(DBWallet::SettingsRecord&)>& change);
    uint32_t commitOrRollBack(uint32_t result);
    // Whether the flag is set in the settings record; false, and the failure reported, when the
    // record cannot be read.
    bool settingsFlag(uint16_t flag);
    void setSettingsFlag(uint16_t flag, bool on);
    void setGlobalOption(uint32_t index, uint32_t value);
    void refreshSecurity();
    bool changePassword(const std::function<uint32_t()>& change, WalletError* error);
    uint32_t openWallet(DBWallet::Wallet& wallet, const QString& path, bool& created) const;
    bool failOpen(uint32_t code, WalletError* error);
    bool prepareUpgrade(const QString& path, const QString& upgradeBackupFolder, WalletError* error);

    std::unique_ptr<DBWallet::Wallet> m_database;
    QString m_backupFileName;
    std::shared_ptr<CategoryObject> m_rootCategory;
    std::unique_ptr<WalletSecurity> m_security;
    WalletErrorDelegate* m_errorDelegate = nullptr;
    QString m_templatePathOverride;
    int32_t m_keyFailureCount = 0;
    CardViewServices* m_cardViewController = nullptr;
    bool m_justDeletedIt = false;
};
