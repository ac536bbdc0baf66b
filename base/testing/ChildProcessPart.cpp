/*
 * Forks the test process, runs a part of a test in the child and turns the child's exit status
 * into a pass or failure in the parent. The parent waits for the child, so the caller continues
 * after the part has ended.
 */
#include "base/testing/ChildProcessPart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the child: its exit status tells the parent how the part went.
[[noreturn]] void runPart(const std::function<std::string()>& enter, const std::function<void()>& body)
{
    const std::string refusal = enter();
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        _exit(3);
    }
    try {
        body();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "exception in the child's part: %s\n", exception.what());
        _exit(5);
    } catch (...) {
        std::fprintf(stderr, "exception in the child's part\n");
        _exit(5);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Expectations failed in the child are unknown to the parent, so the status carries them.
    // _exit skips stdio's own flushing, hence the flushes above.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

} // namespace

void runPartInChildProcess(const std::function<std::string()>& enter, const std::function<void()>& body)
{
    // Text still buffered at the fork would be copied and printed by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0)
        runPart(enter, body);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run in a child process failed (status " << status << "; its messages are above)";
}
