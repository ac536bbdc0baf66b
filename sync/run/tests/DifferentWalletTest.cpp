// A different wallet of the same name in the folder, with a password of its own: Sync Now never
// merges it three ways against the last-sync copy of the other wallet.
#include "SyncRunFixture.h"

#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

class DifferentWallet : public runtest::SyncRunTest {
protected:
    // The local wallet of many cards, synchronized with the folder twice; then the folder's copy
    // is replaced by another wallet named alike.
    void SetUp() override
    {
        {
            TestWallet wallet(home);
            const uint64_t bank = wallet.addCategory(L"Bank");
            for (int i = 0; i < 40; ++i)
                wallet.addCard((L"Card " + std::to_wstring(i)).c_str(), bank, L"mine");
        }
        linkAndCopyOut();
        TestSyncDelegate second;
        run(&second);
        ASSERT_EQ(SyncMain::lastSyncResult(), 1);

        std::filesystem::remove(remote);
        TestWallet other(remote, 13, L"other");
        const uint64_t bank = other.addCategory(L"Bank");
        other.addCard(L"Theirs", bank, L"not mine");
        other.addCard(L"Also theirs", other.addCategory(L"Elsewhere"), L"not mine either");
    }
};

} // namespace

TEST_F(DifferentWallet, IsRefusedAndTheLocalWalletKeepsEveryCardAndItsPassword)
{
    const auto local = synctesting::contentOf(home, L"secret");
    const auto theirs = synctesting::contentOf(remote, L"other");
    ASSERT_EQ(local.size(), 40u);

    // Asked for the folder wallet's password, the user would give the other wallet's own.
    TestSyncDelegate delegate;
    delegate.passwordAnswers = {std::wstring(L"other")};
    run(&delegate);

    EXPECT_EQ(synctesting::contentOf(home, L"secret"), local);
    EXPECT_FALSE(synctesting::opensWith(home, L"other"));
    EXPECT_EQ(synctesting::contentOf(remote, L"other"), theirs);
    // The user is told, and asked whether to merge the two; no password is asked for it.
    ASSERT_EQ(delegate.mergeQuestions.size(), 1u);
    EXPECT_EQ(delegate.mergeQuestions[0].first, L"Home");
    EXPECT_TRUE(delegate.passwordQuestions.empty());
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("different wallet"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromStdWString(remote))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("was updated"))) << log.toStdString();
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    // The link stays set up: the next run asks again.
    ASSERT_EQ(setup->walletTargetLinks().getAll().size(), 1u);
    EXPECT_EQ(setup->walletTargetLinks().getAll()[0].direction, 0);
}

TEST_F(DifferentWallet, IsMergedAsOnAFirstSyncOnlyWhenTheUserSaysSo)
{
    const auto local = synctesting::contentOf(home, L"secret");
    TestSyncDelegate delegate;
    delegate.mergeAnswers = {true};
    delegate.passwordAnswers = {std::wstring(L"other")};
    run(&delegate);

    // Every card of both is kept, nothing deleted; the password typed for the other wallet
    // never becomes the local wallet's.
    const auto merged = synctesting::contentOf(home, L"secret");
    EXPECT_EQ(merged.size(), local.size() + 2);
    for (const auto& [name, card] : local)
        EXPECT_EQ(merged.count(name), 1u) << QString::fromStdWString(name).toStdString();
    EXPECT_EQ(merged.count(L"Theirs"), 1u);
    EXPECT_FALSE(synctesting::opensWith(home, L"other"));
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), merged);
    EXPECT_TRUE(synctesting::cardCheckFailures(home, L"secret").empty());
    EXPECT_NE(SyncMain::lastSyncResult(), 3);

    // From now on the folder holds this wallet: the next run asks nothing and changes nothing.
    TestSyncDelegate next;
    run(&next);
    EXPECT_TRUE(next.mergeQuestions.empty());
    EXPECT_TRUE(next.passwordQuestions.empty());
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), merged);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
}
