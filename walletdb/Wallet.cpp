/*
 * Holds at most one open database and reaches it through current(), which falls back to m_null
 * when nothing is open. openFile() turns a path into a file object and leaves the rest to
 * openFromFile(), which fills m_database. close() empties it again.
 */
#include "walletdb/Wallet.h"

#include "base/PlatformFactory.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/WalletDbCommon.h"

namespace DBWallet {

Wallet::Wallet(uint32_t creationVersion, cpplib::PlatformFactory* platform)
    : m_creationVersion(creationVersion), m_platform(platform ? platform : GetPlatform())
{}

Wallet::~Wallet() { Wallet::close(); }

WalletDatabase& Wallet::current()
{
    if (m_database)
        return *m_database;
    return m_null;
}

uint32_t Wallet::close()
{
    // The result is taken first because reset() destroys the database that gives it.
    const uint32_t result = current().close();
    m_database.reset();
    return result;
}

uint32_t Wallet::openFile(const wchar_t* path, bool& created, uint32_t modeFlags, int creationAttribute)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform ? m_platform->getFileSystem() : nullptr;
    cpplib::TCRefPtr<cpplib::File> file = files ? files->makeFile(path) : nullptr;
    if (!file)
        return DBA_FILE_OPEN;
    return openFromFile(file, created, modeFlags, creationAttribute);
}

uint32_t Wallet::openFromFile(const cpplib::TCRefPtr<cpplib::File>& file, bool& created, uint32_t modeFlags,
                              int creationAttribute)
{
    uint32_t code = RESULT_OK;
    std::unique_ptr<WalletDbCommon> database = createOrOpenWallet(
        m_platform, file, created, code, modeFlags, m_minimumVersion, m_creationVersion, creationAttribute);
    // A missing database with RESULT_OK in code still returns DBA_FILE_OPEN, so success means
    // m_database is set.
    if (!database)
        return code != RESULT_OK ? code : DBA_FILE_OPEN;
    m_database = std::move(database);
    return RESULT_OK;
}

bool Wallet::isDatabaseOpen()
{
    DBAccess* blockFile = current().getBlockFile();
    return blockFile && blockFile->isOpen();
}

uint32_t Wallet::flushCategories() { return current().saveCategories(); }

uint32_t Wallet::listRepeatedCardIds(RepeatedCardIdList& repeated)
{
    // Cleared before the check, so no old entries remain even when nothing is open.
    repeated.clear();
    return m_database ? m_database->listRepeatedCardIds(repeated) : DBA_DATABASE_NOT_OPEN;
}

uint32_t Wallet::repairRepeatedCardIds()
{
    // Asks m_database directly, since the WalletDatabase interface that current() returns has no
    // such operation.
    return m_database ? m_database->repairRepeatedCardIds() : DBA_DATABASE_NOT_OPEN;
}

} // namespace DBWallet
