/*
 * Runs the life of a wallet over one block file: it creates or opens it, builds the tables for
 * categories, cards, encryption, files and settings, and carries their changes through commit,
 * rollback and nested transactions. Table changes stay in memory until saveTables writes them, so
 * each path that commits calls it first, and each rollback empties the caches that no longer match
 * the file. The settings record ties the parts together, holding the version, the key
 * identification, the lock-out time and the number of the settings section.
 */
#include "walletdb/versions/WalletDbCommon.h"

#include "base/PlatformFactory.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/PasswordLockoutClock.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/blockfile/SectionStream.h"
#include "walletdb/versions/CardData.h"
#include "walletdb/versions/CardData7.h"
#include "walletdb/versions/CategoryData.h"
#include "walletdb/versions/CategoryData7.h"
#include "walletdb/versions/EncryptionData7.h"
#include "walletdb/versions/FileSxnData10.h"
#include "walletdb/versions/SettingsData12.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace DBWallet {

namespace {

// "Kestrin ", the application identifier of the block file; opening checks its first two units.
constexpr uint32_t kApplicationId[8] = {'K', 'e', 's', 't', 'r', 'i', 'n', ' '};
constexpr uint32_t kApplicationIdChecked = 2;
// The key identification of the settings record: a change of it locks the wallet.
constexpr uint32_t kKeyIdentificationEnd = 76;

// Gives a null pointer instead of throwing when memory runs out; createTables turns that into
// DBW_NOT_ENOUGH_MEMORY. The arguments are passed on as lvalues, so the tables can bind references
// to the wallet and the file.
template <class Table>
std::unique_ptr<Table> makeTable(auto&&... arguments)
{
    return std::unique_ptr<Table>(new (std::nothrow) Table(arguments...));
}

} // namespace

WalletDbCommon::WalletDbCommon(uint32_t version, std::unique_ptr<DBAccess> file)
    : WalletDbNull(DBW_FUNCTION_NOT_SUPPORTED), m_version(version), m_file(std::move(file))
{}

// The order matters: close still uses the tables, and the tables hold references to the file, so
// the file goes last.
WalletDbCommon::~WalletDbCommon()
{
    close();
    destroyTables();
    m_file.reset();
}

void WalletDbCommon::destroyTables()
{
    m_categories.reset();
    m_cards.reset();
    m_encryption.reset();
    m_files.reset();
    m_settings.reset();
}

// This and the other makers that follow dereference m_file, so it must be set; create and open
// check that before calling createTables.
std::unique_ptr<CategoryData> WalletDbCommon::makeCategoryTable() { return makeTable<CategoryData7>(*this, *m_file); }

std::unique_ptr<CardData> WalletDbCommon::makeCardTable() { return makeTable<CardData7>(*this, *m_file); }

std::unique_ptr<EncryptionData> WalletDbCommon::makeEncryptionTable()
{
    return makeTable<EncryptionData7>(*this, *m_file);
}

std::unique_ptr<FileSxnData> WalletDbCommon::makeFileTable() { return makeTable<FileSxnData10>(*this, *m_file); }

std::unique_ptr<SettingsData> WalletDbCommon::makeSettingsTable() { return makeTable<SettingsData12>(*m_file); }

uint32_t WalletDbCommon::createTables()
{
    destroyTables();
    m_settings = makeSettingsTable();
    m_encryption = makeEncryptionTable();
    m_categories = makeCategoryTable();
    m_cards = makeCardTable();
    m_files = makeFileTable();
    // Tested together once all are made. After a failure some tables may exist and others be null,
    // which is why close and the save and rollback steps test each pointer.
    if (!m_settings || !m_encryption || !m_categories || !m_cards || !m_files)
        return DBW_NOT_ENOUGH_MEMORY;
    return RESULT_OK;
}

