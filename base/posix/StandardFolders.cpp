/*
 * Works out where the user's data and logs live and writes those paths as wide text into the
 * caller's buffer. The base comes from an XDG variable or, failing that, the home folder. The data
 * folder functions hand a null-terminated list of levels to one shared builder, which extends the
 * buffer in place and can make each level through a callback. The log folder path is only
 * composed. Failure shows in the bool result, and the buffer may then hold a partial path.
 */
#include "base/posix/StandardFolders.h"

#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "base/UnicodeConversions.h"
#include "base/WideText.h"

#include <cstdlib>
#include <cwchar>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const wchar_t* kMakerFolder = L"Velmo Software";
constexpr const wchar_t* kProductFolder = L"Kestrin";

// An XDG base folder: the variable when it holds an absolute path, else the fallback below home.
std::wstring xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    // An unset, empty or relative value falls through to the home folder. With no variable and
    // HOME=/home/u, the fallback .local/share gives /home/u/.local/share.
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return utf8ToWString(value);
    const char* home = std::getenv("HOME");
    // A relative HOME counts as missing, and the account database is asked instead. The pointer
    // then refers to storage that a later getpwuid call may overwrite, so it is converted before
    // this function returns.
    if (!home || home[0] != '/') {
        const passwd* account = getpwuid(getuid());
        home = account ? account->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return {};
    return utf8ToWString(home) + L"/" + utf8ToWString(fallbackBelowHome);
}

bool copyFolder(const std::wstring& folder, wchar_t* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    buffer[0] = 0;
    // The size includes the terminator: a folder of 9 characters needs a size of at least 10. A
    // longer one is refused rather than cut, leaving the empty text set above.
    if (folder.empty() || folder.size() >= static_cast<size_t>(size))
        return false;
    boundedWcsCopy(buffer, static_cast<unsigned long>(size), folder.c_str());
    return true;
}

// Appends "/" (unless the path ends with one) and the name; false, unchanged, when it does not fit.
bool appendLevel(wchar_t* path, const wchar_t* name)
{
    const size_t length = std::wcslen(path);
    const bool slash = length == 0 || path[length - 1] != L'/';
    // Strictly less, to keep room for the terminator: "/a" plus "b" counts 2 + 1 + 1 = 4 and needs
    // 5 characters. Checking before the slash is added keeps a refused path unchanged.
    if (length + (slash ? 1 : 0) + std::wcslen(name) >= static_cast<size_t>(kFolderPathSize))
        return false;
    if (slash)
        boundedWcsCat(path, kFolderPathSize, L"/");
    boundedWcsCat(path, kFolderPathSize, name);
    return true;
}

using EnsureFolder = bool (*)(const wchar_t* path);

// Application Support, made when missing, then the levels and the sub-path.
bool buildFolderPath(wchar_t* buffer, const wchar_t* const* levels, const wchar_t* subPath, bool create,
                     EnsureFolder ensureFolder)
{
    if (!getUserApplicationSupportFolder(buffer, kFolderPathSize))
        return false;
    if (!GetPlatform()->getFileSystem()->createDirectoryPath(buffer))
        return false;
    for (const wchar_t* const* level = levels; *level; ++level) {
        if (!appendLevel(buffer, *level))
            return false;
        // Made right after it is appended, so that each parent exists before its child is
        // attempted.
        if (create && !ensureFolder(buffer))
            return false;
    }
    if (subPath) {
        if (!pathAppend(buffer, subPath))
            return false;
        if (create && !ensureFolder(buffer))
            return false;
    }
    return true;
}

// Through the platform's file system, as the folder service does.
bool ensureFolderThroughFileSystem(const wchar_t* path)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    return files->fileExists(path) || files->createDirectory(path);
}

// Through the plain folder calls, as the C-style functions do.
bool ensureFolderDirectly(const wchar_t* path)
{
    return getFileAttributes(path) != kInvalidFileAttributes || createFolder(path);
}

const wchar_t* const kImagesLevels[] = {kMakerFolder, kProductFolder, L"Images", nullptr};
const wchar_t* const kSyncLevels[] = {kMakerFolder, kProductFolder, L"Tandrel", nullptr};

} // namespace

bool getStandardFolderPath(FolderKind kind, wchar_t* buffer, const wchar_t* subPath, bool create)
{
    static const wchar_t* const kTemplates[] = {kMakerFolder, kProductFolder, L"Templates", nullptr};
    static const wchar_t* const kTemplateBackup[] = {kMakerFolder, kProductFolder, L"Templates", L"Backup", nullptr};
    static const wchar_t* const kProduct[] = {kMakerFolder, kProductFolder, nullptr};
    // Indexed by the numeric value of the kind, so the order here must follow the enumeration, and
    // raising kLastFolderKind needs a further entry. Values 3 and 4 share one folder.
    static const wchar_t* const* const kKinds[] = {kImagesLevels, kTemplates,  kTemplateBackup,
                                                   kSyncLevels,   kSyncLevels, kProduct};
    if (!buffer)
        return false;
    buffer[0] = 0;
    if (kind > cpplib::kLastFolderKind)
        return false;
    return buildFolderPath(buffer, kKinds[static_cast<uint32_t>(kind)], subPath, create, ensureFolderThroughFileSystem);
}

bool getImagesFolderPath(wchar_t* buffer, bool create)
{
    return buffer && buildFolderPath(buffer, kImagesLevels, nullptr, create, ensureFolderDirectly);
}

bool getSyncFolderPath(wchar_t* buffer, bool create)
{
    return buffer && buildFolderPath(buffer, kSyncLevels, nullptr, create, ensureFolderDirectly);
}

bool getUserApplicationSupportFolder(wchar_t* buffer, int size)
{
    return copyFolder(xdgFolder("XDG_DATA_HOME", ".local/share"), buffer, size);
}

bool getLocalApplicationSupportFolder(wchar_t* buffer, int size)
{
    return getUserApplicationSupportFolder(buffer, size);
}

bool getDebugLogFolder(wchar_t* buffer, int size)
{
    const std::wstring state = xdgFolder("XDG_STATE_HOME", ".local/state");
    // Without the check for empty, a missing base would turn into a path directly below the root.
    // In that case the buffer is not touched at all.
    return !state.empty() && copyFolder(state + L"/" + kMakerFolder + L"/" + kProductFolder, buffer, size);
}
