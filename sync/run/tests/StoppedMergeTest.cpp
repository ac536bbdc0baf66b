// What a stopped or partly failed run leaves is a base the next sync can stand on: a run killed at
// any flush, then a card it took deleted and another edited here, is merged exactly; a copy as read
// that cannot be kept fails nothing that was synchronized; a read-only folder holding a copy made by
// hand syncs while nothing changes and is merged three ways later.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "base/testing/FileModesEnforced.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace stoppedmerge {

using runtest::Computer;

namespace {

namespace fs = std::filesystem;
using runtest::addCard;
using runtest::deleteCard;
using runtest::edit;
using runtest::expectExactly;
using runtest::syncDataOf;

// Two computers that reach one folder, both synced twice.
class TwoComputers : public runtest::InStep {
protected:
    void killAtEachFlush(const std::function<void(const std::string& when)>& after);
};

} // namespace

// B adds Bike and edits Visa and syncs; A, with an edit of its own (Amex), takes them and writes the
// folder, and is killed at each flush of that run, every file as the kill left it; `after` then
// goes on from there.
void TwoComputers::killAtEachFlush(const std::function<void(const std::string& when)>& after)
{
    ASSERT_NO_FATAL_FAILURE(addCard(b.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited on A"));

    const runtest::SavedFolders saved(
        {scratch.path() / "A", scratch.path() / "B", scratch.path() / "shared", syncDataOf(a), syncDataOf(b)},
        scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    ASSERT_GT(flushes, 2u);
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "after a kill at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        ASSERT_NO_FATAL_FAILURE(after(when));
    }
}

// Then A deletes Bike and edits Visa again: wherever the kill fell (also after both wallets took
// the merge and before its last-sync copy was put in place), the next syncs give both computers
// exactly that, Bike not back and Visa not kept twice.
TEST_F(TwoComputers, ARunKilledAtAnyFlushThenADeletionAndAnEditHereAreMergedExactly)
{
    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"edited again on A"}, {L"Amex", L"edited on A"}, {L"Library", L"first"}, {L"Gym", L"first"}};
    killAtEachFlush([&](const std::string& when) {
        // A wallet the kill kept from the merge takes it first, as the user's next Sync Now would.
        if (synctesting::contentOf(a.home, L"secret").count(L"Bike") == 0)
            ASSERT_NE(a.sync(), SyncResult::Failed) << when;
        ASSERT_NO_FATAL_FAILURE(deleteCard(a.home, L"Bike")) << when;
        ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited again on A")) << when;
        EXPECT_EQ(a.sync(), SyncResult::Succeeded) << when << "\n" << runtest::newestRun().toStdString();
        EXPECT_EQ(b.sync(), SyncResult::Succeeded) << when;
        for (const Computer* computer : {&a, &b})
            ASSERT_NO_FATAL_FAILURE(expectExactly(computer->home, expected, when + (computer == &a ? ", A" : ", B")));
    });
}

// What the killed run left meets a sync of the other computer first: B deletes Library and edits
// Gym, syncs, then edits Gym again and syncs, before A's next sync; A then deletes Bike. Whatever
// the kill left beside A's last-sync copy, it is judged against the folder as B left it.
TEST_F(TwoComputers, WhatAKilledRunLeftMeetsTheOtherComputersSyncsFirst)
{
    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"edited on B"}, {L"Amex", L"edited on A"}, {L"Gym", L"edited again on B"}};
    killAtEachFlush([&](const std::string& when) {
        ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Library")) << when;
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Gym", L"edited on B")) << when;
        ASSERT_NE(b.sync(), SyncResult::Failed) << when;
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Gym", L"edited again on B")) << when;
        ASSERT_NE(b.sync(), SyncResult::Failed) << when;
        if (synctesting::contentOf(a.home, L"secret").count(L"Bike") == 0)
            ASSERT_NE(a.sync(), SyncResult::Failed) << when;
        ASSERT_NO_FATAL_FAILURE(deleteCard(a.home, L"Bike")) << when;
        for (Computer* computer : {&a, &b, &a})
            EXPECT_NE(computer->sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        for (const Computer* computer : {&a, &b})
            ASSERT_NO_FATAL_FAILURE(expectExactly(computer->home, expected, when + (computer == &a ? ", A" : ", B")));
    });
}

