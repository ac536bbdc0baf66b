// The randomized sync model's short run: a few seeds of each scenario class, each computer's sync a
// Sync Now in a process with its own home, its users changing every kind of value. No class may
// lose a value; plain seeds bring back no deletion and double no edit, the others none that the
// run that did it did not warn of. `sync_model` runs the long run.
#include "sync/run/model/SyncModel.h"

#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShortRun {
    const char* scenario;
    uint64_t first, last;
};

class SyncModel : public ::testing::TestWithParam<ShortRun> {};

std::string runName(const ::testing::TestParamInfo<ShortRun>& info)
{
    std::string name;
    for (const char* c = info.param.scenario; *c; ++c)
        if (*c != '-')
            name += *c;
    return name;
}

} // namespace

TEST_P(SyncModel, HoldsTheClassThresholds)
{
    syncmodel::Scenario scenario;
    ASSERT_TRUE(syncmodel::scenarioNamed(GetParam().scenario, scenario));
    ScratchFolder scratch;
    syncmodel::Figures figures;
    for (uint64_t seed = GetParam().first; seed <= GetParam().last; ++seed)
        figures.add(syncmodel::runSeed(seed, scenario, scratch.path()));
    std::string findings;
    for (const std::string& finding : figures.findings)
        findings += finding + "\n";
    std::string breaches;
    for (const std::string& breach : figures.breaches(scenario))
        breaches += breach + "\n";
    EXPECT_EQ(breaches, "") << figures.summary() << "\n" << findings;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncModel,
                         ::testing::Values(ShortRun{"plain", 1, 2}, ShortRun{"restores", 1, 2},
                                           ShortRun{"copied-home", 1, 2}, ShortRun{"older-writer", 1, 2},
                                           ShortRun{"sync-data", 1, 2}),
                         runName);
