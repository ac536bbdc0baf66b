#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace crashreporttest {

// Runs a check in a forked child, for behaviour that happens once per process. True when the
// child's check passed; the child says why not on standard error.
inline bool passesInChild(const std::function<bool()>& check)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(check() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace crashreporttest