// Builds the record in memory, lets the tables add to it, and writes it only once they have all
// succeeded. A failure on the way returns without a rollback of its own.
uint32_t WalletDbCommon::create()
{
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    if (uint32_t result = m_file->setIdentifier(kApplicationId))
        return result;

    SettingsRecord settings;
    settings.set16(SettingsRecord::LENGTH, uint16_t(SettingsRecord::sizeForVersion(m_version)));
    settings.set16(SettingsRecord::VERSION, uint16_t(m_version));
    cpplib::PlatformFactory* platform = m_file->platform();
    uint64_t created = 0;
    if (cpplib::TCRefPtr<cpplib::TimeSystem> time = platform->getTimeSystem())
        time->nowLocal(created);
    // The 64-bit time is stored as two 32-bit halves, low half first. It stays 0 when the platform
    // has no time system.
    settings.set32(SettingsRecord::CREATION_TIME, uint32_t(created));
    settings.set32(SettingsRecord::CREATION_TIME + 4, uint32_t(created >> 32));
    if (cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = platform->getCryptoSystem())
        settings.set32(SettingsRecord::CREATION_RANDOM, crypto->getRandom32());

    if (uint32_t result = createTables())
        return result;
    if (uint32_t result = m_settings->create(settings))
        return result;
    if (uint32_t result = m_encryption->initNewWallet(settings))
        return result;
    if (uint32_t result = m_categories->create(settings))
        return result;
    if (uint32_t result = m_cards->create(settings))
        return result;
    // Must follow the table steps above, which receive the record by reference and can still
    // change it.
    if (uint32_t result = setSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    if (uint32_t result = commit())
        return result;
    // Marks this commit as the starting point, so close does no shortcut clean-up unless a later
    // commit follows.
    m_shortcutsCheckedAt = getCommitCount();
    m_encryption->setUnlocked(true);
    return RESULT_OK;
}

// Checks the file from the outside in, with identifier, version and record length tested before
// any table is built, so a foreign or damaged file is turned away early with its own code.
uint32_t WalletDbCommon::open()
{
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    uint32_t identifier[8] = {};
    if (uint32_t result = m_file->getIdentifier(identifier))
        return result;
    if (!std::equal(identifier, identifier + kApplicationIdChecked, kApplicationId))
        return DBW_APPLICATION_ID;

    SettingsRecord settings;
    if (uint32_t result = getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    const uint32_t version = settings.get16(SettingsRecord::VERSION);
    if (version < 1 || version > 13)
        return DBW_DATABASE_VERSION;
    // The length must match the version exactly; a longer record is refused just like a shorter
    // one.
    if (settings.get16(SettingsRecord::LENGTH) != SettingsRecord::sizeForVersion(version))
        return DBW_DATABASE_FORMAT;

    if (uint32_t result = createTables())
        return result;
    if (uint32_t result = m_settings->attach(settings))
        return result;
    if (uint32_t result = m_encryption->applySettings(settings))
        return result;
    if (uint32_t result = m_categories->attach(settings))
        return result;
    if (uint32_t result = m_cards->attach(settings))
        return result;
    m_shortcutsCheckedAt = getCommitCount();
    // A wallet without a password of its own is unlocked at once with the default one, and that
    // attempt's result becomes the result of open.
    if (isNoPasswordWallet())
        return providePassword(defaultWalletPassword());
    return RESULT_OK;
}

// Optionally cleans up shortcuts, then empties the tables, locks the encryption and closes the
// file. Without a file there is nothing to do and it succeeds, and the table objects themselves
// remain until destroyTables.
uint32_t WalletDbCommon::close()
{
    if (!m_file)
        return RESULT_OK;
    // A file no commit has changed since it was opened keeps the shortcuts it had.
    const bool changed = m_file->isOpen() && getCommitCount() != m_shortcutsCheckedAt;
    // The clean-up writes and commits, so it needs a writable file and loaded tables, and
    // m_skipCloseMaintenance can turn it off.
    if (changed && !m_file->isReadOnly() && m_cards && !m_skipCloseMaintenance) {
        SettingsRecord settings;
        // Without pending changes the table left in memory is the committed one: when it shows no
        // shortcut to clean up, the file is not read again (after a field edit it never does).
        if (getSettings(settings.bytes, SettingsRecord::SIZE) == RESULT_OK &&
            settings.get16(SettingsRecord::VERSION) >= 12 &&
            (m_file->isDirty() || m_cards->mayHoldOrphanedShortcuts())) {
            // Pending changes were never committed and must not slip into the file with the
            // clean-up's own commit below.
            rollback();
            // Cleaning up is best effort: a failed clean-up loses nothing.
            if (m_cards->deleteOrphanedShortcuts() != RESULT_OK || commit() != RESULT_OK)
                rollback();
        }
    }
    if (m_categories)
        m_categories->clear();
    if (m_cards)
        m_cards->unload();
    if (m_encryption)
        m_encryption->setUnlocked(false);
    m_transactionDepth = 0;
    return m_file->close();
}

uint32_t WalletDbCommon::getSettings(void* buffer, uint32_t length)
{
    if (!buffer)
        return DBA_INVALID_BUFFER;
    // Clearing the whole buffer first means fields beyond this version's record size, or a failed
    // call without a file, read as zeros.
    std::memset(buffer, 0, length);
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    return m_file->getAppData(buffer, std::min(length, SettingsRecord::sizeForVersion(m_version)));
}

uint32_t WalletDbCommon::setSettings(const void* buffer, uint32_t length)
{
    if (!buffer)
        return DBA_INVALID_BUFFER;
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    // Bytes past the record size of this version are dropped, so a caller can pass a full
    // SettingsRecord for any version.
    const uint32_t stored = std::min(length, SettingsRecord::sizeForVersion(m_version));
    // Compares the new key identification with the stored one before overwriting it. If they
    // differ, the key in memory no longer belongs to the record and the wallet is locked.
    if (m_encryption && m_encryption->isUnlocked()) {
        SettingsRecord current;
        SettingsRecord next;
        std::memcpy(next.bytes, buffer, std::min(length, SettingsRecord::SIZE));
        if (getSettings(current.bytes, SettingsRecord::SIZE) == RESULT_OK &&
            std::memcmp(current.bytes + SettingsRecord::PASSWORD_CHECK, next.bytes + SettingsRecord::PASSWORD_CHECK,
                        kKeyIdentificationEnd - SettingsRecord::PASSWORD_CHECK) != 0)
            m_encryption->setUnlocked(false);
    }
    return m_file->setAppData(buffer, stored);
}

uint32_t WalletDbCommon::getCommitCount() { return m_file ? m_file->getCommitCount() : 0; }

void WalletDbCommon::setCommitCount(uint32_t count)
{
    if (m_file)
        m_file->setCommitCount(count);
}

uint32_t WalletDbCommon::commit()
{
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    // Table changes must reach the file before it commits. If saving fails, nothing is committed
    // and the changes stay pending until the caller rolls back or tries again.
    if (uint32_t result = saveTables())
        return result;
    const uint32_t result = m_file->commit();
    if (result == RESULT_OK)
        transactionCommitted();
    return result;
}

uint32_t WalletDbCommon::saveTables()
{
    if (m_categories && m_categories->isChanged())
        if (uint32_t result = m_categories->save())
            return result;
    // Cards come after categories, and a failed category save returns before any card is written.
    return m_cards ? m_cards->saveChanges() : RESULT_OK;
}

void WalletDbCommon::transactionCommitted()
{
    if (m_encryption)
        m_encryption->transactionCommitted();
    if (m_cards)
        m_cards->transactionCommitted();
}

// Cards and categories in memory may hold changes the file has just dropped, so they are emptied,
// and the encryption table is told as well.
void WalletDbCommon::afterRollback()
{
    if (m_cards)
        m_cards->unload();
    if (m_categories)
        m_categories->clear();
    if (m_encryption)
        m_encryption->transactionRolledBack();
}

void WalletDbCommon::rollback()
{
    if (!m_file)
        return;
    m_file->rollback();
    afterRollback();
}

// Unlike rollback, this leaves the file's transaction and the encryption table alone and only
// empties what is held in memory.
void WalletDbCommon::discardCaches()
{
    if (m_cards)
        m_cards->unload();
    if (m_categories)
        m_categories->clear();
    if (m_file)
        m_file->dropBlockCache();
}

uint32_t WalletDbCommon::beginTransaction(bool write)
{
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    const uint32_t result = m_file->beginTransaction(write);
    // Counts successful begins only, so a failed begin must not be paired with endTransaction.
    if (result == RESULT_OK)
        ++m_transactionDepth;
    return result;
}

uint32_t WalletDbCommon::endTransaction(uint32_t result)
{
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    // Changes are saved only when the work succeeded. A failed save replaces the result, so the
    // file is told of the failure instead of a success.
    if (result == RESULT_OK)
        result = saveTables();
    // Taken before the count drops. With two nested begins the depth is 2 at the inner end, so no
    // table is notified; at the outer end it is 1, and the tables learn the outcome.
    const bool outermost = m_transactionDepth == 1;
    result = m_file->endTransaction(result);
    if (m_transactionDepth > 0)
        --m_transactionDepth;
    if (outermost) {
        // At the outermost level a failure means the file went back to its last commit.
        if (result == RESULT_OK) {
            transactionCommitted();
        } else {
            afterRollback();
        }
    }
    return result;
}

// Once the begin succeeds, the work's result goes straight to endTransaction, so a failure code
// from the work is enough to undo its changes.
uint32_t WalletDbCommon::inTransaction(const std::function<uint32_t()>& work)
{
    if (uint32_t result = beginTransaction(true))
        return result;
    return endTransaction(work());
}

uint32_t WalletDbCommon::compact()
{
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    // The compaction commits what is written: the tables' changes must be among it.
    if (uint32_t result = saveTables())
        return result;
    return m_file->compactFile();
}

uint32_t WalletDbCommon::getPasswordLockout(bool& locked, uint32_t& limit)
{
    // Starts out as locked, so a caller that gets an error code also sees a locked wallet.
    locked = true;
    limit = 0;
    SettingsRecord settings;
    if (uint32_t result = getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    // Filled in before the lock-out test, so the limit is known even while locked; 0 means no
    // limit is set.
    if (settings.hasFlag(SettingsRecord::FLAG_LOCK_AFTER_FAILURES))
        limit = settings.get16(SettingsRecord::RETRY_COUNT);
    const uint32_t start = settings.get32(SettingsRecord::LOCK_TIME);
    if (start != 0) {
        // The sum is 64-bit so that a long duration cannot wrap round to an early end. The end
        // second still counts as locked: start 1000 with duration 300 is locked at 1300 and free
        // at 1301.
        const uint64_t end = uint64_t(start) + settings.get32(SettingsRecord::LOCKOUT_DURATION);
        if (lockoutClockSeconds(m_file->platform()) <= end)
            return RESULT_OK;
        // The lock-out has run out: forget it in the file.
        if (uint32_t result = inTransaction([&] {
                settings.set32(SettingsRecord::LOCK_TIME, 0);
                return setSettings(settings.bytes, SettingsRecord::SIZE);
            }))
            return result;
    }
    locked = false;
    return RESULT_OK;
}

uint32_t WalletDbCommon::setPasswordLockout(bool on)
{
    SettingsRecord settings;
    if (uint32_t result = getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    const uint32_t start = on ? lockoutClockSeconds(m_file->platform()) : 0;
    // Skips a needless transaction, for instance when a lock-out is cleared that was never set.
    if (start == settings.get32(SettingsRecord::LOCK_TIME))
        return RESULT_OK;
    return inTransaction([&] {
        settings.set32(SettingsRecord::LOCK_TIME, start);
        return setSettings(settings.bytes, SettingsRecord::SIZE);
    });
}

uint32_t WalletDbCommon::readSettingsSection(void* buffer, uint32_t length)
{
    SettingsRecord settings;
    if (uint32_t result = getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    const uint32_t section = settings.get32(SettingsRecord::SETTINGS_SECTION);
    // Number 0 means no settings section has been created yet.
    if (section == 0)
        return DBW_ERR_SXN_NOT_FOUND;
    SectionStream stream(*m_file);
    if (uint32_t result = stream.open(section))
        return result;
    uint32_t done = 0;
    return stream.read(buffer, length, done);
}

// Creates the section on first use and reuses it afterwards. It begins no transaction and does not
// commit, so the caller has to do one or the other for the data to last.
uint32_t WalletDbCommon::writeSettingsSection(const void* data, uint32_t length)
{
    SettingsRecord settings;
    if (uint32_t result = getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    uint32_t section = settings.get32(SettingsRecord::SETTINGS_SECTION);
    SectionStream stream(*m_file);
    if (section != 0) {
        if (uint32_t result = stream.open(section))
            return result;
    } else {
        if (uint32_t result = stream.create(section))
            return result;
        // The new number has to go into the record, or the next call would find 0 and create a
        // second section.
        settings.set32(SettingsRecord::SETTINGS_SECTION, section);
        if (uint32_t result = setSettings(settings.bytes, SettingsRecord::SIZE))
            return result;
    }
    const uint32_t result = stream.write(data, length);
    stream.close();
    return result;
}

// Walks the directory and asks the given test only about entries in use. An entry that cannot be
// read ends the count with its code, leaving a partial number in count.
uint32_t WalletDbCommon::countSections(uint32_t& count, const std::function<bool(uint32_t section)>& counts)
{
    count = 0;
    if (!m_file)
        return DBA_DATABASE_NOT_OPEN;
    uint32_t capacity = 0;
    if (uint32_t result = m_file->getDirectoryCapacity(capacity))
        return result;
    // Sections 0 and 1 are the directory and the free-space bitmap.
    for (uint32_t section = 2; section < capacity; ++section) {
        uint8_t entry[BlockFileLayout::ENTRY_SIZE];
        if (uint32_t result = m_file->getSectionEntry(section, entry))
            return result;
        if (entry[BlockFileLayout::ENTRY_TYPE] != BlockFileLayout::TYPE_FREE && counts(section))
            ++count;
    }
    return RESULT_OK;
}

uint32_t WalletDbCommon::countFileSections(uint32_t& count)
{
    if (!m_files) {
        count = 0;
        return DBA_DATABASE_NOT_OPEN;
    }
    // The one-argument check reads the settings each time, and where they cannot be read the
    // section is simply not counted.
    return countSections(count, [this](uint32_t section) { return m_files->isEmbeddedFileSection(section); });
}

uint32_t WalletDbCommon::countAvailableSections(uint32_t& count)
{
    count = 0;
    return m_file ? m_file->countAvailableSections(count) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::countUsedSections(uint32_t& count)
{
    return countSections(count, [](uint32_t) { return true; });
}

const wchar_t* WalletDbCommon::getFilePath()
{
    // The pointer belongs to the file object's path, so it must not be used after the file object
    // is gone. A file without a path gives null, not an empty string.
    return m_file && !m_file->getPath().empty() ? m_file->getPath().c_str() : nullptr;
}

uint64_t WalletDbCommon::getDateModified() { return m_file ? m_file->getDateModified() : 0; }

uint64_t WalletDbCommon::getDateCreated() { return m_file ? m_file->getDateCreated() : 0; }

uint64_t WalletDbCommon::getDateAccessed() { return m_file ? m_file->getDateAccessed() : 0; }

bool WalletDbCommon::getFileSize(int64_t& size) { return m_file && m_file->getFileSize(size); }

cpplib::TCRefPtr<cpplib::File> WalletDbCommon::getFile() { return m_file ? m_file->getFile() : nullptr; }

} // namespace DBWallet
