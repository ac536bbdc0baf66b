// A card added directly in B's replica (no mark added) reaches A's replica, and the card's password is
// changed directly too: either later in B's replica, while A's run read the first record (the service
// then keeps B's upload), or in A's replica before A's run read it (the service then keeps B's upload,
// which lacks the change). Nothing orders two records of one card that no sync wrote, and the two
// orders look alike to A: taking the copy's record would lose the change of the second. So both
// versions are kept, and the warning names what made them: the copy changed without a mark.
#include "CardValues.h"
#include "SyncComputers.h"

#include "base/qt/ErrorObject.h"
#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directedittwice {

namespace fs = std::filesystem;
using runtest::CardValues;

// Whether A syncs a second folder too (as the model's shrunk seed has it); whether the second
// change is made in A's replica (before A reads it) rather than in B's.
class DirectEditTwiceOnAReplica : public runtest::ReplicasInStep,
                                  public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(DirectEditTwiceOnAReplica, KeepsBothRecordsWithTheirCause)
{
    const auto [secondFolder, changedOnA] = GetParam();
    if (secondFolder) {
        const fs::path second = scratch.path() / "Second";
        fs::create_directories(second);
        const auto target =
            std::make_shared<FolderTarget>(QString::fromStdString(second.string()), QStringLiteral("Second"));
        ErrorObject error;
        WalletTargetLink made = a.setup->walletTargetLinks().createTargetLinkFromTarget(
            target, QString::fromStdWString(a.home), nullptr, &error);
        ASSERT_TRUE(made.target);
        ASSERT_EQ(a.setup->walletTargetLinks().setDirection(0, &made, nullptr), 0);
        synctesting::TestSyncDelegate makes;
        makes.createAnswers = {true};
        ASSERT_NE(a.sync(makes), SyncResult::Failed);
    }
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.copy, L"Lime"));
    runtest::carry(b, a);
    if (changedOnA)
        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.copy, L"Lime", L"p1"));
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    if (!changedOnA)
        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.copy, L"Lime", L"p1"));
    // The service keeps B's upload over A's.
    runtest::carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::FinishedWithMessages) << runtest::newestRun().toStdString();
    const QString run = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDPASTCHANGEDSTATE)) << run.toStdString();
    EXPECT_FALSE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDPASTUNKEPTSTATE)) << run.toStdString();
    runtest::carry(a, b);
    syncInTurn({&b, &a});
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        std::multiset<std::wstring> limes;
        for (const CardValues& card : cards)
            if (card.name.starts_with(L"Lime"))
                limes.insert(card.password);
        EXPECT_EQ(limes, (std::multiset<std::wstring>{L"", L"p1"})) << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, DirectEditTwiceOnAReplica, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "AAtASecondFolder" : "OneFolder") +
                                    (std::get<1>(info.param) ? "ChangedOnA" : "ChangedOnB");
                         });

} // namespace directedittwice
