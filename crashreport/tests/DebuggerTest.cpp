/*
 * Checks the detection of a debugger in both directions: the test process has none, and a forked
 * child has one while its parent traces it. Two pipes order the steps, so that the child looks
 * only after the parent has attached.
 */
#include "crashreport/capture/Debugger.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

TEST(Debugger, NotAttachedInTheTest) { EXPECT_FALSE(nightjar::isDebuggerAttached()); }

TEST(Debugger, AChildTracedByItsParentSeesTheTracer)
{
    // "go" holds the child back, and "answer" carries its finding to the parent.
    int go[2], answer[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        if (read(go[0], &byte, 1) != 1)
            _exit(2);
        // The child leaves through _exit, so the test runner's exit handlers and buffered output
        // do not run a second time in the copy.
        const char result = nightjar::isDebuggerAttached() ? '1' : '0';
        _exit(write(answer[1], &result, 1) == 1 ? 0 : 3);
    }
    close(go[0]);
    close(answer[1]);
    if (ptrace(PTRACE_ATTACH, child, nullptr, nullptr) != 0) {
        // Saved at once, because kill and waitpid may overwrite errno before the message is built.
        const int error = errno;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        GTEST_SKIP() << "this machine refuses ptrace: " << strerror(error);
    }
    int status = 0;
    // Attaching stops the child, and ptrace can continue it only once that stop has been waited
    // for.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(ptrace(PTRACE_CONT, child, nullptr, nullptr), 0);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    char result = 0;
    ASSERT_EQ(read(answer[0], &result, 1), 1);
    EXPECT_EQ(result, '1');
    // Let the traced child finish: every stop it reports is continued until it exits.
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status))
        ptrace(PTRACE_CONT, child, nullptr, nullptr);
    close(go[1]);
    close(answer[0]);
}

} // namespace
