#pragma once
#include <string>
#include <vector>

namespace cpplib {
class FileSystem;
}

namespace Sync {

// Whether the path lies on a removable volume that is not plugged in: below one of the roots, its
// volume's folder is missing, or is only an empty folder on its parent's device.
bool isOnMissingVolume(cpplib::FileSystem& files, const std::wstring& path);

// The folders under which removable volumes are mounted ("/media/<user>/", "/run/media/<user>/",
// "/mnt/"); tests put their own.
void setRemovableMediaRoots(std::vector<std::wstring> roots);

} // namespace Sync
