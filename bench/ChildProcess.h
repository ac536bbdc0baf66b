#pragma once
// Runs a program as a whole process, as a user's shell would: fork + exec, the given text on its
// standard input, its standard output read through a pipe (lines counted), its errors thrown
// away (or, when `captured` is given, kept there too). The figures are the process's own: wall time from fork to its end, its processor time
// (user + system) and its peak resident size, from wait4.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    int exitCode = -1; // -1 when it did not exit by itself
    double seconds = 0;
    double processorSeconds = 0;
    double peakMiB = 0;
    // Output lines, and those of them that do not end with '/' (entries rather than groups).
    long lines = 0;
    long entryLines = 0;
};

inline ChildRun runChild(const std::vector<std::string>& arguments, const std::string& input,
                         std::string* captured = nullptr)
{
    ChildRun run;
    int in[2], out[2];
    if (arguments.empty() || pipe2(in, O_CLOEXEC) != 0)
        return run;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return run;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A child that dies before reading its input must not end the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (child > 0) {
        run.started = true;
        // Passwords are short: the pipe takes them whole.
        [[maybe_unused]] const ssize_t written = write(in[1], input.data(), input.size());
    }
    close(in[1]);
    char buffer[65536];
    char last = '\n';
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (captured)
            captured->append(buffer, size_t(got));
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                ++run.lines;
                if (last != '/' && last != '\n')
                    ++run.entryLines;
            }
            last = buffer[i];
        }
    }
    close(out[0]);
    if (child <= 0)
        return run;
    int status = 0;
    struct rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto toSeconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    run.processorSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
