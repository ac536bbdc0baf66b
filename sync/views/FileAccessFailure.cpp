/*
 * Asks the system twice: stat tells an absent file from an unreachable one, then a trial open
 * shows whether a regular file can be read.
 */
#include "sync/views/FileAccessFailure.h"

#include "base/UnicodeConversions.h"
#include "sync/log/SyncTexts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Sync {

std::wstring fileAccessFailure(const std::wstring& path)
{
    std::string local;
    if (!wideToPath(path.c_str(), local))
        return {};
    struct stat status {};
    if (stat(local.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::wstring() : platformErrorText(errno);
    if (!S_ISREG(status.st_mode))
        return {};
    // O_NONBLOCK keeps this from waiting if a pipe has taken the file's place since stat.
    const int descriptor = ::open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return platformErrorText(errno);
    ::close(descriptor);
    return {};
}

} // namespace Sync
