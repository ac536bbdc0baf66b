#include "base/PlatformFactory.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/KeptPassword.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/Wallet.h"

#include <string>

namespace DBWallet {

namespace {

constexpr uint32_t kHighestVersion = 13;

// A negated system error number, as the engine reports failed file steps.
uint32_t negatedError(cpplib::FileSystem& files)
{
    return 0u - static_cast<uint32_t>(files.getLastError());
}

// A free name for a new file beside the wallet: made, then removed again.
uint32_t freeNameBeside(cpplib::FileSystem& files, const std::wstring& folder, std::wstring& path)
{
    path = files.makeTempFileName(folder.c_str(), L"WLT", 0);
    if (path.empty())
        return negatedError(files);
    if (!files.deleteFile(path.c_str()))
        return negatedError(files);
    return RESULT_OK;
}

} // namespace

// The converted copy is written beside the wallet and renamed over it, so the wallet's path
// always holds a complete file. The old file is kept under a second name until the converted one
// has reopened, and is put back when it does not.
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
    std::wstring convertedPath;
    std::wstring keptPath;
    if (uint32_t code = freeNameBeside(*files, folder, convertedPath))
        return code;
    cpplib::TCRefPtr<cpplib::File> converted = files->makeFile(convertedPath.c_str());
    if (!converted)
        return DBA_FILE_OPEN;
    if (uint32_t code = writeCopy(converted, password.c_str(), version)) {
        files->deleteFile(convertedPath.c_str());
        return code;
    }
    if (uint32_t code = freeNameBeside(*files, folder, keptPath)) {
        files->deleteFile(convertedPath.c_str());
        return code;
    }
    if (!files->copyFile(walletPath.c_str(), keptPath.c_str(), false)) {
        const uint32_t code = negatedError(*files);
        files->deleteFile(convertedPath.c_str());
        files->deleteFile(keptPath.c_str());
        return code;
    }

    close();
    uint32_t swapResult = RESULT_OK;
    if (!files->moveFile(convertedPath.c_str(), walletPath.c_str())) {
        swapResult = negatedError(*files);
        files->deleteFile(convertedPath.c_str());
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
        if (files->moveFile(keptPath.c_str(), walletPath.c_str()))
            reopen();
        return reopenResult;
    }
    files->deleteFile(keptPath.c_str());
    return swapResult != RESULT_OK ? swapResult : reopenResult;
}

} // namespace DBWallet
