// The randomized sync model's short run: a few seeds of each scenario class, each computer's sync a
// Sync Now in a process with its own home, its users changing every kind of value; and the steps of
// what earlier seeds found, shrunk, each a script in tests/data/model-scripts ("# class: …" names
// the class whose thresholds it is held to). No class may lose a value; plain seeds bring back no
// deletion and double no edit, the others none that the run that did it did not warn of.
// `sync_model` runs the long run.
#include "sync/run/model/SyncModel.h"

#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string failures(const syncmodel::Figures& figures, const syncmodel::Scenario& scenario)
{
    std::string text;
    for (const std::string& breach : figures.breaches(scenario))
        text += breach + "\n";
    if (text.empty())
        return text;
    text += figures.summary() + "\n";
    for (const std::string& finding : figures.findings)
        text += finding + "\n";
    return text;
}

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
    EXPECT_EQ(failures(figures, scenario), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncModel,
                         ::testing::Values(ShortRun{"plain", 1, 2}, ShortRun{"restores", 1, 2},
                                           ShortRun{"copied-home", 1, 2}, ShortRun{"older-writer", 1, 2},
                                           ShortRun{"sync-data", 1, 2}),
                         runName);

namespace {

std::vector<std::string> scripts()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRIN_TEST_DATA "/model-scripts"))
        names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SyncModelScript : public ::testing::TestWithParam<std::string> {};

std::string scriptName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (const char c : info.param)
        if (c != '-')
            name += c;
    return name;
}

} // namespace

TEST_P(SyncModelScript, HoldsItsClassThresholds)
{
    std::ifstream in(std::string(KESTRIN_TEST_DATA "/model-scripts/") + GetParam() + ".txt");
    std::vector<std::string> steps;
    std::string className;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# class: ", 0) == 0)
            className = line.substr(9);
        steps.push_back(line);
    }
    syncmodel::Scenario scenario;
    ASSERT_TRUE(syncmodel::scenarioNamed(className, scenario)) << className;
    ScratchFolder scratch;
    EXPECT_EQ(failures(syncmodel::runScript(steps, scenario, scratch.path()), scenario), "");
}

INSTANTIATE_TEST_SUITE_P(Findings, SyncModelScript, ::testing::ValuesIn(scripts()), scriptName);
