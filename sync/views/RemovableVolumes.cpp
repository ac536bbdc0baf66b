/*
 * Decides from the mount folder alone whether a path belongs to a disk that is not there. The path
 * is matched against a shared list of root prefixes, and the folder one level below the matching
 * root is then compared with its parent by device number. Replacing the list changes the answer of
 * later checks.
 */
#include "sync/views/RemovableVolumes.h"

#include "base/FileSystem.h"
#include "base/UnicodeConversions.h"

#include <sys/stat.h>

#include <cstdlib>

namespace Sync {

namespace {

std::vector<std::wstring>& removableMediaRoots()
{
    // Runs on first use only; with USER unset or empty, /mnt/ is the sole root.
    static std::vector<std::wstring> roots = [] {
        const char* user = std::getenv("USER");
        const std::wstring name = user ? utf8ToWString(user) : L"";
        std::vector<std::wstring> list;
        if (!name.empty()) {
            list.push_back(L"/media/" + name + L"/");
            list.push_back(L"/run/media/" + name + L"/");
        }
        list.push_back(L"/mnt/");
        return list;
    }();
    return roots;
}

} // namespace

bool isOnMissingVolume(cpplib::FileSystem& files, const std::wstring& path)
{
    for (const std::wstring& root : removableMediaRoots()) {
        if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
            continue;
        // For /mnt/disk/a.dat the volume is /mnt/disk; without a further slash, find gives npos
        // and substr keeps the whole path.
        const size_t slash = path.find(L'/', root.size());
        const std::wstring volume = path.substr(0, slash);
        if (!files.isDirectory(volume.c_str()))
            return true;
        // Present but no mount point: the disk is not there, only its empty folder.
        std::string volumePath, parentPath;
        struct stat volumeStatus {
        }, parentStatus{};
        if (!wideToPath(volume.c_str(), volumePath) ||
            !wideToPath(files.parentFolderPath(volume.c_str()).c_str(), parentPath))
            return false;
        if (stat(volumePath.c_str(), &volumeStatus) != 0 || stat(parentPath.c_str(), &parentStatus) != 0)
            return true;
        return volumeStatus.st_dev == parentStatus.st_dev;
    }
    return false;
}

void setRemovableMediaRoots(std::vector<std::wstring> roots) { removableMediaRoots() = std::move(roots); }

} // namespace Sync
