// The location's file put back from an older version (the file-sync service's version history),
// then written over by another computer: what both computers took since is still the state both had.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace putbackcopy {

namespace fs = std::filesystem;
using runtest::carry;
using runtest::deleteCard;
using runtest::edit;
using runtest::expectExactly;
using runtest::logTells;

// B makes its wallet from A's first upload, edits Visa and Gym, and A takes them. The service then
// puts the first version back in both replicas. A edits Visa again, B deletes Gym, and both edit
// Amex; each syncs, and B's upload is kept. B's write merged its wallet into the old copy, so it
// holds the state A took from B: merged against that state, A's edit stays once, B's deletion is
// applied and only Amex is kept twice; no line tells of a state carried between locations (A has
// one) or of an older version's writes (every write over the old copy is counted and marked).
TEST(CopyPutBack, AStateBothTookIsTheBaseOnceTheCopyWasWrittenOver)
{
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    const fs::path firstVersion = scratch.path() / "first-version";
    fs::copy_file(fs::path(b.copy), firstVersion);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Gym", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);

    for (const runtest::Computer* computer : {&a, &b})
        fs::copy_file(firstVersion, fs::path(computer->copy), fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
    ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Gym"));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited on A"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Amex", L"edited on B"));
    ASSERT_NE(a.sync(), SyncResult::Failed);
    ASSERT_NE(b.sync(), SyncResult::Failed);
    carry(b, a);

    ASSERT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    for (const wchar_t* untrue : {Sync::IDS_SYNCLOG_EARLIERBASEPASTNEWERSTATE, Sync::IDS_SYNCLOG_WRITERUNCHECKED,
                                  Sync::IDS_SYNCLOG_WRITERUNCHECKEDADDED, Sync::IDS_SYNCLOG_WRITERUNCHECKEDKEPT})
        EXPECT_FALSE(logTells(log, untrue)) << log.toStdString();
    carry(a, b);
    ASSERT_NE(b.sync(), SyncResult::Failed);
    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"edited on A"}, {L"Amex", L"edited on B"}, {L"Amex 2", L"edited on A"}, {L"Library", L"first"}};
    for (const runtest::Computer* computer : {&a, &b})
        ASSERT_NO_FATAL_FAILURE(expectExactly(computer->home, expected, computer == &a ? "on A" : "on B"));
}

} // namespace putbackcopy
