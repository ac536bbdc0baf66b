/*
 * Takes a file's identity from one stat call and compares two such records field by field; two
 * missing files compare equal, both holding the defaults.
 */
#include "base/testing/FileVersion.h"

#include <QFile>

FileVersion FileVersion::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_ino, info.st_ctim, info.st_size};
}

bool FileVersion::operator==(const FileVersion& other) const
{
    return exists == other.exists && inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec && size == other.size;
}
