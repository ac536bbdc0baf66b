/*
 * Copies an older wallet file into a new temporary file beside it and then renames the result over
 * the old path. openSource opens the old file, makes the new one and settles wallets that need no
 * password from the user; for the others providePassword unlocks the old wallet and gives the new
 * one the same password. upgrade then copies settings, categories and cards in that order inside
 * one transaction, because older cards look up their parent in the category trees. Its first
 * failing step skips the remaining ones and ends in discard, which closes both wallets and deletes
 * the new file.
 */
#include "walletdb/upgrade/WalletUpgrader.h"

#include "base/PlatformFactory.h"
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/WalletDbCommon.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace DBWallet {

namespace {

// Open mode of both files: others may read them meanwhile.
constexpr uint32_t kOpenMode = DBAccess::MODE_SHARE_READ;

uint32_t resolvedVersion(uint32_t version) { return version ? version : getCurrentDatabaseVersion(); }

// A failed file-system step: its error number negated, or the fallback when it left none.
uint32_t fileSystemFailure(cpplib::FileSystem& files, uint32_t fallback)
{
    // Negating keeps system errors apart from the wallet's own codes: error 5 becomes 0xFFFFFFFB,
    // and with the top bit set the card copy treats it as fatal, not as a fault of one card.
    const int error = files.getLastError();
    return error ? 0u - static_cast<uint32_t>(error) : fallback;
}

// Categories without a name are named after their default card type when it is a built-in one.
void nameTheNameless(CategoryList* root)
{
    if (!root)
        return;
    // The queue walks the tree level by level, so deep nesting costs no call stack.
    std::deque<Category*> queue;
    for (Category* category : *root)
        queue.push_back(category);
    while (!queue.empty()) {
        Category* category = queue.front();
        queue.pop_front();
        const int16_t type = category->getDefaultCardType();
        // The lookup's answer counts only when it carries the number asked for. A negative type is
        // ruled out first, since -1 would turn into 0xFFFFFFFF in the cast.
        if (category->getName().empty() && type >= 0 && findCardTypeDefinition(uint32_t(type)).type == uint32_t(type))
            category->setName(getCardTypeName(uint32_t(type)));
        for (Category* child : category->getChildList())
            queue.push_back(child);
    }
}

} // namespace

WalletUpgrader::UpgradeSource::UpgradeSource(uint32_t targetVersion, cpplib::PlatformFactory* platform)
    : Wallet(targetVersion, platform)
{
    setMinimumVersion(0);
}

// The cast gives null when the current database is not a WalletDbCommon; the copy steps answer
// that with DBA_DATABASE_NOT_OPEN.
WalletDbCommon* WalletUpgrader::UpgradeSource::database() { return dynamic_cast<WalletDbCommon*>(&current()); }

// m_files is built from m_platform, so m_platform must stay declared before it in the class.
WalletUpgrader::WalletUpgrader(cpplib::PlatformFactory* platform, uint32_t targetVersion)
    : m_source(resolvedVersion(targetVersion), platform), m_target(resolvedVersion(targetVersion), platform),
      m_targetVersion(resolvedVersion(targetVersion)), m_platform(platform ? platform : GetPlatform()),
      m_files(m_platform ? m_platform->getFileSystem() : nullptr)
{}

WalletUpgrader::~WalletUpgrader() { discard(); }

uint32_t WalletUpgrader::finishUpgrade() { return RESULT_OK; }

uint32_t WalletUpgrader::unlockSourceWithoutPassword() { return DBW_PASSWORD_NOT_GIVEN; }

bool WalletUpgrader::needsUnlockedSource() { return true; }

bool WalletUpgrader::useFileSystemCreationAttribute() { return false; }

uint32_t WalletUpgrader::open(const wchar_t* path, const wchar_t*)
{
    if (!m_files || !path)
        return DBA_FILE_OPEN;
    cpplib::TCRefPtr<cpplib::File> file = m_files->makeFile(path);
    if (!file)
        return DBA_FILE_OPEN;
    return openSource(file, nullptr);
}

uint32_t WalletUpgrader::openSource(const cpplib::TCRefPtr<cpplib::File>& file, const cpplib::TCRefPtr<cpplib::Folder>&)
{
    if (!m_files || !file)
        return DBA_FILE_OPEN;
    // A second open on the same object first drops the earlier pair of files and the password kept
    // for them.
    discard();
    m_password.clear();
    m_hasPassword = false;
    // Opening would create a missing file: there is nothing to upgrade.
    if (!file->exists())
        return DBA_ERR_FILE_DOES_NOT_EXIST;
    bool created = false;
    if (uint32_t code = m_source.openFromFile(file, created, kOpenMode, 0))
        return code;
    m_sourceFile = file;
    // The old file is only read; closing it must not change it either.
    m_source.setSkipCloseMaintenance(1);

    // A file already at the target version is refused, so 12 to 12 is an error and not a plain
    // copy. The assignment inside the condition keeps a failure of the lock-out query in code,
    // which then stops the new file from being made.
    uint32_t code = RESULT_OK;
    bool lockedOut = false;
    uint32_t limit = 0;
    if (m_source.getDatabaseVersion() >= m_targetVersion)
        code = DBW_DATABASE_CONVERSION;
    else if ((code = m_source.getPasswordLockout(lockedOut, limit)) == RESULT_OK && lockedOut)
        code = DBW_ERR_INCORRECTPASSWORDLOCKOUT;
    if (code == RESULT_OK)
        code = createTarget(file);
    // The hook runs first, even for a wallet without a password. Either way the new file is
    // committed without a password here, so upgrade can follow with no call of providePassword.
    if (code == RESULT_OK && (unlockSourceWithoutPassword() == RESULT_OK || m_source.isNoPasswordWallet())) {
        code = m_target.setNoPassword();
        if (code == RESULT_OK)
            code = m_target.commit();
        if (code != RESULT_OK)
            m_target.rollback();
    }
    if (code != RESULT_OK)
        discard();
    return code;
}

uint32_t WalletUpgrader::createTarget(const cpplib::TCRefPtr<cpplib::File>& sourceFile)
{
    cpplib::TCRefPtr<cpplib::Folder> folder = sourceFile->getParentFolder();
    if (!folder)
        return DBA_FILE_OPEN;
    // The new wallet is written through the file the file system made for it, never reopened by name.
    m_targetFile = m_files->makeTempFile(folder, L"WLT", 0);
    if (!m_targetFile)
        return fileSystemFailure(*m_files, DBA_FILE_OPEN);
    const int attribute = useFileSystemCreationAttribute() ? static_cast<int>(m_files->getOpenOption(0)) : 0;
    bool created = false;
    return m_target.openFromFile(m_targetFile, created, kOpenMode | DBAccess::MODE_NEW_FILE, attribute);
}

const wchar_t* WalletUpgrader::getFilePath() { return m_source.getFilePath(); }

// With a limit of 3, the third wrong password brings the count to 3 and sets the lock-out in the
// old file. While that lock-out is reported, the next call returns before the password is even
// tried.
uint32_t WalletUpgrader::providePassword(const wchar_t* password)
{
    bool lockedOut = false;
    uint32_t limit = 0;
    if (uint32_t code = m_source.getPasswordLockout(lockedOut, limit))
        return code;
    if (!lockedOut) {
        if (m_lockoutTripped)
            m_failedAttempts = 0;
    } else if (uint32_t(m_failedAttempts) >= limit) {
        return DBW_ERR_INCORRECTPASSWORDLOCKOUT;
    }

    uint32_t code = m_source.providePassword(password);
    if (code == RESULT_OK) {
        // The password is kept only after the new file has committed it, so getPassword does not
        // offer one that the new file failed to take.
        code = m_target.setPassword(password);
        if (code == RESULT_OK)
            code = m_target.commit();
        if (code != RESULT_OK) {
            m_target.rollback();
            return code;
        }
        m_password.assign(password);
        m_hasPassword = true;
        m_failedAttempts = 0;
        m_lockoutTripped = false;
        return RESULT_OK;
    }
    // A limit of 0 means that wrong passwords are not counted.
    if (code == DBW_INCORRECT_PASSWORD && limit > 0) {
        ++m_failedAttempts;
        if (uint32_t(m_failedAttempts) >= limit) {
            m_lockoutTripped = true;
            if (uint32_t locked = m_source.setPasswordLockout(true))
                return locked;
        }
    }
    return code;
}

uint32_t WalletUpgrader::getPasswordSetTime()
{
    uint8_t settings[SettingsRecord::SIZE] = {};
    m_source.getSettings(settings, sizeof settings);
    return getLE32(settings + SettingsRecord::PASSWORD_SET_TIME);
}

// A call before the old file is unlocked also ends in discard, so the caller has to open the file
// again before another try.
uint32_t WalletUpgrader::upgrade(CardNameList* cardsUnableToUpgrade)
{
    uint32_t code = RESULT_OK;
    if (!m_targetFile)
        code = DBA_DATABASE_NOT_OPEN;
    else if (needsUnlockedSource() && !m_source.isUnlocked())
        code = DBW_PASSWORD_NOT_GIVEN;
    m_cardsUnableToUpgrade = cardsUnableToUpgrade;
    if (code == RESULT_OK)
        code = m_target.beginTransaction(true);
    if (code == RESULT_OK) {
        if (m_source.getDatabaseVersion() >= m_targetVersion)
            code = DBW_DATABASE_CONVERSION;
        if (code == RESULT_OK) {
            m_target.setCommitCount(m_source.getCommitCount());
            code = copySettings();
        }
        if (code == RESULT_OK)
            code = copyCategories();
        if (code == RESULT_OK)
            code = copyCards();
        // endTransaction receives the code so far and its answer replaces it, so a failure to end
        // the transaction also stops the later steps.
        code = m_target.endTransaction(code);
    }
    if (code == RESULT_OK)
        code = finishUpgrade();
    if (code == RESULT_OK)
        code = m_target.commit();
    if (code == RESULT_OK) {
        // Nothing to compact is a normal outcome here and must not abort the upgrade.
        code = m_target.compact();
        if (code == DBA_COMPACT_UNNEEDED)
            code = RESULT_OK;
    }
    if (code == RESULT_OK)
        code = replaceSource();
    if (code != RESULT_OK)
        discard();
    m_cardsUnableToUpgrade = nullptr;
    return code;
}

uint32_t WalletUpgrader::copySettings()
{
    WalletDbCommon* database = m_source.database();
    if (!database)
        return DBA_DATABASE_NOT_OPEN;
    if (uint32_t code = database->copySettingsTo(m_target))
        return code;
    return keepCreationStamp();
}

// The upgraded file is the same wallet: it keeps the stamp the old file was made with, by which a
// sync knows it. A file of a format without one gets the new file's.
uint32_t WalletUpgrader::keepCreationStamp()
{
    uint8_t old[SettingsRecord::SIZE] = {};
    uint8_t upgraded[SettingsRecord::SIZE] = {};
    if (uint32_t code = m_source.getSettings(old, sizeof old))
        return code;
    const uint8_t* stamp = old + SettingsRecord::CREATION_TIME;
    // The stamp is the run of bytes from CREATION_TIME to the end of the four bytes at
    // CREATION_RANDOM.
    const size_t stampSize = SettingsRecord::CREATION_RANDOM + 4 - SettingsRecord::CREATION_TIME;
    if (std::all_of(stamp, stamp + stampSize, [](uint8_t byte) { return byte == 0; }))
        return RESULT_OK;
    // The new file's block is read back after copySettingsTo and only the stamp is replaced, so
    // the settings copied before survive.
    if (uint32_t code = m_target.getSettings(upgraded, sizeof upgraded))
        return code;
    std::memcpy(upgraded + SettingsRecord::CREATION_TIME, stamp, stampSize);
    return m_target.setSettings(upgraded, sizeof upgraded);
}

uint32_t WalletUpgrader::copyCategories()
{
    WalletDbCommon* database = m_source.database();
    if (!database)
        return DBA_DATABASE_NOT_OPEN;
    if (uint32_t code = m_source.loadCategories())
        return code;
    // The names are set in the loaded tree, so this must come after loadCategories and before the
    // copy.
    nameTheNameless(m_source.getCategoryTree());
    // Each top-level category goes to the new file as a deep copy (addCategory copies).
    return database->copyCategoriesTo(m_target);
}

uint32_t WalletUpgrader::replaceSource()
{
    uint32_t code = m_target.close();
    // The old wallet is closed even when closing the new one failed, and the first failure is the
    // one reported. The rename comes after both are closed.
    const uint32_t closed = m_source.close();
    if (code == RESULT_OK)
        code = closed;
    if (code != RESULT_OK)
        return code;
    // One rename: the old path holds the old wallet until it holds the new one.
    if (!m_files->moveFileObject(m_targetFile, m_sourceFile))
        return DBW_ERR_COPYFAILED;
    // Once renamed, the file is the user's wallet: forgetting it here keeps the destructor's
    // discard from deleting it.
    m_targetFile = nullptr;
    m_sourceFile = nullptr;
    return RESULT_OK;
}

// May run at any time and more than once, because the file pointers are cleared at the end. The
// new file is closed before it is deleted, and the old file is only closed.
void WalletUpgrader::discard()
{
    m_target.setSkipCloseMaintenance(1);
    m_target.close();
    m_source.close();
    if (m_targetFile && m_files && m_targetFile->exists())
        m_files->deleteFileObject(m_targetFile);
    m_targetFile = nullptr;
    m_sourceFile = nullptr;
}

} // namespace DBWallet
