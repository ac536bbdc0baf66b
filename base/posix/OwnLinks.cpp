/*
 * Resolves a path one final link at a time. Each round resolves the folder with realpath, opens
 * the last component without following it and looks at its type and owner; a link of this user or
 * root supplies the path for the next round, and anything else ends the search.
 */
#include "base/posix/OwnLinks.h"

#include "base/posix/Descriptor.h"
#include "base/posix/PathParts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace platformlibposix {

namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

// realpath allocates the result with malloc, hence the free. An empty string means failure, with
// errno set.
std::string realPathOf(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

bool resolveOwnLinks(const std::string& path, std::string& resolved)
{
    std::string current = path;
    // Follows up to 40 links: the 41st round is there to resolve what the 40th link names, and a
    // further link ends in ELOOP.
    for (int links = 0; links <= kMaxLinks; ++links) {
        const PathParts parts = splitPath(current);
        const std::string& name = parts.name;
        // A folder named by "." or ".." (or the root) is resolved whole.
        if (name.empty() || name == "." || name == "..") {
            resolved = realPathOf(current);
            return !resolved.empty();
        }
        const std::string folder = realPathOf(parts.folder);
        if (folder.empty())
            return false;
        const Descriptor folderFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        // If the folder could not be opened, the item stays invalid and errno still tells why.
        const Descriptor item(folderFd.valid() ? openat(folderFd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                                               : -1);
        struct stat status;
        if (!item.valid() || fstat(item.get(), &status) != 0)
            return false;
        if (!S_ISLNK(status.st_mode) || (status.st_uid != geteuid() && status.st_uid != 0)) {
            resolved = joined(folder, name);
            return true;
        }
        // The target of the very link that was checked, never of one swapped in since.
        char target[PATH_MAX];
        // The empty name makes readlinkat read the link held by the descriptor. The result has no
        // ending zero, so a full buffer may mean a cut target and is refused.
        const ssize_t length = readlinkat(item.get(), "", target, sizeof target);
        if (length < 0 || size_t(length) >= sizeof target) {
            if (length >= 0)
                errno = ENAMETOOLONG;
            return false;
        }
        const std::string text(target, size_t(length));
        current = !text.empty() && text[0] == '/' ? text : joined(folder, text);
    }
    errno = ELOOP;
    return false;
}

} // namespace platformlibposix
