// A folder kept in step by a file-sync service: each computer syncs with its own replica, and the
// service keeps one of two uploads made apart. A copy that never saw this computer's last upload
// is merged as on a first sync: nothing is deleted and no edit is taken back.
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>

using runtest::carry;
using runtest::Computer;
using synctesting::TestWallet;

namespace {

using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

void work(const std::wstring& path, const wchar_t* who, const wchar_t* edited)
{
    TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t folder = wallet.addCategory((std::wstring(L"New on ") + who).c_str());
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(wallet.addCard((std::wstring(L"New on ") + who + L" " + std::to_wstring(i)).c_str(), folder, who),
                  0u);
    ASSERT_EQ(wallet.editNotes(wallet.cardId(edited), (std::wstring(L"edited on ") + who).c_str()), 0u);
}

// Which upload the service keeps: the first computer's or the second's.
class FileSyncService : public ::testing::TestWithParam<bool> {
protected:
    ScratchFolder scratch;
};

} // namespace

TEST_P(FileSyncService, KeepsEveryCardAndEditOfBothComputers)
{
    Computer a(scratch.path(), "A"), b(scratch.path(), "B");
    {
        TestWallet wallet(a.home);
        const uint64_t bank = wallet.addCategory(L"Bank");
        for (const wchar_t* name : {L"Visa", L"Amex", L"Library", L"Gym"})
            wallet.addCard(name, bank, L"first");
    }
    // A makes the shared copy; the service brings it to B, whose wallet is made from it.
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    const Content start = synctesting::contentOf(a.home, L"secret");
    ASSERT_EQ(synctesting::contentOf(b.home, L"secret"), start);

    // Each works and syncs before the service has carried the other's upload over.
    ASSERT_NO_FATAL_FAILURE(work(a.home, L"A", L"Visa"));
    ASSERT_NO_FATAL_FAILURE(work(b.home, L"B", L"Amex"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    // The service keeps one upload; the loser syncs with the winner's copy, then the service
    // carries the loser's new upload back and the winner syncs.
    Computer& winner = GetParam() ? a : b;
    Computer& loser = GetParam() ? b : a;
    carry(winner, loser);
    EXPECT_NE(loser.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(
        log.contains(QStringLiteral("The copy on Shared was written without the changes this computer made at")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("nothing was deleted"))) << log.toStdString();
    carry(loser, winner);
    EXPECT_NE(winner.sync(), SyncResult::Failed);

    // Every card both had, both computers' new cards and both edits are on both computers.
    for (const Computer* computer : {&a, &b}) {
        const Content content = synctesting::contentOf(computer->home, L"secret");
        for (const auto& [name, card] : start)
            EXPECT_EQ(content.count(name), 1u) << QString::fromStdWString(name).toStdString();
        for (const wchar_t* who : {L"A", L"B"})
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(content.count(std::wstring(L"New on ") + who + L" " + std::to_wstring(i)), 1u);
        bool editA = false, editB = false;
        for (const auto& [name, card] : content) {
            editA = editA || card.second == L"edited on A";
            editB = editB || card.second == L"edited on B";
        }
        std::string listed;
        for (const auto& [name, card] : content)
            listed += QString::fromStdWString(name + L": " + card.second + L"\n").toStdString();
        EXPECT_TRUE(editA && editB) << (computer == &a ? "on A\n" : "on B\n") << listed;
    }
    EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), synctesting::contentOf(b.home, L"secret"));
}

INSTANTIATE_TEST_SUITE_P(Uploads, FileSyncService, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "ServiceKeepsAsUpload" : "ServiceKeepsBsUpload";
});
