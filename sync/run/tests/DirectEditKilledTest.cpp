// The folder's file edited directly (no mark added), then the sync that takes the edit killed at each
// flush and rename: whatever the kill left, the next runs keep every direct edit, apply the direct
// deletion, and keep what each computer's user did.
#include "CardValues.h"
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/KillingPlatform.h"
#include "sync/testing/WalletContent.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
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

// Which replica's file the service keeps once B's killed first sync and A's next sync have both
// changed theirs.
enum class ServiceKeeps { BsReplica, AsUpload };

class DirectEditBeforeAKilledFirstSync : public ::testing::TestWithParam<ServiceKeeps> {};

INSTANTIATE_TEST_SUITE_P(Service, DirectEditBeforeAKilledFirstSync,
                         ::testing::Values(ServiceKeeps::BsReplica, ServiceKeeps::AsUpload));

// B's replica is edited directly (Quince added, Amex's notes changed, Library deleted) before B's
// first sync, which makes B's wallet from it and is killed at each flush and rename in turn; A edits
// Gym and syncs, and the service keeps one of the two replicas. Then each computer syncs twice, the
// service carrying each upload over. Whatever the kill left, every run succeeds with no warning and
// ends exact: the direct edit kept, or, where B's wallet never took it and the service dropped B's
// replica, gone with that replica; A's edit kept either way. Before, a stop after B's wallet was made
// but before the replica took its mark left a wallet holding a state no file names, and a stop
// before the record was kept merged A's line as the union, keeping cards twice and the deleted one back.
TEST_P(DirectEditBeforeAKilledFirstSync, IsKeptOnceWhateverTheKillLeft)
{
    ScratchFolder scratch;
    runtest::Computer a(scratch.path(), "A"), b(scratch.path(), "B");
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.copy, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Amex", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.copy, L"Library"));
    fs::create_directories(runtest::syncDataOf(b));
    const runtest::SavedFolders saved(
        {scratch.path() / "A", scratch.path() / "B", runtest::syncDataOf(a), runtest::syncDataOf(b)},
        scratch.path() / "saved");
    const auto run = [&] { b.sync(true); };
    const auto counted = synctesting::KillingPlatform::Counted::FlushesAndRenames;
    const uint64_t flushes = runtest::runCountingFlushes(run, 0, counted);
    ASSERT_GT(flushes, 2u);
    const bool bsKept = GetParam() == ServiceKeeps::BsReplica;
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "killed at flush or rename " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when, counted));
        const bool walletTookIt =
            fs::exists(runtest::pathOf(b.home)) && synctesting::contentOf(b.home, L"secret").contains(L"Quince");
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"A"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << when << "\n" << runtest::newestRun().toStdString();
        if (bsKept)
            runtest::carry(b, a);
        else
            runtest::carry(a, b);
        runtest::Computer& first = bsKept ? a : b;
        runtest::Computer& second = bsKept ? b : a;
        for (runtest::Computer* computer : {&first, &second, &first, &second}) {
            EXPECT_EQ(computer->sync(true), SyncResult::Succeeded) << when << "\n"
                                                                   << runtest::newestRun().toStdString();
            runtest::carry(*computer, computer == &a ? b : a);
        }
        const bool directKept = bsKept || walletTookIt;
        const std::map<std::wstring, std::wstring> expected =
            directKept ? std::map<std::wstring, std::wstring>{{L"Visa", L"first"},
                                                              {L"Amex", L"direct"},
                                                              {L"Gym", L"A"},
                                                              {L"Quince", L"new"}}
                       : std::map<std::wstring, std::wstring>{
                             {L"Visa", L"first"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"A"}};
        for (const auto& [where, path] : std::vector<std::pair<const char*, std::wstring>>{
                 {"A", a.home}, {"B", b.home}, {"A's replica", a.copy}, {"B's replica", b.copy}})
            runtest::expectExactly(path, expected, when + ", " + where);
    }
}

} // namespace directeditkilled
