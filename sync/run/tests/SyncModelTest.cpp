// The randomized sync model's short run: a few seeds of each scenario class, each computer's sync a
// Sync Now in a process with its own home. Nothing a user added or last edited is lost and no
// replaced password comes back; without restores, copied homes or older-version writers nothing
// deleted comes back and no edit is doubled either. `sync_model` runs the long run.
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

TEST_P(SyncModel, LosesNothingAndBringsBackNoOlderPassword)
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
    EXPECT_EQ(figures.lostCards, 0) << findings;
    EXPECT_EQ(figures.olderPasswords, 0) << findings;
    EXPECT_EQ(figures.unsettled, 0) << findings;
    if (!scenario.restores && !scenario.copiedHome && !scenario.olderWriter) {
        EXPECT_EQ(figures.deletionsBack, 0) << findings;
        EXPECT_EQ(figures.editsDoubled, 0) << findings;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncModel,
                         ::testing::Values(ShortRun{"plain", 1, 3}, ShortRun{"restores", 1, 2},
                                           ShortRun{"copied-home", 1, 2}, ShortRun{"older-writer", 1, 2}),
                         runName);
