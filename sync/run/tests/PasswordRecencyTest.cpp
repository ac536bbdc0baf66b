// Which password a sync keeps. The one set last is kept on every computer and in the folder,
// whatever the last-sync copy says: a password change in an upload a file-sync service dropped, the
// folder's file or a computer's wallet restored from a backup taken before the change. Another
// wallet of the same name is asked about, and each wallet keeps its own password.
#include "SyncComputers.h"

#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <ctime>
#include <filesystem>
#include <string>

using runtest::carry;
using runtest::Computer;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;
using runtest::Content;

// The wallets were made now; the password is changed an hour later by the clock of the computer
// that changes it.
const uint32_t kAnHourLater = static_cast<uint32_t>(std::time(nullptr)) + 3600;

void makeWallet(const std::wstring& path, const wchar_t* password, const wchar_t* who, int cards)
{
    TestWallet wallet(path, 13, password);
    const uint64_t bank = wallet.addCategory(L"Bank");
    for (int i = 0; i < cards; ++i)
        ASSERT_NE(wallet.addCard((std::wstring(who) + L" " + std::to_wstring(i)).c_str(), bank, who), 0u);
}

void changePassword(const std::wstring& path, const wchar_t* from, const wchar_t* to, uint32_t atSeconds)
{
    TestWallet wallet(path, 13, nullptr);
    ASSERT_EQ(wallet.wallet.providePassword(from), 0u);
    ASSERT_EQ(wallet.changePassword(to, atSeconds), 0u);
}

void addCardTo(const std::wstring& path, const wchar_t* password, const wchar_t* name)
{
    TestWallet wallet(path, 13, nullptr);
    ASSERT_EQ(wallet.wallet.providePassword(password), 0u);
    ASSERT_NE(wallet.addCard(name, wallet.addCategory(name)), 0u);
}

// A delegate whose user types these passwords when asked.
struct Typing : TestSyncDelegate {
    explicit Typing(std::initializer_list<const wchar_t*> typed)
    {
        for (const wchar_t* password : typed)
            passwordAnswers.push_back(std::wstring(password));
    }
};

void expectOnlyTheNewerPasswordOpens(const std::wstring& path, const std::string& what)
{
    EXPECT_TRUE(synctesting::opensWith(path, L"newer")) << what;
    EXPECT_FALSE(synctesting::opensWith(path, L"secret")) << what;
}

enum class PasswordCase { ChangeInADroppedUpload, FolderFileRestored, WalletRestored };

std::string passwordCaseName(const ::testing::TestParamInfo<PasswordCase>& info)
{
    switch (info.param) {
    case PasswordCase::ChangeInADroppedUpload: return "ChangeInADroppedUpload";
    case PasswordCase::FolderFileRestored: return "FolderFileRestoredFromBeforeTheChange";
    case PasswordCase::WalletRestored: return "WalletRestoredFromBeforeTheChange";
    }
    return "";
}

class NewerPassword : public ::testing::TestWithParam<PasswordCase> {
protected:
    ScratchFolder scratch;
};

} // namespace

