/*
 * Builds the list of fallback log paths from the environment and picks the first one that holds a
 * file. The list is made anew on each call, so both functions follow the current environment.
 */
#include "sync/log/SyncLogPlaces.h"

#include "base/PlatformFactory.h"
#include "base/UnicodeConversions.h"

#include <QDir>

#include <unistd.h>

#include <cstdlib>

namespace Sync {

namespace {

constexpr const wchar_t* kLogName = L"KestrinSyncLog.html";

std::wstring fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // Only an absolute path counts; an unset, empty or relative value gives an empty string, which
    // callers treat as not set.
    return value && value[0] == '/' ? utf8ToWString(value) : std::wstring();
}

} // namespace

std::vector<std::wstring> logFallbackPaths()
{
    std::vector<std::wstring> paths;
    std::wstring state = fromEnvironment("XDG_STATE_HOME");
    if (state.empty() && !fromEnvironment("HOME").empty())
        state = fromEnvironment("HOME") + L"/.local/state";
    if (!state.empty())
        paths.push_back(state + L"/Velmo Software/Kestrin/" + kLogName);
    const std::wstring runtime = fromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        paths.push_back(runtime + L"/Kestrin/" + kLogName);
    // The effective user id keeps users of one temporary folder apart: user 1000 gets a folder
    // named Kestrin-1000.
    paths.push_back(QDir::tempPath().toStdWString() + L"/Kestrin-" + std::to_wstring(geteuid()) + L"/" + kLogName);
    return paths;
}

std::wstring currentLogPath(const std::wstring& usualPath)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    for (const std::wstring& path : logFallbackPaths())
        if (files && files->fileExists(path.c_str()))
            return path;
    return usualPath;
}

} // namespace Sync
