#include "crashreport/capture/ReportSpace.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string reservePath(const std::string& directory, int instance)
{
    return directory + "/ReportSpace-" + std::to_string(instance) + ".reserve";
}

// Whether some process holds the reserve at path: its lock is taken.
bool isHeld(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

// Instances started at once, each reserving its room after removing the rooms of ended
// processes: none may take another's room, still being made, for a leftover. Each stays until
// every room has been checked, as a running program would.
TEST(ReportSpace, InstancesStartingAtOnceEachKeepTheirRoom)
{
    constexpr int kRounds = 5;
    constexpr int kInstances = 24;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string directory = folder.path().toStdString();
        int start[2], ready[2], release[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        std::vector<pid_t> children;
        for (int instance = 0; instance < kInstances; ++instance) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                char byte;
                close(start[1]);
                close(release[1]);
                const bool started = read(start[0], &byte, 1) == 0; // all go when the pipe closes
                const int error =
                    started ? nightjar::reserveReportSpace(directory.c_str(), reservePath(directory, instance).c_str())
                            : EINVAL;
                byte = char(error == 0 ? 'y' : 'n');
                (void)!write(ready[1], &byte, 1);
                (void)!read(release[0], &byte, 1);
                _exit(0);
            }
            children.push_back(child);
        }
        close(start[0]);
        close(start[1]);
        for (int instance = 0; instance < kInstances; ++instance) {
            char byte = 0;
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            EXPECT_EQ(byte, 'y') << "an instance could not reserve its room";
        }
        int kept = 0;
        for (int instance = 0; instance < kInstances; ++instance)
            kept += isHeld(reservePath(directory, instance)) ? 1 : 0;
        close(release[1]);
        for (pid_t child : children)
            waitpid(child, nullptr, 0);
        for (int descriptor : {ready[0], ready[1], release[0]})
            close(descriptor);
        ASSERT_EQ(kept, kInstances) << "round " << round << ": a starting instance removed another's room";
    }
}

} // namespace
