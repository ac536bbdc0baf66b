/*
 * Works out where a target's sync data lies on disk, makes that folder, and clears it of what is
 * no longer wanted. Setting up and removing a link build their paths through the same two helpers,
 * so removal finds the very files a sync left. Only the making side asks for missing folders to be
 * created. An empty path means failure throughout, and pruning tells the log of each backup it
 * could not delete.
 */
#include "sync/driver/SyncDataFolder.h"

#include "base/FittedFileName.h"
#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "base/PrivateFolders.h"
#include "base/UnicodeConversions.h"
#include "sync/locations/SyncLinkInfo.h"
#include "sync/log/Log.h"
#include "sync/log/SyncQaLog.h"
#include "sync/views/BackupNames.h"
#include "sync/views/LastSyncView.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace Sync {

namespace {

std::wstring syncDataFolderPath(const std::wstring& syncDataFolderName, bool create)
{
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
    std::wstring folder = folders ? folders->folderPath(cpplib::FolderKind::SyncData, nullptr, create) : L"";
    // Returned empty before the name is appended: a bare name would pass the callers' empty checks
    // and be taken as a relative path.
    if (folder.empty())
        return folder;
    ensureTrailingSlash(folder);
    return folder + syncDataFolderName;
}

// Changing how this name is made would leave existing copies unfound, both by the next sync and by
// removeLinkSyncData.
std::wstring lastSyncPathIn(std::wstring folder, const std::wstring& walletPath)
{
    ensureTrailingSlash(folder);
    // The copy's name and its identity record's ("<copy>.identity") fit beside a wallet's name of any
    // length; a name that fits both stays as it always was.
    return folder + fittedFileNameBase(getFileNamePart(walletPath.c_str()), L".lastsync.identity") + L".lastsync";
}

} // namespace

std::wstring makeSyncDataFolder(const std::wstring& syncDataFolderName)
{
    const std::wstring folder = syncDataFolderPath(syncDataFolderName, true);
    std::string path;
    if (folder.empty() || !wideToPath(folder.c_str(), path))
        return L"";
    cpplib::makePrivateFolders(path.c_str());
    return folder;
}

std::wstring lastSyncPathFor(const SyncLinkInfo& record, const std::wstring& walletPath)
{
    const std::wstring folder = makeSyncDataFolder(record.syncDataFolderName);
    return folder.empty() ? folder : lastSyncPathIn(folder, walletPath);
}

void removeLinkSyncData(const std::wstring& syncDataFolderName, const std::wstring& walletPath)
{
    const std::wstring folder = syncDataFolderPath(syncDataFolderName, false);
    std::string folderPath;
    // A target without a name of its own must not reach the sync folder itself.
    if (syncDataFolderName.empty() || folder.empty() || !wideToPath(folder.c_str(), folderPath))
        return;
    // Passed only to keep the calls from throwing: a file that is missing or cannot be removed
    // does not stop the others.
    std::error_code error;
    for (const std::wstring& file : LastSyncView::filesOf(lastSyncPathIn(folder, walletPath))) {
        std::string path;
        if (wideToPath(file.c_str(), path))
            std::filesystem::remove(path, error);
    }
    // Only an empty folder is removed; one that still holds backups or other links' copies stays,
    // and so does a link the user put in its place.
    if (std::filesystem::symlink_status(folderPath, error).type() == std::filesystem::file_type::directory)
        std::filesystem::remove(folderPath, error);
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
    sortOldestFirst(names);
    SyncQaLog::instance().logBackupsFound(static_cast<int>(kBackupsKept), static_cast<int>(names.size()),
                                          folder.c_str());
    // The index moves on even when a deletion fails, so the loop ends but more than kBackupsKept
    // may remain. With 17 backups, indexes 0 and 1 are tried, and at 2 the 15 left end it. With
    // fewer than 15 the first test fails, so the unsigned difference never wraps.
    for (size_t index = 0; names.size() - index > kBackupsKept; ++index) {
        const std::filesystem::path path = std::filesystem::path(folderPath) / names[index];
        const std::filesystem::perms permissions = std::filesystem::status(path, error).permissions();
        if (!error && (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
            std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                         error);
        // A call that succeeds clears any error left by the permission steps. False without an
        // error means the file was already gone, which is logged as ENOENT.
        if (!std::filesystem::remove(path, error) || error) {
            const int number = error ? error.value() : ENOENT;
            cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
            log.logMessage(kLogError, 1, 66, utf8ToWString(path.c_str()), files ? files->getErrorText(number) : L"");
        }
    }
}

} // namespace Sync
