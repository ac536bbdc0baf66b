// The log of a sync is true: it names every card and file the sync removes, says "changed on both
// sides" only of a card changed on both, says what a merge without a base brings back and keeps
// twice, and says that every change was kept once only when it was.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace mergelog {

using DBWallet::DDCardRec;
using runtest::Computer;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;

// A line of that key as the log shows it, up to its second argument: its text with `first` in
// place of its first argument.
QString lineStart(const wchar_t* key, const std::wstring& first)
{
    const std::wstring text = Sync::resourceText(key);
    const size_t argument = text.find(L"%ls");
    const size_t next = text.find(L'%', argument + 3);
    return QString::fromStdWString(text.substr(0, argument) + first +
                                   text.substr(argument + 3, next == std::wstring::npos ? next : next - argument - 3));
}

std::wstring card(const wchar_t* name, bool startsSentence = true) { return Sync::cardReference(name, startsSentence); }

using MergeLog = runtest::TwoCardsInStep;

// The name of the card whose password that is.
std::wstring cardWithPassword(const std::wstring& path, const std::wstring& password)
{
    for (const runtest::CardValues& values : runtest::valuesOf(path))
        if (values.password == password)
            return values.name;
    return {};
}

// Visa (password "1111") and Amex, notes "first", on A; the others take them. Each computer has a
// replica of its own.
void startReplicas(Computer& a, const std::vector<Computer*>& others)
{
    ASSERT_NO_FATAL_FAILURE(runtest::makeTwoCardWallet(a.home));
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, others));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    for (Computer* other : others)
        ASSERT_EQ(other->sync(), SyncResult::Succeeded);
}

} // namespace

TEST_F(MergeLog, ACardTheSyncDeletesIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Amex"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(lineStart(Sync::IDS_SYNCLOG_CARDDELETEDBYSYNC, card(L"Amex")))) << log.toStdString();
    // Information, not a warning: the run succeeded as any other.
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
}

TEST_F(MergeLog, APictureOrAttachmentTheSyncRemovesIsNamed)
{
    for (const int slot : {DDCardRec::SLOT_PICTURE, DDCardRec::SLOT_ATTACHMENT}) {
        ASSERT_NO_FATAL_FAILURE(
            runtest::putFile(a.home, L"Amex", slot, synctesting::sampleBytes(500, uint8_t(slot)), L"scan.png"));
    }
    settle();
    for (const int slot : {DDCardRec::SLOT_PICTURE, DDCardRec::SLOT_ATTACHMENT}) {
        SCOPED_TRACE(slot);
        // A replaces the picture (a file removed too), or removes the attachment.
        if (slot == DDCardRec::SLOT_PICTURE)
            ASSERT_NO_FATAL_FAILURE(
                runtest::putFile(a.home, L"Amex", slot, synctesting::sampleBytes(600, 9), L"new.png"));
        else
            ASSERT_NO_FATAL_FAILURE(runtest::removeFile(a.home, L"Amex", slot));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        const QString log = runtest::newestRun();
        const wchar_t* key = slot == DDCardRec::SLOT_PICTURE ? Sync::IDS_SYNCLOG_PICTUREREMOVEDBYSYNC
                                                             : Sync::IDS_SYNCLOG_ATTACHMENTREMOVEDBYSYNC;
        EXPECT_TRUE(log.contains(lineStart(key, L"scan.png"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromStdWString(card(L"Amex", false)))) << log.toStdString();
    }
}

// A conflict copy whose values A replaced goes, and the log names it.
TEST_F(MergeLog, AConflictCopyTheSyncRemovesIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"2222"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, L"Visa", L"3333"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    const std::wstring copy = cardWithPassword(b.home, L"2222");
    ASSERT_FALSE(copy.empty());
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"4444"));
    ASSERT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(lineStart(Sync::IDS_SYNCLOG_COPYSUPERSEDED, card(copy.c_str())))) << log.toStdString();
    EXPECT_EQ(runtest::valuesOf(a.home).size(), 3u) << runtest::listed(runtest::valuesOf(a.home));
}

