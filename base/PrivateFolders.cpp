#include "base/PrivateFolders.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace cpplib {

namespace {

int folderThere(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

} // namespace

int makePrivateFolders(const char* path)
{
    std::string folder = path ? path : "";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return ENOENT;
    if (mkdir(folder.c_str(), 0700) == 0)
        return 0;
    if (errno == EEXIST)
        return folderThere(folder);
    if (errno != ENOENT)
        return errno;
    // A folder above is missing: make it first, then try again (another process may make the same
    // folder meanwhile, which is as good).
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return ENOENT;
    if (const int error = makePrivateFolders(folder.substr(0, slash).c_str()))
        return error;
    if (mkdir(folder.c_str(), 0700) == 0)
        return 0;
    return errno == EEXIST ? folderThere(folder) : errno;
}

} // namespace cpplib
