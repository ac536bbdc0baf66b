#include "sync/SyncDataFolder.h"

#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "base/PrivateFolders.h"
#include "base/UnicodeConversions.h"
#include "sync/Log.h"
#include "sync/SyncLinkInfo.h"
#include "sync/SyncQaLog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Sync {

namespace {

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::wstring makeSyncDataFolder(const std::wstring& syncDataFolderName)
{
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
    std::wstring folder = folders ? folders->folderPath(cpplib::FolderKind::SyncData, nullptr, true) : L"";
    if (folder.empty())
        return folder;
    ensureTrailingSlash(folder);
    folder += syncDataFolderName;
    std::string path;
    if (!wideToPath(folder.c_str(), path))
        return L"";
    cpplib::makePrivateFolders(path.c_str());
    return folder;
}

std::wstring lastSyncPathFor(const SyncLinkInfo& record, const std::wstring& walletPath)
{
    std::wstring path = makeSyncDataFolder(record.syncDataFolderName);
    if (path.empty())
        return path;
    ensureTrailingSlash(path);
    return path + getFileNamePart(walletPath.c_str()) + L".lastsync";
}

void pruneBackups(const std::wstring& folder, Log& log)
{
    std::string folderPath;
    if (!wideToPath(folder.c_str(), folderPath))
        return;
    std::error_code error;
    std::filesystem::directory_iterator entries(folderPath, error);
    if (error)
        return;
    const std::string extension = wideToUtf8String(SyncQaLog::backupExtension);
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && endsWith(name, extension))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    SyncQaLog::instance().logBackupsFound(static_cast<int>(kBackupsKept), static_cast<int>(names.size()),
                                          folder.c_str());
    for (size_t index = 0; names.size() - index > kBackupsKept; ++index) {
        const std::filesystem::path path = std::filesystem::path(folderPath) / names[index];
        const std::filesystem::perms permissions = std::filesystem::status(path, error).permissions();
        if (!error && (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
            std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                         error);
        if (!std::filesystem::remove(path, error) || error) {
            const int number = error ? error.value() : ENOENT;
            cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
            log.logMessage(kLogError, 1, 66, utf8ToWString(path.c_str()), files ? files->getErrorText(number) : L"");
        }
    }
}

} // namespace Sync
