#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "walletdb/KeptPassword.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <string>

namespace DBWallet {

namespace {

constexpr uint32_t kHighestVersion = 13;

// A negated system error number, as the engine reports failed file steps.
uint32_t negatedError(cpplib::FileSystem& files) { return 0u - static_cast<uint32_t>(files.getLastError()); }

} // namespace

// The converted copy is written beside the wallet and renamed over it, so the wallet's path
// always holds a complete file. The old file is kept in a second temporary until the converted
// one has reopened, and is put back when it does not.
uint32_t Wallet::convertToVersion(uint32_t version)
{
    if (!m_database)
        return DBA_DATABASE_NOT_OPEN;
    if (!isUnlocked())
        return DBW_PASSWORD_NOT_GIVEN;
    if (version == 0 || version > kHighestVersion)
        return DBW_DATABASE_VERSION;
    if (version < m_minimumVersion)
        return DBW_DATABASE_VERSION_OLD;
    if (getDatabaseVersion() == version)
        return RESULT_OK;

    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    DBAccess* blockFile = getBlockFile();
    if (!files || !blockFile)
        return DBA_DATABASE_NOT_OPEN;
    const std::wstring walletPath = getFilePath();
    cpplib::TCRefPtr<cpplib::File> walletFile = files->makeFile(walletPath.c_str());
    if (!walletFile)
        return DBA_FILE_OPEN;
    const uint32_t modeFlags = blockFile->getOpenMode();
    KeptPassword password;
    password.assign(getPassword());

    const std::wstring folder = files->parentFolderPath(walletPath.c_str());
    cpplib::TCRefPtr<cpplib::Folder> folderObject = files->makeFolder(folder.c_str());
    cpplib::TCRefPtr<cpplib::File> converted = folderObject ? files->makeTempFile(folderObject, L"WLT", 0) : nullptr;
    if (!converted)
        return negatedError(*files);
    if (uint32_t code = writeCopy(converted, password.c_str(), version)) {
        files->deleteFileObject(converted);
        return code;
    }
    // The old file is kept in a temporary of its own, never under a name someone could swap.
    cpplib::TCRefPtr<cpplib::File> kept = files->makeTempFile(folderObject, L"WLT", 0);
    if (!kept || !files->copyFileObject(walletFile, kept, true)) {
        const uint32_t code = negatedError(*files);
        files->deleteFileObject(converted);
        if (kept)
            files->deleteFileObject(kept);
        return code;
    }

    close();
    uint32_t swapResult = RESULT_OK;
    if (!files->moveFileObject(converted, walletFile)) {
        swapResult = negatedError(*files);
        files->deleteFileObject(converted);
    }

    const auto reopen = [&] {
        bool created = false;
        uint32_t code = openFromFile(walletFile, created, modeFlags, 0);
        if (code == RESULT_OK)
            code = providePassword(password.c_str());
        return code;
    };
    uint32_t reopenResult = reopen();
    if (swapResult == RESULT_OK && reopenResult != RESULT_OK) {
        // The converted file does not open: the old one goes back in its place.
        close();
        if (files->moveFileObject(kept, walletFile))
            reopen();
        return reopenResult;
    }
    files->deleteFileObject(kept);
    return swapResult != RESULT_OK ? swapResult : reopenResult;
}

} // namespace DBWallet
