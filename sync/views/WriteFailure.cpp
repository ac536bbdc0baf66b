#include "sync/views/WriteFailure.h"

#include "base/UnicodeConversions.h"
#include "sync/log/SyncTexts.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace Sync {

namespace {

// Less room than this is a full disk for a wallet, whose commit writes whole blocks at a time.
constexpr unsigned long long kNearlyFull = 64 * 1024;
constexpr size_t kProbeSize = 4096;

// The error of writing a small file in the folder and forcing it to disk; 0 when that works.
int probeWrite(const std::string& folder)
{
    std::string name = folder + "/.kestrin-write-check-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back(0);
    const int file = mkostemp(path.data(), O_CLOEXEC);
    if (file < 0)
        return errno;
    const std::vector<char> bytes(kProbeSize, 0);
    int error = 0;
    if (write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        error = errno ? errno : ENOSPC;
    else if (fsync(file) != 0)
        error = errno;
    close(file);
    unlink(path.data());
    return error;
}

} // namespace

std::wstring writeFailureCause(const std::wstring& path)
{
    std::string file;
    if (!wideToPath(path.c_str(), file))
        return {};
    const std::string folder = std::filesystem::path(file).parent_path().string();
    struct statvfs status {};
    if (statvfs(folder.c_str(), &status) == 0) {
        if (status.f_flag & ST_RDONLY)
            return platformErrorText(EROFS);
        if (static_cast<unsigned long long>(status.f_bavail) * status.f_frsize < kNearlyFull)
            return platformErrorText(ENOSPC);
    }
    if (access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0)
        return platformErrorText(errno);
    if (const int error = probeWrite(folder))
        return platformErrorText(error);
    return {};
}

} // namespace Sync
