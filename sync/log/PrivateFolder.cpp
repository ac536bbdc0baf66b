/*
 * Takes an existing folder as well as a new one, then judges what stands there by lstat, which
 * reports a link itself and so refuses it.
 */
#include "sync/log/PrivateFolder.h"

#include "base/PrivateFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace Sync {

bool makePrivateFolder(const std::string& path)
{
    cpplib::makePrivateFolders(std::filesystem::path(path).parent_path().c_str());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return false;
    // Mode 0755 & 077 leaves 055, so chmod narrows it; 0700 leaves 0 and needs none.
    return (status.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

} // namespace Sync