// Two cards of one name made apart are not one card changed on both sides.
TEST_F(MergeLog, TwoCardsOfOneNameAreNotSaidToBeChangedOnBothSides)
{
    for (Computer* computer : {&a, &b}) {
        TestWallet wallet(computer->home);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        ASSERT_NE(wallet.addCard(L"Gym", 0, computer == &a ? L"made on A" : L"made on B"), 0u);
    }
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(log.contains(QStringLiteral("changed on both sides"))) << log.toStdString();
    EXPECT_TRUE(log.contains(lineStart(Sync::IDS_SYNCLOG_CARDSOFONENAME, card(L"Gym")))) << log.toStdString();
}

// A's wallet put back from a backup taken before its last sync: merged as on a first sync. Amex,
// edited on A only, is kept in both versions, and the log does not say it was changed on both
// sides; Visa, deleted on B, is back, and the warning says that such cards come back.
TEST_F(MergeLog, AUnionSaysWhatItBringsBackAndKeepsTwice)
{
    const fs::path backup = scratch.path() / "Home.wlt.backup";
    fs::copy_file(runtest::pathOf(a.home), backup);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Visa"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);

    EXPECT_EQ(a.sync(), SyncResult::FinishedWithMessages);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(log.contains(QStringLiteral("changed on both sides"))) << log.toStdString();
    EXPECT_TRUE(log.contains(lineStart(Sync::IDS_SYNCLOG_CARDKEPTWITHOUTBASE, card(L"Amex")))) << log.toStdString();
    // The warning (the wallet's commit count went back, or it lacks the last sync's mark) ends in a
    // sentence after its arguments that says what such a merge brings back and keeps twice.
    int warnings = 0;
    for (const wchar_t* key : {Sync::IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED}) {
        const QString text = QString::fromStdWString(Sync::resourceText(key));
        const QString tail = text.mid(text.lastIndexOf(QStringLiteral("%ls")) + 3);
        EXPECT_TRUE(tail.contains(QStringLiteral("deleted on either side")) && tail.contains(QStringLiteral("back")))
            << tail.toStdString();
        EXPECT_TRUE(tail.contains(QStringLiteral("changed on either side"))) << tail.toStdString();
        warnings += log.contains(tail);
    }
    EXPECT_EQ(warnings, 1) << log.toStdString();
    const auto cards = runtest::valuesOf(a.home);
    EXPECT_EQ(cards.size(), 3u) << runtest::listed(cards);
}

// A race merged against the copy both had before, in which both changed Visa: the log does not say
// that every change was kept once, as Visa is kept in both versions.
TEST(EarlierBaseLog, AMergeThatKeptACardTwiceDoesNotSayEveryChangeWasKeptOnce)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startReplicas(a, {&b}));

    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("descends from the copy before it"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("changed on both sides"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("kept once"))) << log.toStdString();
}

// C gives Visa a picture and uploads. A gives it another, uploads, and B takes it; A then edits Amex
// and uploads again. B merges C's upload and keeps C's version as a copy, and its upload replaces
// A's last. A edits Visa's notes and merges against the copy both had before: Visa takes A's notes,
// and the copy, a card of its own for its picture, holds the notes A replaced. Visa is held in two
// versions, so the log does not say that every change was kept once.
TEST(EarlierBaseLog, ACopyHoldingValuesChangedHereIsNotSaidToBeKeptOnce)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
    ASSERT_NO_FATAL_FAILURE(startReplicas(a, {&b, &c}));

    ASSERT_NO_FATAL_FAILURE(
        runtest::putFile(c.home, L"Visa", DDCardRec::SLOT_PICTURE, synctesting::sampleBytes(600, 41), L"from C.png"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(
        runtest::putFile(a.home, L"Visa", DDCardRec::SLOT_PICTURE, synctesting::sampleBytes(650, 42), L"from A.png"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(c, b);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    ASSERT_EQ(runtest::valuesOf(b.home).size(), 3u) << runtest::listed(runtest::valuesOf(b.home));
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYHOLDSREPLACED)) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("kept once"))) << log.toStdString();
}

