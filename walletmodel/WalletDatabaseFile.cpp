/*
 * Opens, upgrades, compacts and closes one wallet file for the model, and reports its errors. A
 * successful open leaves either a usable wallet in m_database or, for an older file, a pending
 * upgrade in m_conversionDatabase with a backup already made. The caller tells the two apart with
 * doesRequireConversion and then runs convertDatabaseToCurrentVersion, which replaces the upgrader
 * with the reopened wallet. The file's queries return zero or null values while there is no
 * m_database.
 */
#include "walletmodel/WalletDatabaseFile.h"

#include "base/FittedFileName.h"
#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "base/SecureWipe.h"
#include "walletcrypto/PasswordHash.h"
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/ErrorTextTable.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/FieldDate.h"
#include "walletmodel/WalletErrorDelegate.h"
#include "walletmodel/WalletFileUpgrader.h"
#include "walletmodel/WalletModelConstants.h"
#include "walletmodel/WalletSecurity.h"
#include "walletmodel/WipedWideText.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Others may read the file while it is open.
constexpr uint32_t kOpenModeFlags = DBWallet::DBAccess::MODE_SHARE_READ;

// Shared by all facades of the process, not a setting of one wallet.
bool s_allowCardsWithSameNameInCategory = false;

// Zero stands for no date and gives a null QDateTime; converted, it would show as a day in 1601.
QDateTime dateFromFileTime(uint64_t fileTime)
{
    if (fileTime == 0)
        return {};
    return FieldDate::toDateTime(fileTime).toLocalTime();
}

// Null when no platform is set, so callers check it before use.
cpplib::TCRefPtr<cpplib::FileSystem> fileSystem()
{
    cpplib::PlatformFactory* platform = GetPlatform();
    return platform ? platform->getFileSystem() : nullptr;
}

} // namespace

// The engine's result-code texts are registered once per process when the facade is first used.
WalletDatabaseFile::WalletDatabaseFile() { DBWallet::registerEngineErrorTexts(); }

WalletDatabaseFile::~WalletDatabaseFile()
{
    // Closing does not touch the backup, which is why it is deleted as a separate step.
    close();
    // An upgrade backup never outlives its facade.
    deleteBackupFile();
}

int32_t WalletDatabaseFile::currentDatabaseVersion()
{
    return static_cast<int32_t>(DBWallet::getCurrentDatabaseVersion());
}

// A version outside the supported range is ignored without notice. The value is kept by the
// engine, not per facade, and open compares each file with it.
void WalletDatabaseFile::setCurrentDatabaseVersion(int32_t version)
{
    if (version >= minSupportedDatabaseVersion() && version <= maxSupportedDatabaseVersion())
        DBWallet::setCurrentDatabaseVersion(static_cast<uint32_t>(version));
}

// Tests by opening the file with a temporary wallet. Only the engine's code for an old version
// gives true; a file that opens, or fails for another reason, gives false.
bool WalletDatabaseFile::walletNeedsConverting(const QString& path)
{
    // Opening a missing path would create a wallet there.
    if (!QFileInfo::exists(path))
        return false;
    DBWallet::Wallet wallet;
    bool created = false;
    const uint32_t result = wallet.openFile(wideCString(path).c_str(), created, kOpenModeFlags, 0);
    if (result == DBWallet::RESULT_OK)
        wallet.close();
    return result == DBWallet::DBW_DATABASE_VERSION_OLD;
}

// Writes 16 bytes into the caller's buffer. The wide copy of the password is held in a
// WipedWideText, which ends with this call.
void WalletDatabaseFile::GetHash(uint8_t hash[16], const QString& password)
{
    const WipedWideText wide(password);
    hashWalletPassword(wide.c_str(), hash);
}

