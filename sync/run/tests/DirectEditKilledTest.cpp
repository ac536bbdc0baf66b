// The folder's file edited directly (no mark added), then the sync that takes the edit killed at each
// flush and rename: whatever the kill left, the next runs keep every direct edit, apply the direct
// deletion, and keep what each computer's user did.
#include "CardValues.h"
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directeditkilled {

namespace fs = std::filesystem;
using runtest::InStep;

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

} // namespace directeditkilled
