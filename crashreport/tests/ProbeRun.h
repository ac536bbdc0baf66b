#pragma once

#include <QByteArray>
#include <QString>

#include <poll.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace crashreporttest {

struct ProbeRun {
    int status = 0;
    QString output;  // standard output
    QString log;     // standard error: the reporter's log lines, and a sanitizer's report
    QString reports; // the TalonReports folder
    bool traced = false;
    bool hung = false; // still running at the run's limit: killed then
};

// Waits until the child ends or the limit passes, whichever comes first; false at the limit.
inline bool endsWithin(pid_t child, int limitSeconds)
{
    const int process = int(syscall(SYS_pidfd_open, child, 0));
    if (process < 0)
        return true; // no way to wait with a limit: the plain wait follows
    pollfd ended{process, POLLIN, 0};
    int ready;
    while ((ready = poll(&ended, 1, limitSeconds * 1000)) < 0 && errno == EINTR) {
    }
    close(process);
    return ready != 0;
}

inline QString readWhole(FILE* file)
{
    QByteArray bytes;
    if (file) {
        rewind(file);
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, qsizetype(got));
        fclose(file);
    }
    return QString::fromUtf8(bytes);
}

// Runs crash_probe MODE [argument] with its storage under dataHome and the extra environment.
// Under a debugger the test process traces it, as a debugger would, passing every signal on;
// `traced` says whether the system allowed that. With a limit (not under a debugger) a probe still
// running after so many seconds is killed and `hung`.
inline ProbeRun runProbe(const char* mode, const QString& dataHome,
                         const std::vector<std::pair<QByteArray, QByteArray>>& environment = {},
                         const char* argument = nullptr, bool underDebugger = false, int limitSeconds = 0)
{
    FILE* out = tmpfile();
    FILE* errors = tmpfile();
    if (!out || !errors)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(errors), STDERR_FILENO);
        setenv("XDG_DATA_HOME", dataHome.toUtf8().constData(), 1);
        for (const auto& [name, value] : environment)
            setenv(name.constData(), value.constData(), 1);
        if (underDebugger && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(126);
        execl(CRASH_PROBE, CRASH_PROBE, mode, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    ProbeRun run;
    if (limitSeconds > 0 && !underDebugger && !endsWithin(child, limitSeconds)) {
        run.hung = true;
        kill(child, SIGKILL);
    }
    while (waitpid(child, &run.status, 0) == child && WIFSTOPPED(run.status)) {
        // The first stop, at exec, is the debugger's own; every signal after it goes on to the probe.
        const int signal = run.traced ? WSTOPSIG(run.status) : 0;
        run.traced = true;
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
    }
    run.output = readWhole(out);
    run.log = readWhole(errors);
    // What the probe said on its standard error stays visible in the test's output.
    fputs(run.log.toUtf8().constData(), stderr);
    run.reports = dataHome + "/com.nightjar.Nightjar/crash_probe/v1/TalonReports";
    return run;
}

} // namespace crashreporttest