// What the killed run left meets the folder put back as it was before that run (B's upload, which
// the run read): A's edit and B's card both stay, and a deletion here after it is taken exactly.
TEST_F(TwoComputers, WhatAKilledRunLeftMeetsTheFolderPutBackAsItWasBefore)
{
    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"edited on B"}, {L"Amex", L"edited on A"}, {L"Library", L"first"}};
    killAtEachFlush([&](const std::string& when) {
        const fs::path before = scratch.path() / "saved" / "2";
        fs::remove_all(scratch.path() / "shared");
        fs::copy(before, scratch.path() / "shared", fs::copy_options::recursive);
        EXPECT_NE(a.sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        ASSERT_NO_FATAL_FAILURE(deleteCard(a.home, L"Bike")) << when;
        ASSERT_NO_FATAL_FAILURE(deleteCard(a.home, L"Gym")) << when;
        for (Computer* computer : {&a, &b, &a})
            EXPECT_NE(computer->sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        for (const Computer* computer : {&a, &b})
            ASSERT_NO_FATAL_FAILURE(expectExactly(computer->home, expected, when + (computer == &a ? ", A" : ", B")));
    });
}

// A Sync Now with nothing new on either side writes nothing, the last-sync copy included.
TEST_F(TwoComputers, ARunWithNothingToMergeLeavesTheLastSyncCopyAsItWas)
{
    const fs::path copy = syncDataOf(a) / "Home.wlt.lastsync";
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string before = bytesOf(copy);
    const fs::file_time_type walletTime = fs::last_write_time(runtest::pathOf(a.home));
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    EXPECT_EQ(bytesOf(copy), before);
    EXPECT_EQ(fs::last_write_time(runtest::pathOf(a.home)), walletTime);
}

// A reads B's upload and writes over it, but the copy as read cannot be kept (a folder stands where
// it is made): the pair is synchronized all the same and the log says what was not saved; its new
// last-sync copy is in force, so B's later edit and deletion are taken exactly.
TEST_F(TwoComputers, ACopyAsReadThatCannotBeSavedFailsNothingThatWasDone)
{
    const fs::path obstacle = syncDataOf(a) / "Home.wlt.lastsync.read";
    ASSERT_TRUE(fs::create_directory(obstacle));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited on A"));
    EXPECT_EQ(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("were synchronized, and the new last-sync copy was kept")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Home.wlt.lastsync.read"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("unable to sync"))) << log.toStdString();
    const std::map<std::wstring, std::wstring> merged{
        {L"Visa", L"edited on B"}, {L"Amex", L"edited on A"}, {L"Library", L"first"}, {L"Gym", L"first"}};
    ASSERT_NO_FATAL_FAILURE(expectExactly(a.home, merged, "A after the run"));
    ASSERT_NO_FATAL_FAILURE(expectExactly(a.copy, merged, "the folder after the run"));

    fs::remove_all(obstacle);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited again on B"));
    ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Library"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectExactly(
        a.home, {{L"Visa", L"edited again on B"}, {L"Amex", L"edited on A"}, {L"Gym", L"first"}}, "A at the end"));
}

// The wallet copied by hand into a folder then made read-only (the file keeps its mode, and a commit
// writes it in place): Sync Now, with nothing to change on either side, succeeds twice with no
// warning; once the folder can be written again, a card deleted here is deleted there too, the
// unchanged copy shown to descend.
class ReadOnlyFolder : public runtest::SyncRunTest {};

TEST_F(ReadOnlyFolder, WithAHandMadeCopySyncsWhileNothingChanges)
{
    runtest::makeStartingWallet(home);
    fs::copy_file(runtest::pathOf(home), runtest::pathOf(remote));
    knowPassword();
    link();
    const fs::path folder = runtest::pathOf(remote).parent_path();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    withFileModesEnforced([&] {
        for (int n = 1; n <= 2; ++n) {
            synctesting::TestSyncDelegate delegate;
            run(&delegate);
            const QString log = runtest::newestRun();
            EXPECT_EQ(result, SyncResult::Succeeded) << "run " << n << "\n" << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("does not descend"))) << "run " << n << "\n" << log.toStdString();
            EXPECT_TRUE(delegate.mergeQuestions.empty()) << "run " << n;
        }
    });
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(deleteCard(home, L"Gym"));
    synctesting::TestSyncDelegate delegate;
    run(&delegate);
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("does not descend"))) << log.toStdString();
    for (const std::wstring& path : {home, remote})
        ASSERT_NO_FATAL_FAILURE(expectExactly(path, {{L"Visa", L"first"}, {L"Amex", L"first"}, {L"Library", L"first"}},
                                              "after the third run"));
}

} // namespace stoppedmerge
