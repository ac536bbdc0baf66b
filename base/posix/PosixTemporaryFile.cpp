#include "base/posix/PosixTemporaryFile.h"

#include "base/UnicodeConversions.h"
#include "base/posix/FileCopy.h"
#include "base/posix/Overwrite.h"
#include "base/posix/PathParts.h"
#include "base/posix/SameItem.h"
#include "base/posix/StaleTemporaries.h"
#include "base/posix/TemporaryNames.h"
#include "base/posix/TemporarySteps.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platformlibposix {

namespace {

// Names tried before giving up: with random parts, a clash at all means someone plants them.
constexpr int kNameAttempts = 100;

// The open file of a descriptor as a path that linkat can follow without privileges.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

PosixItemPath itemPath(const std::string& path) { return PosixItemPath::asGiven(utf8ToWString(path.c_str()).c_str()); }

bool syncFolder(int folder) { return fsync(folder) == 0 || errno == EINVAL; }

// An anonymous file in the folder, or -1 with errno EOPNOTSUPP where the file system or the kernel
// has none, or where one could not be given a name later (no /proc).
int createAnonymous(int folder)
{
    if (namedTemporariesOnly() || access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Not O_EXCL, which would forbid ever linking the file into place.
    const int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A kernel without O_TMPFILE takes it for a folder opened for writing.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL))
        errno = EOPNOTSUPP;
    return fd;
}

} // namespace

