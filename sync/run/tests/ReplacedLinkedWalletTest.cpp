// Another wallet at the linked wallet's path: the user renamed the family wallet (it stays in use
// under its new name) and made a new wallet under the old one. Sync Now asks "merge it?" and takes no
// for an answer unless told yes: the family wallet's cards and password stay as they were on every
// computer and in the folder. Told yes, the new wallet's cards join the family wallet, which keeps
// its password.
#include "SyncComputers.h"

#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "walletdb/DefaultWalletPassword.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using runtest::Content;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;

struct NewWallet {
    const char* name;
    // The new wallet's password; none: made as the program makes a new file, before the user sets one.
    const wchar_t* password;
    int cards;
};

void PrintTo(const NewWallet& made, std::ostream* out) { *out << made.name; }

class ReplacedLinkedWallet : public ::testing::TestWithParam<NewWallet>, public runtest::TwoComputers {
protected:
    void SetUp() override
    {
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(syncInStep());
        family = synctesting::contentOf(a.home, L"secret");
        ASSERT_EQ(family.size(), 4u);

        // The family wallet renamed in its folder, and a new wallet made under its old name.
        renamed = fs::path(runtest::pathOf(a.home)).replace_filename("Family.wlt").wstring();
        fs::rename(runtest::pathOf(a.home), runtest::pathOf(renamed));
        const NewWallet& made = GetParam();
        {
            TestWallet wallet(a.home, 13, made.password);
            if (!made.password)
                ASSERT_EQ(wallet.change([&] { return wallet.wallet.setNoPassword(); }), 0u);
            const uint64_t folder = made.cards ? wallet.addCategory(L"Mine") : 0;
            for (int i = 0; i < made.cards; ++i)
                ASSERT_NE(wallet.addCard((L"Mine " + std::to_wstring(i)).c_str(), folder, L"mine"), 0u);
        }
        // The application closed it with its own password.
        a.knowPassword(newPassword());
        mine = synctesting::contentOf(a.home, newPassword());
        ASSERT_EQ(mine.size(), static_cast<size_t>(made.cards));
    }

    const wchar_t* newPassword() const
    {
        return GetParam().password ? GetParam().password : DBWallet::defaultWalletPassword();
    }

    // Sync Now on A, answering "merge it?" (no answer: the default, no). Asked for the folder's
    // password, the user types the family's.
    SyncResult syncA(TestSyncDelegate& delegate)
    {
        delegate.passwordAnswers = {std::wstring(L"secret"), std::wstring(L"secret")};
        return a.sync(delegate);
    }

    // The family wallet as it was, with its password alone, wherever it is.
    void expectFamilyUnchanged(const std::string& when)
    {
        for (const auto& [where, path] :
             {std::pair{"in the folder", a.copy}, std::pair{"renamed on A", renamed}, std::pair{"on B", b.home}}) {
            EXPECT_EQ(synctesting::contentOf(path, L"secret"), family)
                << when << ", " << where << "\n"
                << runtest::listed(synctesting::contentOf(path, L"secret"));
            EXPECT_FALSE(synctesting::opensWith(path, newPassword())) << when << ", " << where;
        }
    }

    Content family, mine;
    std::wstring renamed;
};

} // namespace

TEST_P(ReplacedLinkedWallet, IsAskedAboutAndNoChangesNeitherWallet)
{
    TestSyncDelegate first;
    EXPECT_EQ(syncA(first), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_EQ(first.mergeQuestions.size(), 1u);
    // Nothing of the family wallet was needed to say no.
    EXPECT_TRUE(first.passwordQuestions.empty());
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QString::fromStdWString(a.home))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("renamed, moved or replaced"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("older than the last sync"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("was updated"))) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectFamilyUnchanged("after A's first sync"));

    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    TestSyncDelegate again;
    EXPECT_EQ(syncA(again), SyncResult::Failed);
    EXPECT_EQ(again.mergeQuestions.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectFamilyUnchanged("after A, B and A"));
    EXPECT_EQ(synctesting::contentOf(a.home, newPassword()), mine);
    EXPECT_FALSE(synctesting::opensWith(a.home, L"secret"));
    // The link stays: the user can still choose.
    ASSERT_EQ(a.setup->walletTargetLinks().getAll().size(), 1u);
    EXPECT_EQ(a.setup->walletTargetLinks().getAll()[0].direction, 0);
}

