/*
 * Gives a folder to nobody and runs the body in a child process that has taken on that user, or
 * runs it directly when the effective user is not root. Ownership is changed in the parent, which
 * still has the rights for it. The child's preparation answers an empty string on success and
 * otherwise the reason it failed.
 */
#include "base/testing/UnprivilegedUser.h"

#include "base/testing/ChildProcessPart.h"
#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

void giveToNobody(const std::filesystem::path& folder)
{
    std::error_code ignored;
    // lchown changes a symbolic link itself, so a link's target outside the folder keeps its
    // owner.
    if (lchown(folder.c_str(), kNobody, kNobody) != 0)
        ADD_FAILURE() << "cannot give " << folder << " to nobody: " << std::strerror(errno);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (lchown(it->path().c_str(), kNobody, kNobody) != 0)
            ADD_FAILURE() << "cannot give " << it->path() << " to nobody: " << std::strerror(errno);
    }
}

// In the child: nobody, with caches and temporary files of its own where root's are out of its reach.
std::string becomeNobody(const std::filesystem::path& folder, const std::filesystem::path& own)
{
    // Groups go first: once the user id is dropped, the process may no longer change them. Setting
    // the real, effective and saved ids together leaves no way back to root.
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
        return std::string("cannot become nobody: ") + std::strerror(errno);
    if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return "nobody cannot reach " + folder.string() + ": every folder above it must be searchable by others";
    for (const char* name : {"cache", "tmp"}) {
        std::error_code error;
        std::filesystem::create_directory(own / name, error);
        if (error)
            return std::string("nobody cannot make its ") + name + " folder: " + error.message();
    }
    setenv("XDG_CACHE_HOME", (own / "cache").c_str(), 1);
    setenv("TMPDIR", (own / "tmp").c_str(), 1);
    return {};
}

} // namespace

void asUnprivilegedUser(const std::filesystem::path& folder, const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    giveToNobody(folder);
    const ScratchFolder own;
    // Done while still root, so that the child can make its cache and tmp folders in there.
    giveToNobody(own.path());
    runPartInChildProcess([&] { return becomeNobody(folder, own.path()); }, body);
}
