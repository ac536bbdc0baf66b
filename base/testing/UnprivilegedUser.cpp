#include "base/testing/UnprivilegedUser.h"

#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

void giveToNobody(const std::filesystem::path& folder)
{
    std::error_code ignored;
    if (lchown(folder.c_str(), kNobody, kNobody) != 0)
        ADD_FAILURE() << "cannot give " << folder << " to nobody: " << std::strerror(errno);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (lchown(it->path().c_str(), kNobody, kNobody) != 0)
            ADD_FAILURE() << "cannot give " << it->path() << " to nobody: " << std::strerror(errno);
    }
}

// In the child: its exit status tells the parent how the body went.
[[noreturn]] void runAsNobody(const std::filesystem::path& folder, const std::filesystem::path& own,
                              const std::function<void()>& body)
{
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
        std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
        _exit(3);
    }
    if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        std::fprintf(stderr, "nobody cannot reach %s: every folder above it must be searchable by others\n",
                     folder.c_str());
        _exit(4);
    }
    // Caches and temporary files of nobody's own, where root's are out of its reach.
    for (const char* name : {"cache", "tmp"}) {
        std::error_code error;
        std::filesystem::create_directory(own / name, error);
        if (error) {
            std::fprintf(stderr, "nobody cannot make its %s folder: %s\n", name, error.message().c_str());
            _exit(4);
        }
    }
    setenv("XDG_CACHE_HOME", (own / "cache").c_str(), 1);
    setenv("TMPDIR", (own / "tmp").c_str(), 1);
    try {
        body();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "exception as nobody: %s\n", exception.what());
        _exit(5);
    } catch (...) {
        std::fprintf(stderr, "exception as nobody\n");
        _exit(5);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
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
    giveToNobody(own.path());
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0)
        runAsNobody(folder, own.path(), body);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as nobody failed (status " << status << "; its messages are above)";
}
