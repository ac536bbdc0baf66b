#pragma once
#include <QString>

#include <sys/stat.h>

// What tells one version of a file from the next: a rewrite through a temporary file and a rename
// gives a new inode, a write in place a new change time (nanoseconds) or size. Comparing two
// versions shows whether anything wrote the file in between, whatever the clock's resolution.
struct FileVersion {
    bool exists = false;
    ino_t inode = 0;
    timespec changed{};
    off_t size = 0;

    static FileVersion of(const QString& path);
    bool operator==(const FileVersion& other) const;
};
