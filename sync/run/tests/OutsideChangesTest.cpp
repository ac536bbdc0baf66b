// Changes made outside a sync: the folder's file given a new password directly, a location whose
// password the user does not type, the family wallet put back at its path after another wallet stood
// there. Nothing a user set is lost, and a run that fails writes no file.
#include "SyncComputers.h"

#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "walletdb/DefaultWalletPassword.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace outsidechanges {

namespace {

namespace fs = std::filesystem;
using runtest::Computer;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

// Later than the password the wallets were made with.
const uint32_t kAnHourLater = static_cast<uint32_t>(std::time(nullptr)) + 3600;

void changePassword(const std::wstring& path, const wchar_t* from, const wchar_t* to)
{
    TestWallet wallet(path, 13, nullptr);
    ASSERT_EQ(wallet.wallet.providePassword(from), 0u);
    ASSERT_EQ(wallet.changePassword(to, kAnHourLater), 0u);
}

struct Typing : TestSyncDelegate {
    explicit Typing(std::initializer_list<const wchar_t*> typed)
    {
        for (const wchar_t* password : typed)
            passwordAnswers.push_back(std::wstring(password));
    }
};

std::vector<char> bytesOf(const std::wstring& path)
{
    std::ifstream in(runtest::pathOf(path), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using InStepOutside = runtest::InStep;

} // namespace

// The folder's file opened directly and given a new password (the newest set): every computer takes
// it, with every card as it was and B's edit.
TEST_F(InStepOutside, FolderPasswordChangedDirectlyIsTakenEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(changePassword(a.copy, L"secret", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));
    Typing onA({L"direct", L"direct"});
    EXPECT_NE(a.sync(onA), SyncResult::Failed) << runtest::newestRun().toStdString();
    a.knowPassword(L"direct");
    Typing onB({L"direct", L"direct"});
    EXPECT_NE(b.sync(onB), SyncResult::Failed) << runtest::newestRun().toStdString();
    b.knowPassword(L"direct");
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        EXPECT_TRUE(synctesting::opensWith(path, L"direct")) << where;
        EXPECT_FALSE(synctesting::opensWith(path, L"secret")) << where;
        const runtest::Content content = synctesting::contentOf(path, L"direct");
        EXPECT_EQ(content.size(), 4u) << where << "\n" << runtest::listed(content);
        if (content.count(L"Gym"))
            EXPECT_EQ(content.at(L"Gym").second, L"B") << where;
    }
}

// A links Shared and Second; Second's file was given another password there. A's user edits a card
// and cancels every password question: a run whose log ends FAILED has written no file, and a file the run
// wrote keeps A's edit.
TEST_F(InStepOutside, ALocationWhosePasswordIsNotTypedLeavesATrueResult)
{
    a.linkSecond();
    synctesting::TestSyncDelegate makes;
    makes.createAnswers = {true};
    ASSERT_EQ(a.sync(makes), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(changePassword(a.secondCopy, L"secret", L"other"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"A"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    const std::vector<char> wallet = bytesOf(a.home), shared = bytesOf(a.copy), second = bytesOf(a.secondCopy);
    TestSyncDelegate cancels;
    cancels.passwordAnswers = {std::nullopt, std::nullopt, std::nullopt};
    a.sync(cancels);
    const QString log = runtest::newestRun();
    // INCOMPLETE is told as result 3 too: Second was synced, Shared not.
    if (log.contains(QStringLiteral("SYNC RESULT: FAILED"))) {
        EXPECT_EQ(bytesOf(a.home), wallet) << log.toStdString();
        EXPECT_EQ(bytesOf(a.copy), shared) << log.toStdString();
        EXPECT_EQ(bytesOf(a.secondCopy), second) << log.toStdString();
    }
    // A file the run wrote holds A's edit, whichever password it now has.
    for (const auto& [path, before] :
         {std::pair{a.home, wallet}, std::pair{a.copy, shared}, std::pair{a.secondCopy, second}})
        if (bytesOf(path) != before) {
            runtest::Content content = synctesting::contentOf(path, L"other");
            if (content.empty())
                content = synctesting::contentOf(path, L"secret");
            EXPECT_EQ(content[L"Visa"].second, L"A") << log.toStdString();
        }
    // Typed next time, Second's password is the newest: every file takes it, with both edits.
    Typing types({L"other", L"other", L"other"});
    EXPECT_NE(a.sync(types), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const std::wstring& path : {a.home, a.copy, a.secondCopy}) {
        const runtest::Content content = synctesting::contentOf(path, L"other");
        ASSERT_EQ(content.size(), 4u) << runtest::listed(content) << runtest::newestRun().toStdString();
        EXPECT_EQ(content.at(L"Visa").second, L"A");
        EXPECT_EQ(content.at(L"Gym").second, L"B");
    }
}

// Another wallet stood at A's linked path (the family wallet renamed, used under its new name, and a
// new wallet made without a password): A's runs were refused. The user then puts the family wallet
// back at its path: A's next run asks nothing, keeps the edits made under the other name and B's
// edit, and every file keeps the family's password.
TEST_F(InStepOutside, FamilyWalletPutBackAtItsPathAfterAnotherWalletStoodThere)
{
    const fs::path path = runtest::pathOf(a.home);
    const fs::path renamed = fs::path(path).replace_filename("Family.wlt");
    fs::rename(path, renamed);
    {
        TestWallet other(a.home, 13, nullptr);
        ASSERT_EQ(other.change([&] { return other.wallet.setNoPassword(); }), 0u);
        ASSERT_NE(other.addCard(L"Mine", other.addCategory(L"Mine"), L"mine"), 0u);
    }
    a.knowPassword(DBWallet::defaultWalletPassword());
    TestSyncDelegate refused;
    refused.passwordAnswers = {std::wstring(L"secret"), std::wstring(L"secret")};
    EXPECT_EQ(a.sync(refused), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_EQ(refused.mergeQuestions.size(), 1u);

    const std::wstring renamedWide = QString::fromStdString(renamed.string()).toStdWString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(renamedWide, L"Amex", L"A"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(renamedWide, L"Library"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    fs::remove(path);
    fs::rename(renamed, path);
    a.knowPassword(L"secret");
    for (Computer* computer : {&a, &b, &a})
        EXPECT_EQ(computer->sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, file] : everyWallet()) {
        runtest::expectExactly(file, {{L"Visa", L"first"}, {L"Amex", L"A"}, {L"Gym", L"B"}}, where);
        EXPECT_FALSE(synctesting::opensWith(file, DBWallet::defaultWalletPassword())) << where;
    }
}

// Every card deleted directly in the folder's file while B adds one: the deletions are the user's,
// applied everywhere; B's new card stays.
TEST_F(InStepOutside, FolderEmptiedDirectlyIsAppliedEverywhere)
{
    for (const wchar_t* card : {L"Visa", L"Amex", L"Library", L"Gym"})
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, card));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Plum"));
    for (Computer* computer : {&a, &b, &a, &b})
        EXPECT_EQ(computer->sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(path, {{L"Plum", L"new"}}, where);
}

// A wallet linked with two folders, each file edited directly: the same card in each differently,
// another card deleted in each. Both versions of the card are kept, once each; both deletions stay.
TEST(OutsideChanges, BothFoldersEditedDirectlyKeepEveryEditOnce)
{
    ScratchFolder scratch;
    Computer a(scratch.path(), "A");
    a.linkSecond();
    runtest::makeStartingWallet(a.home);
    synctesting::TestSyncDelegate makesBoth;
    makesBoth.createAnswers = {true, true};
    ASSERT_EQ(a.sync(makesBoth), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Visa", L"one"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Library"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.secondCopy, L"Visa", L"two"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.secondCopy, L"Gym"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"A"));
    for (int run = 0; run < 2; ++run)
        EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const std::wstring& path : {a.home, a.copy, a.secondCopy}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        std::map<std::wstring, int> seen;
        for (const runtest::CardValues& card : cards)
            ++seen[card.name.substr(0, 4) + L":" + card.notes];
        const std::map<std::wstring, int> expected = {{L"Visa:one", 1}, {L"Visa:two", 1}, {L"Amex:A", 1}};
        EXPECT_EQ(seen, expected) << QString::fromStdWString(path).toStdString() << "\n" << runtest::listed(cards);
    }
}

// One folder linked twice, once through a symbolic link to it: a direct edit of its file is taken once,
// and nothing else changes.
TEST(OutsideChanges, OneFolderLinkedTwiceKeepsADirectEditOnce)
{
    ScratchFolder scratch;
    Computer a(scratch.path(), "A");
    fs::remove_all(runtest::pathOf(a.secondFolder.toStdWString()));
    fs::create_directory_symlink(runtest::pathOf(a.folder.toStdWString()),
                                 runtest::pathOf(a.secondFolder.toStdWString()));
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    a.linkSecond();
    ASSERT_NE(a.sync(true), SyncResult::Failed) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Visa", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Library"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"A"));
    for (int run = 0; run < 2; ++run)
        EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const std::wstring& path : {a.home, a.copy})
        runtest::expectExactly(path, {{L"Visa", L"direct"}, {L"Amex", L"first"}, {L"Gym", L"A"}},
                               QString::fromStdWString(path).toStdString());
}

