#pragma once
// Measures in a child process forked for the purpose: `work` runs there and returns its figures
// (seconds of each timed run and the like), which come back through a pipe. A child per repetition
// of a case gives each repetition the state the parent had when it forked, and lets the kernel
// place each on a processor afresh: a process stays on the one it starts on, and the processors of
// a virtual machine can differ in speed by more than half from minute to minute, so that the
// repetitions of one process all met the same one and a program's figure changed from run to run
// with where it happened to start. The median of the repetitions spans the processors. It does not
// hide a spell in which the host slows every processor (nothing inside the machine shows one): a
// figure is reproducible on a quiet machine, and ratios are taken within one run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

// The figures `work` returned in the child, `count` of them; empty on failure, with `failure` set to
// what the child threw (or why it gave nothing).
template <class Work>
std::vector<double> figuresFromChild(size_t count, Work work, std::string& failure)
{
    int ends[2];
    if (pipe(ends) != 0) {
        failure = "pipe failed";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        // Exit 0: the figures follow; 2: a message says why there are none.
        std::string bytes;
        int status = 2;
        try {
            const std::vector<double> figures = work();
            if (figures.size() == count) {
                bytes.assign(reinterpret_cast<const char*>(figures.data()), figures.size() * sizeof(double));
                status = 0;
            } else {
                bytes = "the measuring process gave " + std::to_string(figures.size()) + " figures";
            }
        } catch (const std::exception& error) {
            bytes = error.what();
        }
        const bool written = write(ends[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
        _exit(written ? status : 1);
    }
    close(ends[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; child > 0 && (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(got));
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        bytes.size() != count * sizeof(double)) {
        failure = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 2 ? bytes : "the measuring process failed";
        return {};
    }
    std::vector<double> figures(count);
    std::memcpy(figures.data(), bytes.data(), bytes.size());
    return figures;
}