uint32_t WalletDatabaseFile::defaultCardType() { return kDefaultCardType; }
bool WalletDatabaseFile::isCreditCardType(uint32_t cardType) { return cardType == kCreditCardType; }
bool WalletDatabaseFile::isPictureCardType(uint32_t cardType) { return cardType == kPictureCardType; }
int32_t WalletDatabaseFile::defaultCategoryIconNumber() { return kDefaultCategoryIconNumber; }
uint32_t WalletDatabaseFile::cardFieldIdBaseOffset() { return kCardFieldIdBaseOffset; }
uint32_t WalletDatabaseFile::key0Id() { return kResetKeyFieldIds[0]; }
uint32_t WalletDatabaseFile::key1Id() { return kResetKeyFieldIds[1]; }
uint32_t WalletDatabaseFile::key2Id() { return kResetKeyFieldIds[2]; }
uint32_t WalletDatabaseFile::key3Id() { return kResetKeyFieldIds[3]; }

WalletIcon WalletDatabaseFile::defaultIconForCardType(uint32_t cardType)
{
    return WalletIcon(DBWallet::getDefaultIconForCardType(cardType));
}

bool WalletDatabaseFile::allowCardsWithSameNameInCategory() { return s_allowCardsWithSameNameInCategory; }
void WalletDatabaseFile::setAllowCardsWithSameNameInCategory(bool allow) { s_allowCardsWithSameNameInCategory = allow; }

// Sets created to true when the engine had to make the file, which open uses to finish a new
// wallet.
uint32_t WalletDatabaseFile::openWallet(DBWallet::Wallet& wallet, const QString& path, bool& created) const
{
    created = false;
    return wallet.openFile(wideCString(path).c_str(), created, kOpenModeFlags, 0);
}

// Common exit for a failed open: nothing stays open, the backup is removed, and the false it
// returns can be passed straight on.
bool WalletDatabaseFile::failOpen(uint32_t code, WalletError* error)
{
    close();
    deleteBackupFile();
    if (error)
        *error = WalletError::errorWithCode(code);
    return false;
}

// Ends in one of three ways: a wallet in m_database, a pending upgrade (also true), or false with
// everything closed. A true result therefore does not mean that isOpen is true.
bool WalletDatabaseFile::open(const QString& path, const QString& upgradeBackupFolder, WalletError* error)
{
    // Steps registered for the previous wallet must go before m_database is replaced.
    removeUndoSteps();
    m_database = std::make_unique<DBWallet::Wallet>();
    bool created = false;
    const uint32_t result = openWallet(*m_database, path, created);
    if (result == DBWallet::DBW_DATABASE_VERSION_OLD)
        return prepareUpgrade(path, upgradeBackupFolder, error);
    if (result != DBWallet::RESULT_OK)
        return failOpen(result, error);
    // The engine may accept a file whose version is below the one currently set. Such a file is
    // closed again and takes the same upgrade path as one the engine refuses.
    if (m_database->getDatabaseVersion() < static_cast<uint32_t>(currentDatabaseVersion())) {
        m_database->close();
        return prepareUpgrade(path, upgradeBackupFolder, error);
    }
    if (created) {
        // A new file is a no-password wallet until the user sets a password.
        uint32_t code = m_database->setNoPassword();
        // The no-password state must be committed to last; if either step fails, the change is
        // rolled back and the open fails.
        if (code == DBWallet::RESULT_OK)
            code = m_database->commit();
        if (code != DBWallet::RESULT_OK) {
            m_database->rollback();
            return failOpen(code, error);
        }
    }
    // Failed key attempts are counted per opened wallet, so the count starts again here.
    m_keyFailureCount = 0;
    // A security object that already exists has to be brought in line with the newly opened
    // wallet.
    if (m_security)
        refreshSecurity();
    return true;
}

// Backs the file up and opens it with the upgrader, but converts nothing yet. Afterwards
// m_database is empty and m_conversionDatabase is set.
bool WalletDatabaseFile::prepareUpgrade(const QString& path, const QString& upgradeBackupFolder, WalletError* error)
{
    // The facade gives up its own wallet object before the file is copied and handed to the
    // upgrader.
    m_database.reset();
    // An upgrade never starts without a copy of the old file.
    if (!createBackupFile(path, upgradeBackupFolder))
        return failOpen(DBWallet::DBW_UNABLE_TO_BACKUP, error);
    m_conversionDatabase = std::make_unique<WalletFileUpgrader>();
    const uint32_t result =
        m_conversionDatabase->open(wideCString(path).c_str(), wideCString(upgradeBackupFolder).c_str());
    if (result != DBWallet::RESULT_OK)
        return failOpen(result, error);
    m_keyFailureCount = 0;
    return true;
}

