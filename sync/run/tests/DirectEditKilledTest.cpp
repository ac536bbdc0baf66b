// The folder's file edited directly (no mark added), then the sync that takes the edit killed at each
// flush and rename: whatever the kill left, the next runs keep every direct edit, apply the direct
// deletion, and keep what each computer's user did.
#include "CardValues.h"
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/WalletContent.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directeditkilled {

namespace fs = std::filesystem;
using runtest::InStep;
using runtest::ReplicasInStep;

// The values each wallet must end with: notes and password by card name, nothing else.
struct Expected {
    std::wstring notes, password;
};

void expectHolds(const std::wstring& path, const std::map<std::wstring, Expected>& expected, const std::string& where)
{
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
    std::map<std::wstring, runtest::CardValues> byName = runtest::byName(cards);
    EXPECT_EQ(cards.size(), expected.size()) << where << "\n" << runtest::listed(cards);
    for (const auto& [name, values] : expected) {
        ASSERT_EQ(byName.count(name), 1u) << where << ": " << fs::path(name).string() << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[name].notes, values.notes) << where << ": " << fs::path(name).string();
        EXPECT_EQ(byName[name].password, values.password) << where << ": " << fs::path(name).string();
    }
}

// B edited Gym and synced; the folder's file then edited directly (Quince added, Visa's password and
// Amex's notes changed, Library deleted); A added Apple. A's run is killed at each flush in turn;
// then A, B, A sync.
TEST_F(InStep, DirectEditTakenByARunKilledAtEachFlushIsKeptEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.copy, L"Visa", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Amex", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Library"));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.home, L"Apple"));
    std::map<std::wstring, std::wstring> passwordOf;
    for (const runtest::CardValues& card : runtest::valuesOf(b.home))
        passwordOf[card.name] = card.password;
    const std::map<std::wstring, Expected> expected = {
        {L"Visa", {L"first", L"direct"}},
        {L"Amex", {L"direct", passwordOf[L"Amex"]}},
        {L"Gym", {L"B", passwordOf[L"Gym"]}},
        {L"Quince", {L"new", L""}},
        {L"Apple", {L"new", L""}},
    };

    const runtest::SavedFolders saved({scratch.path() / "A", scratch.path() / "B", scratch.path() / "shared",
                                       runtest::syncDataOf(a), runtest::syncDataOf(b)},
                                      scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    ASSERT_GT(flushes, 2u);
    for (uint64_t n = 1; n <= flushes + 1 && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "killed at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        if (n <= flushes)
            ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        for (runtest::Computer* computer : {&a, &b, &a}) {
            EXPECT_NE(computer->sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        }
        for (const auto& [where, path] : everyWallet())
            expectHolds(path, expected, when + ", " + where);
    }
}

// B's upload reaches A's replica, which is then edited directly (Quince added, Amex's notes changed);
// A edits Visa, and its run, which takes the direct edit, is killed at each flush in turn; A edits
// Library, then A, B, A sync. The killed run's wallet took the changed copy as it read it, so the
// next run merges against that write's record of its cards: every change kept once, and no line says
// the sync data folder was put back or a card was kept twice.
TEST_F(ReplicasInStep, DirectEditTakenByARunKilledBeforeTheReplicaTookItIsKeptOnceAndTold)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Amex", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"A"));
    const std::map<std::wstring, std::wstring> expected = {
        {L"Visa", L"A"}, {L"Amex", L"direct"}, {L"Library", L"A later"}, {L"Gym", L"B"}, {L"Quince", L"new"}};

    const runtest::SavedFolders saved(
        {scratch.path() / "A", scratch.path() / "B", runtest::syncDataOf(a), runtest::syncDataOf(b)},
        scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    ASSERT_GT(flushes, 2u);
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "killed at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Library", L"A later"));
        EXPECT_NE(a.sync(), SyncResult::Failed) << when;
        const QString next = runtest::newestRun();
        for (const wchar_t* untrue :
             {Sync::IDS_SYNCLOG_BASEOLDERTHANSIDES, Sync::IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITEKEPTTWICE})
            EXPECT_FALSE(runtest::logTells(next, untrue)) << when << "\n" << next.toStdString();
        runtest::carry(a, b);
        ASSERT_NO_FATAL_FAILURE(syncInTurn({&b, &a}));
        for (const auto& [where, path] : everyWallet())
            runtest::expectExactly(path, expected, when + ", " + where);
    }
}

} // namespace directeditkilled
