/*
 * Counts a run's flushes, then repeats the run in a forked child killed at a chosen one, leaving
 * the parent to inspect the disk. The count bounds the kill points, and restoring saved folders
 * gives repeated runs the same start.
 */
#include "KilledRuns.h"

#include "base/testing/ThreadCount.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/testing/KillingPlatform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace runtest {

namespace fs = std::filesystem;

uint64_t runCountingFlushes(const std::function<void()>& run, uint64_t killAt,
                            synctesting::KillingPlatform::Counted counted)
{
    synctesting::KillingPlatform platform(killAt, counted);
    Sync::TandrelSyncContext& context = Sync::TandrelSyncContext::instance();
    cpplib::PlatformFactory* before = context.getPlatform();
    context.setPlatform(&platform);
    run();
    // The counting platform lives on this stack frame, so the context must not keep pointing to
    // it.
    context.setPlatform(before);
    return platform.mutatingCalls();
}

void runKilledAtFlush(const std::function<void()>& run, uint64_t n, const std::string& when,
                      synctesting::KillingPlatform::Counted counted)
{
    std::fflush(nullptr);
    ASSERT_EQ(kestrintesting::threadsOfThisProcess(), 1u) << "a child would copy a thread's held locks";
    const pid_t child = fork();
    if (child == 0) {
        runCountingFlushes(run, n, counted);
        // Reached only if no kill came: the normal exit then fails the parent's signal check.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << when;
}

std::vector<uint64_t> flushesOfPart(uint64_t flushes, int part, int parts)
{
    std::vector<uint64_t> picked;
    // With 7 flushes and 3 parts, part 1 picks 2 and 5.
    for (uint64_t n = uint64_t(part) + 1; n <= flushes; n += uint64_t(parts))
        picked.push_back(n);
    return picked;
}

SavedFolders::SavedFolders(std::vector<fs::path> folders, fs::path keep)
    : m_folders(std::move(folders)), m_keep(std::move(keep))
{
    fs::create_directories(m_keep);
    // Index names keep folders with equal last names apart.
    for (size_t i = 0; i < m_folders.size(); ++i)
        fs::copy(m_folders[i], m_keep / std::to_string(i), fs::copy_options::recursive);
}

void SavedFolders::putBack() const
{
    for (size_t i = 0; i < m_folders.size(); ++i) {
        // Removing first drops files made since the save, which copying alone would leave.
        fs::remove_all(m_folders[i]);
        fs::copy(m_keep / std::to_string(i), m_folders[i], fs::copy_options::recursive);
    }
}

} // namespace runtest
