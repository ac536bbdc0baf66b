#include "base/posix/TemporaryPlace.h"

#include "base/posix/SameItem.h"
#include "base/posix/StaleTemporaries.h"
#include "base/posix/TemporaryNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platformlibposix {

namespace {

// Names tried before giving up: with random parts, a clash at all means someone plants them.
constexpr int kNameAttempts = 100;

} // namespace

bool othersCanChangeEntries(const struct stat& folder)
{
    // The owner of a folder may change every entry, even in a sticky one.
    if (folder.st_uid != geteuid() && folder.st_uid != 0)
        return true;
    return (folder.st_mode & S_ISVTX) == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int openFolder(const std::string& path)
{
    return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::unique_ptr<TemporaryPlace> TemporaryPlace::open(const std::string& folder, const std::string& prefix)
{
    Descriptor fd(openFolder(folder));
    struct stat status;
    if (!fd.valid() || fstat(fd.get(), &status) != 0)
        return nullptr;
    const bool shared = othersCanChangeEntries(status);
    removeStaleTemporaries(fd.get(), prefix, shared);
    return std::unique_ptr<TemporaryPlace>(new TemporaryPlace(std::move(fd), folder, prefix, shared));
}

TemporaryPlace::TemporaryPlace(Descriptor folder, std::string folderPath, std::string prefix, bool shared)
    : m_folder(std::move(folder)), m_folderPath(std::move(folderPath)), m_prefix(std::move(prefix)), m_shared(shared)
{}

TemporaryPlace::~TemporaryPlace()
{
    if (!m_private.valid())
        return;
    struct stat named;
    if (fstatat(m_folder.get(), m_privateName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameItem(named, m_privateStatus))
        unlinkat(m_folder.get(), m_privateName.c_str(), AT_REMOVEDIR);
}

int TemporaryPlace::names()
{
    if (!m_shared)
        return m_folder.get();
    if (!m_private.valid() && !makePrivateFolder())
        return -1;
    return m_private.get();
}

std::string TemporaryPlace::pathOf(const std::string& name) const
{
    std::string path = m_folderPath.empty() || m_folderPath.back() == '/' ? m_folderPath : m_folderPath + "/";
    if (m_private.valid())
        path += m_privateName + "/";
    return path + name;
}

// The sub-folder is made under an unguessable name and then opened without following a link. What
// is opened must be a folder of this user that no one else may enter: another user who swapped
// something in between gets a new attempt, never access.
bool TemporaryPlace::makePrivateFolder()
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = "." + temporaryName(m_prefix);
        if (mkdirat(m_folder.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        Descriptor made(openat(m_folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (!made.valid() || fstat(made.get(), &status) != 0 || status.st_uid != geteuid())
            continue;
        // A file system without modes (FAT) keeps its own: the folder is then as private as the
        // system lets any folder there be.
        if ((status.st_mode & 077) != 0 && (fchmod(made.get(), 0700) != 0 || fstat(made.get(), &status) != 0))
            continue;
        // Held while in use, so that the clean-up of another process leaves it alone.
        if (flock(made.get(), LOCK_SH) != 0)
            return false;
        m_private = std::move(made);
        m_privateName = name;
        m_privateStatus = status;
        return true;
    }
    errno = EEXIST;
    return false;
}

} // namespace platformlibposix
