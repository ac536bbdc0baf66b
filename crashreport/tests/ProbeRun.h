#pragma once

#include <QByteArray>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace crashreporttest {

struct ProbeRun {
    int status = 0;
    QString output;
    QString reports; // the TalonReports folder
};

// Runs crash_probe MODE [argument] with its storage under dataHome and the extra environment.
inline ProbeRun runProbe(const char* mode, const QString& dataHome,
                         const std::vector<std::pair<QByteArray, QByteArray>>& environment = {},
                         const char* argument = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        setenv("XDG_DATA_HOME", dataHome.toUtf8().constData(), 1);
        for (const auto& [name, value] : environment)
            setenv(name.constData(), value.constData(), 1);
        execl(CRASH_PROBE, CRASH_PROBE, mode, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ProbeRun run;
    char buffer[256];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        run.output += QString::fromUtf8(buffer, int(got));
    close(out[0]);
    waitpid(child, &run.status, 0);
    run.reports = dataHome + "/com.nightjar.Nightjar/crash_probe/v1/TalonReports";
    return run;
}

} // namespace crashreporttest
