#pragma once
#include <sys/stat.h>

namespace platformlibposix {

// Whether two status records are of the same file.
inline bool sameItem(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace platformlibposix
