/*
 * Plays a second user who swaps entries of a shared folder for links while file operations run
 * there, then checks that a private file survived. strikeAt registers an observer of the file
 * service's temporary steps; it counts them and calls strike at the chosen ones. strike, plantLink
 * and renameEntry go through asOtherUser, which forks a child, gives up root in it and acts there.
 * The child works on a copy of the memory, so its result comes back only as an exit code. stop,
 * also run by the destructor, ends the observation.
 */
#include "base/testing/SharedFolderAttack.h"

#include "base/posix/TemporarySteps.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr char kSecret[] = "the victim's own words";
constexpr char kTaken[] = ".taken";

// The observer captures nothing and finds its object here, so one object strikes at a time: a
// later strikeAt on another takes over.
SharedFolderAttack* s_active = nullptr;

// The record layout that getdents64 writes, so the order and sizes of the fields must stay. The
// name runs on past its one declared byte, to a terminating zero within length.
struct DirectoryEntry {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool endsWith(const char* text, const char* end)
{
    const size_t length = std::strlen(text);
    const size_t endLength = std::strlen(end);
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

SharedFolderAttack::SharedFolderAttack()
    : m_shared((m_scratch.path() / "shared").string()), m_private((m_scratch.path() / "private").string()),
      m_secret(m_private + "/secret")
{
    // The umask cuts the mode given to mkdir (022 would leave 0755), so chmod sets the full 0777.
    if (mkdir(m_shared.c_str(), 0777) != 0 || chmod(m_shared.c_str(), 0777) != 0 || mkdir(m_private.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make the attacked folders");
    std::ofstream(m_secret, std::ios::binary) << kSecret;
    // Children reach the folder through this descriptor, because mkdtemp makes the scratch folder
    // above it 0700, which the other user may not enter.
    m_sharedFd = open(m_shared.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

SharedFolderAttack::~SharedFolderAttack()
{
    stop();
    close(m_sharedFd);
}

bool SharedFolderAttack::possible() { return geteuid() == 0; }

std::wstring SharedFolderAttack::shared(const char* name) const
{
    const std::string path = m_shared + "/" + name;
    return std::wstring(path.begin(), path.end());
}

std::string SharedFolderAttack::sharedPath() const { return m_shared; }

void SharedFolderAttack::strikeAt(int step)
{
    s_active = this;
    m_strikeAt = step;
    m_steps = 0;
    m_swaps = 0;
    m_failedToStrike = false;
    platformlibposix::observeTemporarySteps([](platformlibposix::TemporaryStep) {
        SharedFolderAttack* attack = s_active;
        // Steps are counted whether or not they strike. With m_strikeAt 2 only the second step
        // does; with 0 the count, already at least 1, never matches and the second condition
        // strikes every time.
        if (attack && (++attack->m_steps == attack->m_strikeAt || attack->m_strikeAt == 0))
            attack->strike();
    });
}

void SharedFolderAttack::stop()
{
    // Another object may have taken over the observer, which must then stay in place.
    if (s_active != this)
        return;
    platformlibposix::observeTemporarySteps(nullptr);
    s_active = nullptr;
}

// The other user runs in a child process that only makes system calls (the parent may have
// threads holding the allocator's locks).
template <class Act>
int SharedFolderAttack::asOtherUser(Act act)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Opened anew because an inherited descriptor shares its read position with the parent: a
        // second listing would go on where the first ended.
        const int folder = openat(m_sharedFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Groups go before the user id, since the right to change them is lost with root. Setting
        // the real, effective and saved ids leaves no way back.
        if (folder < 0 || setgroups(0, nullptr) != 0 || setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            _exit(255);
        // _exit skips the exit handlers and buffered output copied from the parent.
        _exit(act(folder));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // 255 is kept for a child that could not become the other user, so act must return 0 to 254. A
    // child ended by a signal also gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

bool SharedFolderAttack::plantLink(const char* name)
{
    // Making a link needs no access to its target, so the other user can point at a file it cannot
    // read.
    return asOtherUser([&](int folder) { return symlinkat(m_secret.c_str(), folder, name) == 0 ? 0 : 1; }) == 0;
}

bool SharedFolderAttack::renameEntry(const char* from, const char* to)
{
    return asOtherUser([&](int folder) { return renameat(folder, from, folder, to) == 0 ? 0 : 1; }) == 0;
}

// Without allocating: the child of a process with threads may not.
bool SharedFolderAttack::leftAlone(const char* name) const
{
    for (const std::string& own : m_leftAlone)
        if (std::strcmp(own.c_str(), name) == 0)
            return true;
    return false;
}

// Every entry but the test's own is moved aside and replaced by a link; the count of swaps is the
// child's exit code.
void SharedFolderAttack::strike()
{
    const int swapped = asOtherUser([&](int folder) {
        // A stack buffer and the bare system call take the place of opendir, which allocates. If
        // the call fails, got is negative and nothing is swapped.
        alignas(8) char listing[16384];
        const long got = syscall(SYS_getdents64, folder, listing, sizeof listing);
        int count = 0;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry*>(listing + at);
            at += entry->length;
            const char* name = entry->name;
            // Skipping links and moved entries keeps a later strike from swapping its own work.
            // sizeof kTaken is 7 with the terminator, so a name of up to 248 characters passes and
            // fits into aside with its suffix.
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || entry->type == DT_LNK ||
                endsWith(name, kTaken) || leftAlone(name) || std::strlen(name) + sizeof kTaken > 255)
                continue;
            char aside[256];
            std::memcpy(aside, name, std::strlen(name));
            std::memcpy(aside + std::strlen(name), kTaken, sizeof kTaken);
            // A folder is replaced by a link to the private folder, so that a path leading through
            // it would end up there.
            const char* target = entry->type == DT_DIR ? m_private.c_str() : m_secret.c_str();
            if (renameat(folder, name, folder, aside) == 0 && symlinkat(target, folder, name) == 0)
                ++count;
        }
        // An exit code keeps only eight bits, so 256 swaps would read as 0, and 255 already means
        // failure.
        return count < 254 ? count : 254;
    });
    if (swapped < 0)
        m_failedToStrike = true;
    else
        m_swaps += swapped;
}

bool SharedFolderAttack::victimIntact() const
{
    DIR* folder = opendir(m_private.c_str());
    if (!folder)
        return false;
    int entries = 0;
    // A file created through a link to the private folder shows up here as a second entry.
    while (const dirent* entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++entries;
    closedir(folder);
    struct stat status = {};
    // lstat does not follow links, so a link standing in for the private file fails the regular
    // file check.
    return entries == 1 && lstat(m_secret.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           contentOf(m_secret) == kSecret;
}

bool SharedFolderAttack::isLink(const std::wstring& path)
{
    struct stat status = {};
    const std::string narrow(path.begin(), path.end());
    return lstat(narrow.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}
