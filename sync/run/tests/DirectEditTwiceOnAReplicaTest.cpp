// A card added directly in B's replica (no mark added) reaches A, whose run takes it and marks its
// own replica; before A's upload reaches the service, the card's password is changed directly in
// B's replica, and the service keeps B's upload. Only that one direct change touched the card since
// A read it: it is kept once, not as a second card.
#include "CardValues.h"
#include "SyncComputers.h"

#include "base/qt/ErrorObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directedittwice {

namespace fs = std::filesystem;
using runtest::CardValues;

class DirectEditTwiceOnAReplica : public runtest::ReplicasInStep, public ::testing::WithParamInterface<bool> {};

// Open (skipped): A's run keeps Lime twice ("Lime 2" with the password the direct change replaced) on every
// computer, and its warning blames "a home folder copied from a computer before it synced them, or a
// state carried from another location" (neither happened), then says "a card changed on both sides
// was kept in both versions" of a card only B's direct change touched. With A at a second folder too
// (as the model's shrunk seed has it) the same.
TEST_P(DirectEditTwiceOnAReplica, KeepsTheSecondDirectChangeOnce)
{
    GTEST_SKIP() << "open: the second direct change is kept twice";
    if (GetParam()) {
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
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.copy, L"Lime", L"p1"));
    // The service keeps B's upload over A's.
    runtest::carry(b, a);
    syncInTurn({&a, &b, &a, &b});
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        int limes = 0;
        for (const CardValues& card : cards)
            if (card.name.starts_with(L"Lime")) {
                ++limes;
                EXPECT_EQ(card.password, L"p1") << where << "\n" << runtest::listed(cards);
            }
        EXPECT_EQ(limes, 1) << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, DirectEditTwiceOnAReplica, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AAtASecondFolder" : "OneFolder";
                         });

} // namespace directedittwice