// A renames its card after B kept A's version as a copy: the copy, which still holds A's password,
// stays a card and takes A's rename, and the log says why; no third card is made.
// B deletes Amex after it took A's edits of it; A, not yet knowing, changes it again. A's change
// wins over the deletion and Amex is back on B; where A's change made it a version B had before it
// took one of A's edits (a picture by its bytes, not only its name), B's log says the copy holds a
// version B had moved past, and else not.
TEST(DeletedCardBackLog, ACardBackInAVersionThisComputerMovedPastIsTold)
{
    using Change = std::function<void(const std::wstring&)>;
    const auto notes = [](const wchar_t* text) -> Change {
        return [text](const std::wstring& home) { runtest::edit(home, L"Amex", text); };
    };
    const auto picture = [](uint8_t bytes) -> Change {
        return [bytes](const std::wstring& home) {
            runtest::putFile(home, L"Amex", DDCardRec::SLOT_PICTURE, synctesting::sampleBytes(500, bytes), L"scan.png");
        };
    };
    const struct {
        const char* what;
        std::vector<Change> taken;
        Change last;
        bool setBack;
    } cases[] = {
        {"notes set back", {notes(L"second")}, notes(L"first"), true},
        {"notes changed on", {notes(L"second")}, notes(L"third"), false},
        {"picture set back", {picture(1), picture(2)}, picture(1), true},
        {"picture of that name changed on", {picture(1), picture(2)}, picture(3), false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        runtest::TwoComputers two;
        ASSERT_NO_FATAL_FAILURE(two.bringInStep());
        for (const Change& change : each.taken) {
            ASSERT_NO_FATAL_FAILURE(change(two.a.home));
            ASSERT_EQ(two.a.sync(), SyncResult::Succeeded);
            ASSERT_EQ(two.b.sync(), SyncResult::Succeeded);
        }
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(two.b.home, L"Amex"));
        ASSERT_NO_FATAL_FAILURE(each.last(two.a.home));
        ASSERT_EQ(two.a.sync(), SyncResult::Succeeded);
        EXPECT_NE(two.b.sync(), SyncResult::Failed);
        const runtest::Content content = synctesting::contentOf(two.b.home, L"secret");
        ASSERT_EQ(content.count(L"Amex"), 1u) << runtest::listed(content);
        const QString log = runtest::newestRun();
        EXPECT_EQ(log.contains(lineStart(Sync::IDS_SYNCLOG_DELETEDCARDSETBACK, card(L"Amex"))), each.setBack)
            << log.toStdString();
    }
}

TEST_F(MergeLog, ARenamedSourceAgainstACopyIsNamedInTheLog)
{
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"2222"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, L"Visa", L"3333"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    const std::wstring copy = cardWithPassword(b.home, L"2222");
    ASSERT_FALSE(copy.empty());
    // The version of the lower id is numbered; ids made in one second are in order only until their
    // counter byte wraps.
    const std::wstring ownVersion = cardWithPassword(b.home, L"3333");
    ASSERT_EQ(std::set<std::wstring>({copy, ownVersion}), std::set<std::wstring>({L"Visa", L"Visa 2"}));
    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.home, L"Visa", L"Visa Gold"));
    ASSERT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(lineStart(Sync::IDS_SYNCLOG_COPYKEPTASCARD, card(copy.c_str())))) << log.toStdString();
    settle();
    for (const auto& [where, path] : everyWallet()) {
        const auto cards = runtest::valuesOf(path);
        EXPECT_EQ(cards.size(), 3u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(cardWithPassword(path, L"2222"), L"Visa Gold") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(cardWithPassword(path, L"3333"), ownVersion) << where << "\n" << runtest::listed(cards);
    }
}

} // namespace mergelog
