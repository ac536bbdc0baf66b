/*
 * Mounts a tmpfs of a chosen size on a folder, so that tests can meet a full or read-only disk.
 * The mount lives in a namespace private to the calling thread, entered by whichever of
 * unavailableReason and the constructor runs first. fill and fillLeaving use up space by appending
 * to one filler file, and release deletes that file to give the space back.
 */
#include "sync/testing/SmallFileSystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace synctesting {

namespace {

constexpr const char* kFiller = ".filler";

// The calling thread leaves the shared mount namespace once; later mounts are its own.
bool privateMounts()
{
    // Per thread, because unshare moves only the calling thread to a new namespace.
    thread_local bool done = false;
    if (done)
        return true;
    // The new namespace starts as a copy that can still pass mounts on to the old one; marking
    // everything below "/" private stops that.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    done = true;
    return true;
}

} // namespace

std::string SmallFileSystem::unavailableReason()
{
    if (geteuid() != 0)
        return "mounting a small file system needs root";
    if (!privateMounts())
        return std::string("no mount namespace of the test's own: ") + std::strerror(errno);
    return {};
}

SmallFileSystem::SmallFileSystem(const std::filesystem::path& folder, size_t bytes) : m_folder(folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // privateMounts comes first, so that nothing is mounted when the thread has no namespace of
    // its own.
    m_mounted =
        privateMounts() && mount("kestrin-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // A detached unmount works even while files in the folder are still open.
    if (m_mounted)
        umount2(m_folder.c_str(), MNT_DETACH);
}

bool SmallFileSystem::fill()
{
    const std::string path = (m_folder / kFiller).string();
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const std::vector<char> chunk(4096, 'x');
    // Smaller and smaller writes take the last partial pages too.
    for (size_t size = chunk.size(); size > 0; size /= 2)
        while (write(file, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    close(file);
    struct statvfs status {};
    // Success is judged by the free blocks left, not by the failed write that ended the loop.
    return statvfs(m_folder.c_str(), &status) == 0 && status.f_bavail == 0;
}

bool SmallFileSystem::fillLeaving(size_t left)
{
    struct statvfs status {};
    if (statvfs(m_folder.c_str(), &status) != 0)
        return false;
    // Free space is blocks times block size: 16 blocks of 4096 give 65536, so leaving 8192 means
    // writing 57344 bytes, or 14 chunks.
    const size_t free = static_cast<size_t>(status.f_bavail) * status.f_frsize;
    if (free < left)
        return false;
    const std::string path = (m_folder / kFiller).string();
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const std::vector<char> chunk(4096, 'x');
    size_t toTake = free - left;
    while (toTake > 0) {
        const size_t size = std::min(toTake, chunk.size());
        if (write(file, chunk.data(), size) != static_cast<ssize_t>(size))
            break;
        toTake -= size;
    }
    close(file);
    return toTake == 0;
}

void SmallFileSystem::release() { unlink((m_folder / kFiller).c_str()); }

bool SmallFileSystem::makeReadOnly()
{
    // A remount changes the flags of the existing mount, so the files already in it stay readable.
    return m_mounted && mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace synctesting