bool WalletDatabaseFile::doesRequireConversion() const { return m_conversionDatabase != nullptr; }

// Runs the pending upgrade, reopens the file as a normal wallet and makes that the facade's
// wallet. The three output pointers may be null.
bool WalletDatabaseFile::convertDatabaseToCurrentVersion(bool* converted, bool deleteBackup,
                                                         QStringList* cardsUnableToUpgrade, WalletError* error)
{
    if (converted)
        *converted = false;
    // With no upgrade pending there is nothing to do, which counts as success with converted left
    // false.
    if (!m_conversionDatabase)
        return true;
    const std::wstring path = m_conversionDatabase->getFilePath();
    DBWallet::WalletUpgrader::CardNameList failedCards;
    uint32_t result = m_conversionDatabase->upgrade(&failedCards);
    if (result == DBWallet::RESULT_OK) {
        // Set as soon as the upgrade itself succeeds, so it can be true even when reopening fails
        // and the call returns false.
        if (converted)
            *converted = true;
        auto wallet = std::make_unique<DBWallet::Wallet>();
        bool created = false;
        result = wallet->openFile(path.c_str(), created, kOpenModeFlags, 0);
        if (result == DBWallet::RESULT_OK) {
            // The password comes from the upgrader, so it must be handed over before
            // m_conversionDatabase is reset below. It spares the user from entering it a second
            // time.
            const wchar_t* password = m_conversionDatabase->getPassword();
            if (!wallet->isNoPasswordWallet() && password)
                wallet->providePassword(password);
            m_conversionDatabase.reset();
            m_database = std::move(wallet);
            // The caller's list is changed only when some cards failed; otherwise it keeps its old
            // contents.
            if (cardsUnableToUpgrade && !failedCards.empty()) {
                cardsUnableToUpgrade->clear();
                for (const std::wstring& name : failedCards)
                    cardsUnableToUpgrade->append(QString::fromStdWString(name));
            }
        }
    }
    if (deleteBackup)
        deleteBackupFile();
    if (result == DBWallet::RESULT_OK)
        return true;
    close();
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}

// Converts the open wallet in place. Without one, as during a pending upgrade, it fails with
// DBA_DATABASE_NOT_OPEN.
bool WalletDatabaseFile::convertDatabaseToVersion(int32_t version, WalletError* error)
{
    const uint32_t result =
        m_database ? m_database->convertToVersion(static_cast<uint32_t>(version)) : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}

// Compacts the file but leaves it open; close is a separate call. A wallet that is not open or is
// read-only counts as success, since there is nothing to compact.
bool WalletDatabaseFile::compactForClose(WalletError* error)
{
    if (!m_database || !m_database->isDatabaseOpen())
        return true;
    DBWallet::DBAccess* blockFile = m_database->getBlockFile();
    if (!blockFile || blockFile->isReadOnly())
        return true;
    // Uncommitted changes are discarded here, so whatever is to be kept must be committed before
    // this call.
    m_database->rollback();
    const uint32_t result = m_database->compact();
    // The engine's answer that compacting is not needed is no error.
    if (result == DBWallet::RESULT_OK || result == DBWallet::DBA_COMPACT_UNNEEDED)
        return true;
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}

// Drops the wallet and any pending upgrade, and can be called again when nothing is open. The
// backup file stays, so restoreBackupFile still works afterwards.
void WalletDatabaseFile::close()
{
    // The steps of a closed wallet have nothing left to act on.
    removeUndoSteps();
    // A generation number noted before the close no longer matches the current one.
    ++m_pictureGeneration;
    m_database.reset();
    m_conversionDatabase.reset();
    // Decrypted text a call that has returned left on this thread's stack goes with the wallet.
    cpplib::wipeDeadStack();
}