// Another wallet at A's linked path (the family wallet renamed away), with its own password and
// cards, when A's record of the link is gone too: the link removed and added again, or its sync data
// folder lost. Asked whether to merge, No by default: nothing written, each wallet keeps its
// password and cards, on A, B and in the folder.
class AnotherWalletWithoutARecord : public runtest::InStep,
                                    public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(AnotherWalletWithoutARecord, IsAskedAboutAndNothingIsWritten)
{
    const auto [relinked, withPassword] = GetParam();
    // Made without a password, the wallet opens with the program's built-in key.
    const wchar_t* password = withPassword ? L"mine" : DBWallet::defaultWalletPassword();
    const runtest::Content family = synctesting::contentOf(a.home, L"secret");
    const fs::path path = runtest::pathOf(a.home);
    fs::rename(path, fs::path(path).replace_filename("Family.wlt"));
    {
        TestWallet other(a.home, 13, withPassword ? L"mine" : nullptr);
        if (!withPassword)
            ASSERT_EQ(other.change([&] { return other.wallet.setNoPassword(); }), 0u);
        const uint64_t category = other.addCategory(L"Mine");
        for (const wchar_t* card : {L"Mine 1", L"Mine 2", L"Mine 3"})
            ASSERT_NE(other.addCard(card, category, L"mine"), 0u);
    }
    const runtest::Content mine = synctesting::contentOf(a.home, password);
    a.knowPassword(password);
    if (relinked)
        ASSERT_NO_FATAL_FAILURE(a.relink());
    else
        fs::remove_all(runtest::syncDataOf(a));
    const std::vector<char> folderBefore = bytesOf(a.copy), walletBefore = bytesOf(a.home);
    TestSyncDelegate asked;
    asked.passwordAnswers = {std::wstring(L"secret"), std::wstring(L"secret")};
    const SyncResult result = a.sync(asked);
    const QString log = runtest::newestRun();
    EXPECT_EQ(asked.mergeQuestions.size(), 1u) << log.toStdString();
    EXPECT_EQ(result, SyncResult::Failed) << log.toStdString();
    EXPECT_EQ(bytesOf(a.copy), folderBefore) << log.toStdString();
    EXPECT_EQ(bytesOf(a.home), walletBefore) << log.toStdString();
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const std::wstring& file : {a.copy, b.home}) {
        EXPECT_EQ(synctesting::contentOf(file, L"secret"), family) << log.toStdString();
        EXPECT_FALSE(synctesting::opensWith(file, password));
    }
    EXPECT_EQ(synctesting::contentOf(a.home, password), mine);
    EXPECT_FALSE(synctesting::opensWith(a.home, L"secret"));
}

