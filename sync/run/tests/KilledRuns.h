#pragma once
#include "sync/testing/KillingPlatform.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace runtest {

// Runs `run` with its flushes to disk (or what `counted` says) counted, killed at the `killAt`th
// (0: never); how many it made.
uint64_t
runCountingFlushes(const std::function<void()>& run, uint64_t killAt = 0,
                   synctesting::KillingPlatform::Counted counted = synctesting::KillingPlatform::Counted::Flushes);

// Runs `run` in a child process killed at flush `n` (or as `counted` says), and fails the test
// (naming `when`) unless the kill came.
void runKilledAtFlush(const std::function<void()>& run, uint64_t n, const std::string& when,
                      synctesting::KillingPlatform::Counted counted = synctesting::KillingPlatform::Counted::Flushes);

// The flushes, of a run's `flushes`, that part `part` of `parts` kills at: every `parts`th from
// the `part + 1`th, so that each part reaches from the run's first flush to its last, and the parts
// together kill at every one. A case that kills a run at every flush runs in parts, a process each.
std::vector<uint64_t> flushesOfPart(uint64_t flushes, int part, int parts);

// Folders copied aside as they are now, put back as they were at will.
class SavedFolders {
public:
    SavedFolders(std::vector<std::filesystem::path> folders, std::filesystem::path keep);
    void putBack() const;

private:
    std::vector<std::filesystem::path> m_folders;
    std::filesystem::path m_keep;
};

} // namespace runtest