TEST_P(NewerPassword, IsKeptEverywhere)
{
    const QString shared = QString::fromStdString((scratch.path() / "Shared").string());
    fs::create_directories(scratch.path() / "Shared");
    // The race needs a replica per computer; the restores one folder both reach.
    const bool replicas = GetParam() == PasswordCase::ChangeInADroppedUpload;
    Computer a(scratch.path(), "A", replicas ? QString() : shared);
    Computer b(scratch.path(), "B", replicas ? QString() : shared);
    ASSERT_NO_FATAL_FAILURE(makeWallet(a.home, L"secret", L"Card", 4));
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    if (replicas)
        carry(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    const fs::path saved = scratch.path() / "saved.wlt";

    switch (GetParam()) {
    case PasswordCase::ChangeInADroppedUpload: {
        // A adds a card while B changes the password; each syncs with its replica, and the service
        // keeps A's upload. B syncs with A's copy (its user types the old password for it).
        ASSERT_NO_FATAL_FAILURE(addCardTo(a.home, L"secret", L"New on A"));
        ASSERT_NO_FATAL_FAILURE(changePassword(b.home, L"secret", L"newer", kAnHourLater));
        b.knowPassword(L"newer");
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        carry(a, b);
        Typing old({L"secret"});
        EXPECT_NE(b.sync(old), SyncResult::Failed) << runtest::newestRun().toStdString();
        carry(b, a);
        break;
    }
    case PasswordCase::FolderFileRestored: {
        // The folder's file is put back from a copy taken before A changed the password.
        fs::copy_file(runtest::pathOf(a.copy), saved);
        ASSERT_NO_FATAL_FAILURE(changePassword(a.home, L"secret", L"newer", kAnHourLater));
        a.knowPassword(L"newer");
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_NO_FATAL_FAILURE(expectOnlyTheNewerPasswordOpens(a.copy, "the folder, before the restore"));
        ASSERT_NO_FATAL_FAILURE(addCardTo(a.home, L"newer", L"New on A"));
        fs::copy_file(saved, runtest::pathOf(a.copy), fs::copy_options::overwrite_existing);
        Typing old({L"secret"});
        EXPECT_NE(a.sync(old), SyncResult::Failed) << runtest::newestRun().toStdString();
        break;
    }
    case PasswordCase::WalletRestored: {
        // B's wallet is put back from a copy taken before A changed the password, after B had
        // taken the new one.
        fs::copy_file(runtest::pathOf(b.home), saved);
        ASSERT_NO_FATAL_FAILURE(changePassword(a.home, L"secret", L"newer", kAnHourLater));
        a.knowPassword(L"newer");
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        Typing takesNew({L"newer"});
        ASSERT_NE(b.sync(takesNew), SyncResult::Failed);
        ASSERT_NO_FATAL_FAILURE(expectOnlyTheNewerPasswordOpens(b.home, "B, before the restore"));
        ASSERT_NO_FATAL_FAILURE(addCardTo(a.home, L"newer", L"New on A"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        fs::copy_file(saved, runtest::pathOf(b.home), fs::copy_options::overwrite_existing);
        b.knowPassword(L"secret");
        Typing asked({L"newer"});
        EXPECT_NE(b.sync(asked), SyncResult::Failed) << runtest::newestRun().toStdString();
        break;
    }
    }
    // The computer that did not see the last step syncs too; its user types the new password for
    // the folder's file when asked.
    Typing asked({L"newer"});
    Computer& other = GetParam() == PasswordCase::FolderFileRestored ? b : a;
    EXPECT_NE(other.sync(asked), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_TRUE(asked.mergeQuestions.empty());

    for (const std::wstring* path : {&a.home, &b.home, &a.copy, &b.copy}) {
        const std::string what = QString::fromStdWString(*path).toStdString();
        expectOnlyTheNewerPasswordOpens(*path, what);
        const Content content = synctesting::contentOf(*path, L"newer");
        EXPECT_EQ(content.size(), 5u) << what;
        EXPECT_EQ(content.count(L"New on A"), 1u) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NewerPassword,
                         ::testing::Values(PasswordCase::ChangeInADroppedUpload, PasswordCase::FolderFileRestored,
                                           PasswordCase::WalletRestored),
                         passwordCaseName);

using NewerPasswordAfterAClockAhead = runtest::AtOneFolder;

// A's clock runs a day ahead when its user sets a password; B takes it, and B's user then sets a
// new one (by B's right clock, before the time A's clock gave the first). The new one is the one set
// last, and every computer and the folder keep it.
TEST_F(NewerPasswordAfterAClockAhead, IsKeptEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(makeWallet(a.home, L"secret", L"Card", 3));
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);

    const uint32_t aDayAhead = static_cast<uint32_t>(std::time(nullptr)) + 86400;
    ASSERT_NO_FATAL_FAILURE(changePassword(a.home, L"secret", L"leaked", aDayAhead));
    a.knowPassword(L"leaked");
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    Typing takesIt({L"leaked"});
    ASSERT_NE(b.sync(takesIt), SyncResult::Failed) << runtest::newestRun().toStdString();
    ASSERT_TRUE(synctesting::opensWith(b.home, L"leaked"));

    {
        TestWallet wallet(b.home, 13, nullptr);
        ASSERT_EQ(wallet.wallet.providePassword(L"leaked"), 0u);
        ASSERT_EQ(wallet.change([&] { return wallet.wallet.setPassword(L"newest"); }), 0u);
    }
    b.knowPassword(L"newest");
    ASSERT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    // The line names the password kept (B's) and when the one it replaced was set, by A's clock.
    const QString replacedAt =
        QDateTime::fromSecsSinceEpoch(aDayAhead).toString(QStringLiteral("'at' HH:mm 'on' yyyy-MM-dd"));
    EXPECT_TRUE(log.contains(QStringLiteral("Both now have the password that %1 had, set at ")
                                 .arg(QString::fromStdWString(b.home).toHtmlEscaped())))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(", set %1, was replaced").arg(replacedAt))) << log.toStdString();
    Typing asked({L"newest"});
    EXPECT_NE(a.sync(asked), SyncResult::Failed) << runtest::newestRun().toStdString();

    for (const std::wstring* path : {&a.home, &b.home, &a.copy}) {
        const std::string what = QString::fromStdWString(*path).toStdString();
        EXPECT_TRUE(synctesting::opensWith(*path, L"newest")) << what;
        EXPECT_FALSE(synctesting::opensWith(*path, L"leaked")) << what;
        EXPECT_EQ(synctesting::contentOf(*path, L"newest").size(), 3u) << what;
    }
}

namespace {

// Whether the wallet that meets the other in the folder had its password set later than the
// other's, or earlier.
class AnotherWalletOfTheSameName : public ::testing::TestWithParam<bool> {
protected:
    ScratchFolder scratch;
};

} // namespace

TEST_P(AnotherWalletOfTheSameName, IsAskedAboutOnEachComputerAndEachKeepsItsPassword)
{
    const bool newer = GetParam();
    const QString shared = QString::fromStdString((scratch.path() / "Shared").string());
    fs::create_directories(scratch.path() / "Shared");
    // C's wallet is in the folder; A has a wallet of its own of the same name.
    Computer c(scratch.path(), "C", shared), a(scratch.path(), "A", shared);
    ASSERT_NO_FATAL_FAILURE(makeWallet(c.home, L"other", L"Theirs", 3));
    ASSERT_NO_FATAL_FAILURE(changePassword(c.home, L"other", L"other", kAnHourLater));
    c.knowPassword(L"other");
    ASSERT_EQ(c.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(makeWallet(a.home, L"secret", L"Mine", 4));
    ASSERT_NO_FATAL_FAILURE(changePassword(a.home, L"secret", L"secret", kAnHourLater + (newer ? 60 : -60)));
    const Content mine = synctesting::contentOf(a.home, L"secret");
    const Content theirs = synctesting::contentOf(c.home, L"other");
    ASSERT_EQ(mine.size(), 4u);
    ASSERT_EQ(theirs.size(), 3u);

    // A's first sync: asked; no changes nothing and asks for no password.
    TestSyncDelegate refused;
    refused.passwordAnswers = {std::wstring(L"other")};
    a.sync(refused);
    EXPECT_EQ(refused.mergeQuestions.size(), 1u);
    EXPECT_TRUE(refused.passwordQuestions.empty());
    EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), mine);
    EXPECT_EQ(synctesting::contentOf(c.copy, L"other"), theirs);

    // Yes: every card of both, A's password on A and in the folder, whichever was set last.
    TestSyncDelegate agreed;
    agreed.mergeAnswers = {true};
    agreed.passwordAnswers = {std::wstring(L"other")};
    EXPECT_NE(a.sync(agreed), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_EQ(agreed.mergeQuestions.size(), 1u);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("That file is now this wallet"))) << log.toStdString();
    const Content merged = synctesting::contentOf(a.home, L"secret");
    EXPECT_EQ(merged.size(), mine.size() + theirs.size());
    EXPECT_FALSE(synctesting::opensWith(a.home, L"other"));
    EXPECT_EQ(synctesting::contentOf(a.copy, L"secret"), merged);
    EXPECT_FALSE(synctesting::opensWith(a.copy, L"other"));

    // C's computer then meets A's wallet in the folder: asked, not stuck; no leaves both as they
    // are, whatever password its user would type.
    TestSyncDelegate notTaken;
    notTaken.passwordAnswers = {std::wstring(L"secret")};
    c.sync(notTaken);
    EXPECT_EQ(notTaken.mergeQuestions.size(), 1u) << runtest::newestRun().toStdString();
    EXPECT_TRUE(notTaken.passwordQuestions.empty());
    EXPECT_EQ(synctesting::contentOf(c.home, L"other"), theirs);
    EXPECT_FALSE(synctesting::opensWith(c.home, L"secret"));
    EXPECT_EQ(synctesting::contentOf(c.copy, L"secret"), merged);

    // Yes takes A's cards, never A's password.
    TestSyncDelegate taken;
    taken.mergeAnswers = {true};
    taken.passwordAnswers = {std::wstring(L"secret")};
    EXPECT_NE(c.sync(taken), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_EQ(taken.mergeQuestions.size(), 1u);
    EXPECT_EQ(synctesting::contentOf(c.home, L"other"), merged);
    EXPECT_FALSE(synctesting::opensWith(c.home, L"secret"));
    EXPECT_TRUE(synctesting::cardCheckFailures(c.home, L"other").empty());
}

INSTANTIATE_TEST_SUITE_P(PasswordSet, AnotherWalletOfTheSameName, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Later" : "Earlier"; });
