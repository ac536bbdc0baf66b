/*
 * Works out where a link's last-sync data lives, creating the folder on the way, and trims a
 * backup folder to the number kept. The path functions report failure as an empty string, while
 * pruning logs a backup it can't delete and goes on with the next.
 */
#include "sync/SyncDataFolder.h"

#include "base/FittedFileName.h"
#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "base/PrivateFolders.h"
#include "base/UnicodeConversions.h"
#include "sync/BackupNames.h"
#include "sync/Log.h"
#include "sync/SyncLinkInfo.h"
#include "sync/SyncQaLog.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace Sync {

std::wstring makeSyncDataFolder(const std::wstring& syncDataFolderName)
{
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
    std::wstring folder = folders ? folders->folderPath(cpplib::FolderKind::SyncData, nullptr, true) : L"";
    if (folder.empty())
        return folder;
    ensureTrailingSlash(folder);
    folder += syncDataFolderName;
    std::string path;
    // A name that can't be turned into a file system path counts as no folder at all.
    if (!wideToPath(folder.c_str(), path))
        return L"";
    cpplib::makePrivateFolders(path.c_str());
    return folder;
}

// Creates the data folder as a side effect. A short name such as "home.wlt" gives
// "home.wlt.lastsync"; the longer identity suffix is passed for the fitting so that both files get
// the same base name.
std::wstring lastSyncPathFor(const SyncLinkInfo& record, const std::wstring& walletPath)
{
    std::wstring path = makeSyncDataFolder(record.syncDataFolderName);
    if (path.empty())
        return path;
    ensureTrailingSlash(path);
    // The copy's name and its identity record's ("<copy>.identity") fit beside a wallet's name of any
    // length; a name that fits both stays as it always was.
    return path + fittedFileNameBase(getFileNamePart(walletPath.c_str()), L".lastsync.identity") + L".lastsync";
}

void pruneBackups(const std::wstring& folder, Log& log)
{
    std::string folderPath;
    if (!wideToPath(folder.c_str(), folderPath))
        return;
    std::error_code error;
    if (!std::filesystem::is_directory(folderPath, error))
        return;
    std::vector<std::string> names = backupNamesIn(folder);
    // The loop below deletes from the front, so the order decides which backups survive.
    sortOldestFirst(names);
    SyncQaLog::instance().logBackupsFound(static_cast<int>(kBackupsKept), static_cast<int>(names.size()),
                                          folder.c_str());
    // If 10 were kept and 13 found, indexes 0 to 2 would go and the loop would stop at 13 - 3. The
    // index moves on after a failed deletion too, so a stuck file is not retried and no newer
    // backup is deleted in its place.
    for (size_t index = 0; names.size() - index > kBackupsKept; ++index) {
        const std::filesystem::path path = std::filesystem::path(folderPath) / names[index];
        const std::filesystem::perms permissions = std::filesystem::status(path, error).permissions();
        if (!error && (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
            std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                         error);
        if (!std::filesystem::remove(path, error) || error) {
            // remove answers false without an error when the file is already gone, hence ENOENT.
            const int number = error ? error.value() : ENOENT;
            cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
            log.logMessage(kLogError, 1, 66, utf8ToWString(path.c_str()), files ? files->getErrorText(number) : L"");
        }
    }
}

} // namespace Sync