// False while an upgrade is pending, and true for a locked wallet as well.
bool WalletDatabaseFile::isOpen() const { return m_database != nullptr; }

bool WalletDatabaseFile::createBackupFile(const QString& path, const QString& backupFolder)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = fileSystem();
    if (!files || !files->createDirectoryPath(wideCString(backupFolder).c_str()))
        return false;
    // completeBaseName drops just the last suffix: "Home.v2.wlt" gives "Home.v2".
    const QString name = fittedFileName(QFileInfo(path).completeBaseName(), QStringLiteral(" Backup.wlt"));
    const QString target = QDir(backupFolder).filePath(name);
    // The copy is complete under a temporary name before it replaces an older backup.
    if (!files->copyFile(wideCString(path).c_str(), wideCString(target).c_str(), true))
        return false;
    // Recorded only after the copy succeeded, so restoring or deleting never acts on a failed
    // copy.
    m_backupFileName = target;
    return true;
}

// On success the backup has become the wallet file and its name is forgotten. If the move fails
// the name is kept, so the restore can be tried again.
void WalletDatabaseFile::restoreBackupFile(const QString& path)
{
    if (m_backupFileName.isNull())
        return;
    cpplib::TCRefPtr<cpplib::FileSystem> files = fileSystem();
    // Renamed over the file: the path never stands empty.
    if (files && files->moveFile(wideCString(m_backupFileName).c_str(), wideCString(path).c_str()))
        m_backupFileName.clear();
}

void WalletDatabaseFile::deleteBackupFile()
{
    // A null name means no backup was made or it is already gone, so repeated calls do nothing.
    if (m_backupFileName.isNull())
        return;
    QFile::remove(m_backupFileName);
    m_backupFileName = QString();
}

// Gives 0 while no wallet is open, which includes a pending upgrade.
int32_t WalletDatabaseFile::getDatabaseVersion() const
{
    return m_database ? static_cast<int32_t>(m_database->getDatabaseVersion()) : 0;
}

// Without a delegate the error is dropped.
void WalletDatabaseFile::reportErrorToDelegate(const ErrorObject& error, const void* sender) const
{
    if (m_errorDelegate)
        m_errorDelegate->reportWalletError(error, sender);
}

QString WalletDatabaseFile::filePath() const
{
    const wchar_t* path = m_database ? m_database->getFilePath() : nullptr;
    return path ? wideToQString(path) : QString();
}

QString WalletDatabaseFile::displayName() const
{
    QString path = filePath();
    // During a pending upgrade filePath has nothing to give, so the name comes from the upgrader's
    // path.
    if (path.isNull() && m_conversionDatabase)
        path = wideToQString(m_conversionDatabase->getFilePath());
    return path.isNull() ? QString() : QFileInfo(path).fileName();
}

// A size that cannot be read gives 0, the same as no wallet.
int64_t WalletDatabaseFile::fileSize() const
{
    int64_t size = 0;
    return m_database && m_database->getFileSize(size) ? size : 0;
}

QDateTime WalletDatabaseFile::dateCreated() const
{
    return m_database ? dateFromFileTime(m_database->getDateCreated()) : QDateTime();
}

QDateTime WalletDatabaseFile::dateAccessed() const
{
    return m_database ? dateFromFileTime(m_database->getDateAccessed()) : QDateTime();
}

QDateTime WalletDatabaseFile::dateModified() const
{
    return m_database ? dateFromFileTime(m_database->getDateModified()) : QDateTime();
}

// A failed count gives 0 and is not reported.
uint32_t WalletDatabaseFile::availableSections() const
{
    uint32_t count = 0;
    if (!m_database || m_database->countAvailableSections(count) != DBWallet::RESULT_OK)
        return 0;
    return count;
}

void WalletDatabaseFile::reportCode(uint32_t code) const
{
    reportErrorToDelegate(WalletError::errorWithCode(code), this);
}

// Stays silent while m_justDeletedIt is set, and otherwise reports like reportCode.
void WalletDatabaseFile::reportQuietly(uint32_t code) const
{
    if (!m_justDeletedIt)
        reportCode(code);
}