TEST_P(ReplacedLinkedWallet, IsMergedIntoTheFamilyWalletOnYesWhichKeepsItsPassword)
{
    TestSyncDelegate asked;
    asked.mergeAnswers = {true};
    EXPECT_NE(syncA(asked), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_EQ(asked.mergeQuestions.size(), 1u);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("As you chose, the two were merged"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("older than the last sync"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("put back from a backup"))) << log.toStdString();

    Content both = family;
    both.insert(mine.begin(), mine.end());
    EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), both)
        << runtest::listed(synctesting::contentOf(a.home, L"secret"));
    EXPECT_EQ(synctesting::contentOf(a.copy, L"secret"), both);
    for (const std::wstring& path : {a.home, a.copy})
        EXPECT_FALSE(synctesting::opensWith(path, newPassword()));

    // B takes the new cards as changes of the one wallet it knows: asked nothing.
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    EXPECT_EQ(synctesting::contentOf(b.home, L"secret"), both);
    EXPECT_FALSE(synctesting::opensWith(b.home, newPassword()));
    // A's user opens the merged wallet with the family password from now on.
    a.knowPassword(L"secret");
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), both);
    // The renamed family wallet is no longer linked: untouched.
    EXPECT_EQ(synctesting::contentOf(renamed, L"secret"), family);
}

INSTANTIATE_TEST_SUITE_P(NewWallets, ReplacedLinkedWallet,
                         ::testing::Values(NewWallet{"NewFileWithoutPassword", nullptr, 0},
                                           NewWallet{"PasswordAndTenCards", L"mine", 10}),
                         [](const ::testing::TestParamInfo<NewWallet>& info) { return std::string(info.param.name); });

namespace {

// The new wallet at the old path has the family's password, and cards of the family's names with
// other values: nothing but its identity tells it from the family wallet.
class ReplacedBySamePassword : public ::testing::TestWithParam<bool>, public runtest::TwoComputers {
protected:
    void SetUp() override
    {
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(syncInStep());
        family = synctesting::contentOf(a.home, L"secret");
        renamed = fs::path(runtest::pathOf(a.home)).replace_filename("Family.wlt").wstring();
        fs::rename(runtest::pathOf(a.home), runtest::pathOf(renamed));
        {
            TestWallet wallet(a.home);
            const uint64_t bank = wallet.addCategory(L"Bank");
            for (const wchar_t* name : {L"Visa", L"Gym", L"Mine"})
                ASSERT_NE(wallet.addCard(name, bank, L"mine"), 0u);
        }
        mine = synctesting::contentOf(a.home, L"secret");
        // With the parameter, A's record of its last sync is lost too.
        if (GetParam())
            fs::remove_all(runtest::syncDataOf(a));
    }

    Content family, mine;
    std::wstring renamed;
};

} // namespace

TEST_P(ReplacedBySamePassword, IsAskedAboutAndNoChangesNeitherWallet)
{
    TestSyncDelegate asked;
    EXPECT_NE(a.sync(asked), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    EXPECT_EQ(asked.mergeQuestions.size(), 1u) << runtest::newestRun().toStdString();
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    TestSyncDelegate again;
    EXPECT_NE(a.sync(again), SyncResult::Succeeded);
    for (const auto& [where, path] :
         {std::pair{"in the folder", a.copy}, std::pair{"renamed on A", renamed}, std::pair{"on B", b.home}})
        EXPECT_EQ(synctesting::contentOf(path, L"secret"), family)
            << where << "\n"
            << runtest::listed(synctesting::contentOf(path, L"secret"));
    EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), mine);
}

INSTANTIATE_TEST_SUITE_P(NewWallets, ReplacedBySamePassword, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SyncDataLostToo" : "RecordKept";
                         });
