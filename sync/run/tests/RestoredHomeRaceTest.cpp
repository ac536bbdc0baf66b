// A's whole home (its wallet, its replica and its sync data) put back from a backup taken before B's
// changes reached it; A edits and syncs its old replica before the service brings B's upload back,
// and the service keeps either upload: B's changes and A's edit are all kept once, B's deletion
// stays.
#include "CardValues.h"
#include "KilledRuns.h"
#include "SyncComputers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace restoredhomerace {

namespace fs = std::filesystem;
using runtest::CardValues;

class RestoredHomeRace : public runtest::ReplicasInStep, public ::testing::WithParamInterface<bool> {};

TEST_P(RestoredHomeRace, KeepsEveryChangeOnce)
{
    const runtest::SavedFolders backup({scratch.path() / "A", runtest::syncDataOf(a)}, scratch.path() / "backup");
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Library"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Nectarine"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    backup.putBack();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"on A"));
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    // The service meets A's upload, made from the old file, against B's newer one, and keeps one.
    const bool keepsA = GetParam();
    runtest::carry(keepsA ? a : b, keepsA ? b : a);
    syncInTurn({&b, &a, &b, &a});
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        std::map<std::wstring, CardValues> byName = runtest::byName(cards);
        EXPECT_EQ(cards.size(), 4u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName.count(L"Library"), 0u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName.count(L"Nectarine"), 1u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Amex"].notes, L"on A") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Gym"].notes, L"on B") << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Service, RestoredHomeRace, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "KeepsAsUpload" : "KeepsBsUpload";
});

} // namespace restoredhomerace