INSTANTIATE_TEST_SUITE_P(Record, AnotherWalletWithoutARecord, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "LinkAddedAgain" : "SyncDataLost") +
                                    (std::get<1>(info.param) ? "WithPassword" : "WithoutPassword");
                         });

// A one-way link (1: A's wallet overwrites the folder's; 2: the folder's overwrites A's) when another
// wallet, with its own password and cards, stands at A's linked path: the run is refused, saying
// why; neither file is written, and the new wallet's cards are not lost.
class AnotherWalletOnAOneWayLink : public runtest::InStep, public ::testing::WithParamInterface<int> {};

TEST_P(AnotherWalletOnAOneWayLink, IsRefusedAndNothingIsWritten)
{
    const runtest::Content family = synctesting::contentOf(a.home, L"secret");
    const fs::path path = runtest::pathOf(a.home);
    fs::rename(path, fs::path(path).replace_filename("Family.wlt"));
    {
        TestWallet other(a.home, 13, L"mine");
        const uint64_t category = other.addCategory(L"Mine");
        for (const wchar_t* card : {L"Mine 1", L"Mine 2", L"Mine 3"})
            ASSERT_NE(other.addCard(card, category, L"mine"), 0u);
    }
    const runtest::Content mine = synctesting::contentOf(a.home, L"mine");
    a.knowPassword(L"mine");
    WalletTargetLink link = a.setup->walletTargetLinks().getAll()[0];
    ASSERT_EQ(a.setup->walletTargetLinks().setDirection(GetParam(), &link, nullptr), 0);
    const std::vector<char> folderBefore = bytesOf(a.copy), walletBefore = bytesOf(a.home);
    TestSyncDelegate asked;
    asked.passwordAnswers = {std::wstring(L"secret"), std::wstring(L"secret")};
    const SyncResult result = a.sync(asked);
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Failed) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("renamed, moved or replaced"))) << log.toStdString();
    EXPECT_EQ(bytesOf(a.copy), folderBefore) << log.toStdString();
    EXPECT_EQ(bytesOf(a.home), walletBefore) << log.toStdString();
    EXPECT_EQ(synctesting::contentOf(a.copy, L"secret"), family) << log.toStdString();
    EXPECT_EQ(synctesting::contentOf(a.home, L"mine"), mine) << log.toStdString();
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    EXPECT_EQ(synctesting::contentOf(b.home, L"secret"), family);
}

