/*
 * Counts the entries under /proc/self/task whose names do not begin with a dot, one entry per
 * thread.
 */
#include "base/testing/ThreadCount.h"

#include <dirent.h>

namespace kestrintesting {

size_t threadsOfThisProcess()
{
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

} // namespace kestrintesting
