// A direct edit of the folder's file that the file-sync service brings to both replicas; both
// computers take it and upload at once, each with an edit of its own, and the service keeps either
// upload on the conflict: every edit, the direct ones too, kept once; the direct deletion applied.
#include "CardValues.h"
#include "SyncComputers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directeditrace {

using runtest::CardValues;
using runtest::Computer;

class DirectEditRace : public runtest::ReplicasInStep, public ::testing::WithParamInterface<bool> {};

TEST_P(DirectEditRace, KeepsEveryEditOnce)
{
    // Both replicas hold A's last upload; then the direct edit, made on A's replica, reaches B's.
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.copy, L"Visa", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Library"));
    runtest::carry(a, b);

    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"on A"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    // The service keeps one upload on both replicas.
    const bool keepsA = GetParam();
    Computer& kept = keepsA ? a : b;
    runtest::carry(kept, keepsA ? b : a);
    syncInTurn({&a, &b, &a, &b});
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        std::map<std::wstring, CardValues> byName = runtest::byName(cards);
        EXPECT_EQ(cards.size(), 4u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName.count(L"Library"), 0u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName.count(L"Quince"), 1u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Visa"].password, L"direct") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Amex"].notes, L"on A") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Gym"].notes, L"on B") << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Service, DirectEditRace, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "KeepsAsUpload" : "KeepsBsUpload";
});

} // namespace directeditrace
