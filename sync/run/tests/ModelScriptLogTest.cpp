// What a computer's own sync log says in a script of the model: the model judges the wallets, not
// the lines, and every line must be true.
#include "sync/run/model/SyncModel.h"

#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> scriptSteps(const std::string& name)
{
    std::ifstream in(std::string(KESTRIN_TEST_DATA "/model-scripts/") + name + ".txt");
    std::vector<std::string> steps;
    for (std::string line; std::getline(in, line);)
        steps.push_back(line);
    return steps;
}

// The sync log of a computer the kept script run left, wherever its home keeps it.
std::string syncLogOf(const fs::path& computerRoot)
{
    for (const auto& entry : fs::recursive_directory_iterator(computerRoot))
        if (entry.path().filename() == "KestrinSyncLog.html") {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
    return {};
}

} // namespace

// A computer of a version that keeps counts without their marks moves a card away and back and
// syncs; the other computer edits the card and keeps both versions under the older version's
// warning. The first changed nothing since: its next run takes both versions as they are, and
// neither says the card changed on both sides nor folds a copy it never made.
TEST(ModelScriptLog, SaveCarriedByTheLastSyncIsNotChangedAgain)
{
    syncmodel::Scenario scenario;
    ASSERT_TRUE(syncmodel::scenarioNamed("older-writer", scenario));
    ScratchFolder scratch;
    const syncmodel::Figures figures =
        syncmodel::runScript(scriptSteps("counts-writer-save-counted-twice-log"), scenario, scratch.path(), true);
    EXPECT_TRUE(figures.breaches(scenario).empty());
    const std::string log = syncLogOf(scratch.path() / "older-writer-script" / "C");
    ASSERT_NE(log.find("The wallet Home.wlt on Shared was updated."), std::string::npos);
    EXPECT_EQ(log.find("was changed on both sides"), std::string::npos) << log;
    EXPECT_EQ(log.find("was removed from both wallets"), std::string::npos) << log;
}

// The copied home left the id it shared with its original at its first sync, which said so; the
// original's later uploads under that id, each built on what the copy had merged, add cards it made
// since: no line says a copied folder wrote under an id the copy left.
TEST(ModelScriptLog, OriginalWritingOnUnderTheIdACopyLeftIsNoCopiedFolder)
{
    syncmodel::Scenario scenario;
    ASSERT_TRUE(syncmodel::scenarioNamed("copied-home", scenario));
    ScratchFolder scratch;
    const syncmodel::Figures figures = syncmodel::runScript(scriptSteps("copied-home-original-adds-under-id-copy-left"),
                                                            scenario, scratch.path(), true);
    EXPECT_TRUE(figures.breaches(scenario).empty());
    const std::string log = syncLogOf(scratch.path() / "copied-home-script" / "A2");
    ASSERT_NE(log.find("this computer syncs under a record of its own from now on"), std::string::npos) << log;
    EXPECT_EQ(log.find("a sync record this computer used before it took one of its own"), std::string::npos) << log;
}

// Another process of the same user (a test, another run of the model) left a sync log in the
// temporary folder's place for a log that cannot be written where it belongs. The model's
// computers are separate machines: none of them reads that log as its own, so each run's lines are
// the run's (a run read as having logged nothing, or another's warnings, hides what it said).
TEST(ModelScriptLog, LogLeftInTheSharedTemporaryFolderIsNoComputersOwn)
{
    syncmodel::Scenario scenario;
    ASSERT_TRUE(syncmodel::scenarioNamed("plain", scenario));
    ScratchFolder scratch;
    const fs::path temporary = scratch.path() / "tmp";
    const fs::path left = temporary / ("Kestrin-" + std::to_string(geteuid())) / "KestrinSyncLog.html";
    fs::create_directories(left.parent_path());
    std::ofstream(left) << "<span>Sync Starting at Thu Dec 17 07:00:00 2026</span><br/>"
                           "<span style=\"color:blue\">A line of another process's run.</span><br/>"
                           "<span>SYNC RESULT: finished with messages</span><br/>"
                           "<span>Sync Ended at Thu Dec 17 07:00:01 2026</span><br/>";
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    const std::vector<std::string> steps{"computers A B", "link A Shared", "link B Shared",   "make A",
                                         "add A L1 Bank", "sync A",        "upload A Shared", "deliver B Shared",
                                         "sync B",        "settle"};
    const syncmodel::Figures figures = syncmodel::runScript(steps, scenario, scratch.path() / "model");
    if (before)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(figures.breaches(scenario).empty());
    std::string findings;
    for (const std::string& finding : figures.findings)
        findings += finding + "\n";
    EXPECT_EQ(findings, "");
}

// B renames a card with an attachment and syncs, A takes that write in and writes the folder's file
// again, B deletes the card and its link is removed and added again: the folder's record of the card
// is a record of its own there, which B's wallet's list does not hold. The folder's file keeps the list
// of B's write as the folder held it (A's write took it in): merged against it, the deletion applies
// and the log says so (it once said so while it brought the card back unwarned, then merged as the
// union; `model-scripts/plain-seed-90001-…`).
TEST(ModelScriptLog, RelinkedFirstSyncPastACarriedCardWithFilesMergesAgainstTheFoldersList)
{
    syncmodel::Scenario scenario;
    ASSERT_TRUE(syncmodel::scenarioNamed("plain", scenario));
    ScratchFolder scratch;
    std::ifstream in(std::string(KESTRIN_TEST_DATA "/model-scripts/") +
                     "plain-seed-90001-relinked-renamed-then-deleted-kept.txt");
    std::vector<std::string> steps;
    for (std::string line; std::getline(in, line);)
        steps.push_back(line);
    ASSERT_FALSE(steps.empty());
    const syncmodel::Figures figures = syncmodel::runScript(steps, scenario, scratch.path(), true);
    EXPECT_EQ(figures.untrueWarnings, 0);
    EXPECT_EQ(figures.deletionsBack.all, 0);
    EXPECT_EQ(figures.lostCards.all + figures.lostFields.all + figures.lostAttachments.all, 0);
    const std::string log = syncLogOf(scratch.path() / "plain-script" / "B");
    EXPECT_EQ(log.find("it was merged as on a first sync"), std::string::npos) << log;
    EXPECT_NE(log.find("the copy was merged against those cards"), std::string::npos) << log;
}