int createNamedTemporary(int folder, const std::string& prefix, std::string& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = temporaryName(prefix);
        Descriptor fd(openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid()) {
            holdAsLive(fd.get());
            if (syncFolder(folder))
                return fd.release();
            const int error = errno;
            unlinkat(folder, name.c_str(), 0);
            errno = error;
            return -1;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

cpplib::TCRefPtr<PosixTemporaryFile> PosixTemporaryFile::make(const std::string& folder, const std::string& prefix)
{
    std::unique_ptr<TemporaryPlace> place = TemporaryPlace::open(folder, prefix);
    if (!place)
        return nullptr;
    std::string name;
    int fd = createAnonymous(place->folder());
    if (fd < 0 && errno == EOPNOTSUPP) {
        const int names = place->names();
        fd = names < 0 ? -1 : createNamedTemporary(names, prefix, name);
    }
    if (fd < 0)
        return nullptr;
    if (name.empty())
        holdAsLive(fd);
    reachTemporaryStep(TemporaryStep::Made);
    return new PosixTemporaryFile(std::move(place), prefix, fd, std::move(name));
}

// An anonymous file shows the first name it would be given.
PosixTemporaryFile::PosixTemporaryFile(std::unique_ptr<TemporaryPlace> place, std::string prefix, int fd,
                                       std::string name)
    : PosixFile(itemPath(place->pathOf(name.empty() ? temporaryName(prefix) : name))), m_place(std::move(place)),
      m_prefix(std::move(prefix)), m_fd(fd), m_name(std::move(name))
{}

PosixTemporaryFile::~PosixTemporaryFile() { discard(); }

bool PosixTemporaryFile::exists() { return !m_done; }

bool PosixTemporaryFile::remove() { return discard(); }

int PosixTemporaryFile::duplicate() const { return fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0); }

bool PosixTemporaryFile::giveName()
{
    if (!m_name.empty())
        return true;
    const int names = m_place->names();
    if (names < 0)
        return false;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = temporaryName(m_prefix);
        if (linkat(AT_FDCWD, descriptorPath(m_fd.get()).c_str(), names, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_name = name;
            setPath(itemPath(m_place->pathOf(m_name)));
            reachTemporaryStep(TemporaryStep::Named);
            return true;
        }
        // Where links are refused (a security policy, a file system without them) the content
        // can still be given a name as a copy.
        if (errno != EEXIST)
            return becomeNamedCopy();
    }
    return false;
}

bool PosixTemporaryFile::becomeNamedCopy()
{
    const int names = m_place->names();
    std::string name;
    Descriptor copy(names < 0 ? -1 : createNamedTemporary(names, m_prefix, name));
    if (!copy.valid())
        return false;
    if (!copyContentAndMetadata(m_fd.get(), copy.get(), CopiedMode::Whole)) {
        unlinkat(names, name.c_str(), 0);
        return false;
    }
    m_fd = std::move(copy);
    m_name = name;
    setPath(itemPath(m_place->pathOf(m_name)));
    reachTemporaryStep(TemporaryStep::Named);
    return true;
}

bool PosixTemporaryFile::stillNamesItsFile()
{
    struct stat named;
    struct stat held;
    if (fstat(m_fd.get(), &held) != 0 || fstatat(m_place->names(), m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(named.st_mode) || !sameItem(named, held)) {
        errno = ESTALE;
        return false;
    }
    return true;
}

bool PosixTemporaryFile::putInPlaceOf(const std::string& target, Placement placement)
{
    if (m_done) {
        errno = ENOENT;
        return false;
    }
    const auto [folderPath, name] = splitPath(target);
    if (name.empty()) {
        errno = EISDIR;
        return false;
    }
    const Descriptor folder(openFolder(folderPath));
    if (!folder.valid())
        return false;
    if (m_name.empty()) {
        // A missing target becomes the anonymous file's first name: no other name ever shows it.
        reachTemporaryStep(TemporaryStep::Placing);
        if (linkat(AT_FDCWD, descriptorPath(m_fd.get()).c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_done = true;
            setPath(itemPath(target));
            return syncFolder(folder.get());
        }
        if (errno == EXDEV)
            return copyInPlaceOf(target, placement);
        if (errno == EEXIST && placement == Placement::New)
            return false;
    }
    if (!giveName())
        return false;
    if (!renameInto(folder.get(), name, placement))
        return errno == EXDEV ? copyInPlaceOf(target, placement) : false;
    setPath(itemPath(target));
    return true;
}

bool PosixTemporaryFile::renameInto(int folder, const std::string& target, Placement placement)
{
    const int names = m_place->names();
    struct stat replaced;
    // Only this user's own file passes its mode on: another user's could make the new one public.
    if (placement == Placement::ReplaceKeepingItsMode &&
        fstatat(folder, target.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode) &&
        replaced.st_uid == geteuid() && fchmod(m_fd.get(), replaced.st_mode & 07777) != 0)
        return false;
    if (!stillNamesItsFile())
        return false;
    reachTemporaryStep(TemporaryStep::Placing);
    int renamed = -1;
    if (placement != Placement::New) {
        renamed = renameat(names, m_name.c_str(), folder, target.c_str());
    } else {
        renamed = renameat2(names, m_name.c_str(), folder, target.c_str(), RENAME_NOREPLACE);
        // A file system that cannot refuse a rename still refuses a link to a taken name.
        if (renamed != 0 && errno == EINVAL && linkat(names, m_name.c_str(), folder, target.c_str(), 0) == 0)
            renamed = unlinkat(names, m_name.c_str(), 0);
    }
    if (renamed != 0)
        return false;
    m_name.clear();
    m_done = true;
    struct stat from;
    struct stat to;
    const bool oneFolder = fstat(names, &from) == 0 && fstat(folder, &to) == 0 && sameItem(from, to);
    return syncFolder(folder) && (oneFolder || syncFolder(names));
}

// Another file system: the content goes to a temporary made there, which is put in place.
bool PosixTemporaryFile::copyInPlaceOf(const std::string& target, Placement placement)
{
    cpplib::TCRefPtr<PosixTemporaryFile> copy = make(splitPath(target).folder, m_prefix);
    if (!copy || !copyContentAndMetadata(m_fd.get(), copy->descriptor(), CopiedMode::Whole) ||
        !copy->putInPlaceOf(target, placement))
        return false;
    discard();
    setPath(itemPath(target));
    return true;
}

bool PosixTemporaryFile::discard()
{
    if (m_done)
        return true;
    m_done = true;
    reachTemporaryStep(TemporaryStep::Removing);
    // Only a file no other name shares is emptied.
    struct stat held;
    if (fstat(m_fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink <= (m_name.empty() ? 0u : 1u))
        overwriteWithZeros(m_fd.get(), held.st_size);
    if (m_name.empty())
        return true;
    const bool ours = stillNamesItsFile();
    const std::string name = std::exchange(m_name, std::string());
    return !ours || unlinkat(m_place->names(), name.c_str(), 0) == 0;
}

} // namespace platformlibposix