// The same with another wallet put in the folder's file's place: refused, neither file written.
TEST_P(AnotherWalletOnAOneWayLink, InTheFolderIsRefusedAndNothingIsWritten)
{
    const runtest::Content family = synctesting::contentOf(a.home, L"secret");
    fs::remove(runtest::pathOf(a.copy));
    {
        TestWallet other(a.copy, 13, L"theirs");
        ASSERT_NE(other.addCard(L"Theirs", other.addCategory(L"Theirs"), L"theirs"), 0u);
    }
    const runtest::Content theirs = synctesting::contentOf(a.copy, L"theirs");
    WalletTargetLink link = a.setup->walletTargetLinks().getAll()[0];
    ASSERT_EQ(a.setup->walletTargetLinks().setDirection(GetParam(), &link, nullptr), 0);
    const std::vector<char> folderBefore = bytesOf(a.copy), walletBefore = bytesOf(a.home);
    TestSyncDelegate asked;
    asked.passwordAnswers = {std::wstring(L"theirs"), std::wstring(L"theirs")};
    const SyncResult result = a.sync(asked);
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Failed) << log.toStdString();
    EXPECT_EQ(bytesOf(a.copy), folderBefore) << log.toStdString();
    EXPECT_EQ(bytesOf(a.home), walletBefore) << log.toStdString();
    EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), family) << log.toStdString();
    EXPECT_EQ(synctesting::contentOf(a.copy, L"theirs"), theirs) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Direction, AnotherWalletOnAOneWayLink, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "WalletOverFolder" : "FolderOverWallet");
                         });

} // namespace outsidechanges
