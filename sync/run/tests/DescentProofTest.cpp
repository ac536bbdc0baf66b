// Nothing about descent is taken for granted: a local wallet without the mark of its last sync, a
// last-sync copy older than what both sides hold of this computer's writes, a count whose mark is
// unknown and a writer id two computers share each lose nothing, and where both sides are shown to
// descend from a common state the merge is made against it.
#include "SyncComputers.h"

#include "base/testing/FileModesEnforced.h"
#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace descentproof {

namespace {

namespace fs = std::filesystem;
using runtest::carry;
using runtest::Computer;
using runtest::Content;
using runtest::deleteCard;
using runtest::edit;
using runtest::expectExactly;
using runtest::listed;
using runtest::logTells;
using runtest::makeStartingWallet;
using runtest::share;
using runtest::syncDataOf;
using runtest::work;
using runtest::writerOf;
using synctesting::TestWallet;

void addCards(const std::wstring& path, const wchar_t* who, int count)
{
    TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t folder = wallet.addCategory((std::wstring(L"Added on ") + who).c_str());
    for (int i = 0; i < count; ++i)
        ASSERT_NE(wallet.addCard((std::wstring(L"Added on ") + who + L" " + std::to_wstring(i)).c_str(), folder, who),
                  0u);
}

// Whether some card holds these notes.
bool holds(const Content& content, const std::wstring& notes)
{
    for (const auto& [name, card] : content)
        if (card.second == notes)
            return true;
    return false;
}

// Each of these cards is there once, with these notes.
void expectHeld(const std::wstring& path, const std::map<std::wstring, std::wstring>& expected,
                const std::string& where)
{
    const Content content = synctesting::contentOf(path, L"secret");
    for (const auto& [name, notes] : expected) {
        ASSERT_EQ(content.count(name), 1u) << where << ": " << QString::fromStdWString(name).toStdString() << "\n"
                                           << listed(content);
        EXPECT_EQ(content.at(name).second, notes) << where << "\n" << listed(content);
    }
}

// The marks and writer counts of a wallet file.
Sync::CopyMarks marksOf(const std::wstring& path)
{
    TestWallet wallet(path);
    EXPECT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
    if (wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0)
        return {};
    return Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
}

// Three computers, each with a replica of its own; the first made the wallet and all synced twice.
class ThreeReplicas : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(share(a, {&b, &c}));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        carry(b, a);
        carry(b, c);
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_EQ(c.sync(), SyncResult::Succeeded);
        carry(c, a);
        carry(c, b);
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    }

    // The writer's upload taken by the two others, each syncing: then every computer holds exactly
    // the expected cards.
    void spreadAndExpect(Computer& writer, const std::map<std::wstring, std::wstring>& expected)
    {
        for (Computer* other : {&a, &b, &c}) {
            if (other == &writer)
                continue;
            carry(writer, *other);
            EXPECT_EQ(other->sync(), SyncResult::Succeeded);
        }
        for (const auto& [computer, where] : {std::pair{&a, "on A"}, std::pair{&b, "on B"}, std::pair{&c, "on C"}})
            ASSERT_NO_FATAL_FAILURE(expectExactly(computer->home, expected, where));
    }

    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
};

} // namespace

using RestoredBeforeFirstSync = runtest::AtOneFolder;
using RestoredSyncData = runtest::AtOneFolder;

// The local wallet put back from a backup taken before the sync that made the folder's copy, then
// edited more often than that sync left it committed: it holds nothing of that sync, so it is
// merged as a union with the warning, and the cards added before that first sync stay everywhere.
TEST_F(RestoredBeforeFirstSync, AWalletEditedPastTheStoredCommitCountKeepsEveryCard)
{
    makeStartingWallet(a.home);
    const fs::path backup = scratch.path() / "Home.wlt.backup";
    fs::copy_file(runtest::pathOf(a.home), backup);
    ASSERT_NO_FATAL_FAILURE(addCards(a.home, L"A", 5));
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(addCards(b.home, L"B", 2));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);
    for (int n = 1; n <= 7; ++n)
        ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edit " + std::to_wstring(n) + L" on A"));
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED)) << log.toStdString();
    EXPECT_NE(b.sync(), SyncResult::Failed);
    for (const Computer* computer : {&a, &b}) {
        const std::string where = computer == &a ? "on A" : "on B";
        const Content content = synctesting::contentOf(computer->home, L"secret");
        for (const auto& [who, count] : {std::pair{L"A", 5}, std::pair{L"B", 2}})
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(content.count(std::wstring(L"Added on ") + who + L" " + std::to_wstring(i)), 1u)
                    << where << "\n"
                    << listed(content);
        bool edited = false;
        for (const auto& [name, card] : content)
            edited = edited || card.second == L"edit 7 on A";
        EXPECT_TRUE(edited) << where << "\n" << listed(content);
    }
}

// The same wallet put back from before its first sync, its sync data folder lost too: no record
// and no mark tells of the past both sides share, only the cards they both hold. The first sync's
// union brings back B's deletion and keeps the card both changed twice, and says so.
TEST_F(RestoredBeforeFirstSync, WithItsSyncDataLostIsAWarnedUnion)
{
    makeStartingWallet(a.home);
    const fs::path backup = scratch.path() / "Home.wlt.backup";
    fs::copy_file(runtest::pathOf(a.home), backup);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Gym"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);
    fs::remove_all(syncDataOf(a));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_FIRSTSYNCSHAREDPAST)) << log.toStdString();
    const Content content = synctesting::contentOf(a.home, L"secret");
    for (const wchar_t* notes : {L"edited on A", L"edited on B"})
        EXPECT_TRUE(holds(content, notes)) << listed(content);
    EXPECT_EQ(content.count(L"Gym"), 1u) << listed(content);
}

// A first sync that cannot write the local wallet (a read-only file) makes the folder's copy but
// leaves no mark in the wallet. Once the wallet can be written again, the next sync cannot show that
// it holds that sync's state and merges as a union: its warning gives that cause, not a wallet put
// back from a backup or copied from elsewhere, which never happened.
TEST(UnmarkedFirstSync, TheUnionSaysTheWalletWasNotMarkedNotPutBack)
{
    ScratchFolder scratch;
    fs::create_directories(scratch.path() / "shared");
    const QString shared = QString::fromStdString((scratch.path() / "shared").string());
    Computer a{scratch.path(), "A", shared};
    makeStartingWallet(a.home);
    const fs::path wallet = runtest::pathOf(a.home);
    fs::permissions(wallet, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    withFileModesEnforced([&] { EXPECT_NE(a.sync(true), SyncResult::Failed) << runtest::newestRun().toStdString(); });
    fs::permissions(wallet, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(fs::exists(runtest::pathOf(a.copy)));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_LOCALNOTMARKED)) << log.toStdString();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED)) << log.toStdString();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC)) << log.toStdString();
    // The union keeps the edit beside the copy's version and loses nothing.
    const Content content = synctesting::contentOf(a.home, L"secret");
    EXPECT_TRUE(holds(content, L"edited on A")) << listed(content);
    for (const wchar_t* card : {L"Amex", L"Library", L"Gym"})
        EXPECT_EQ(content.count(card), 1u) << listed(content);
}

// The sync data folder put back from a backup taken before the last sync, while the wallet stays
// as it is: the last-sync copy is older than what both sides hold of this computer's writes, so it
// is not the state both had. The folder's copy is this computer's last upload, so it is: the user's
// deletion, the value set back and the edit made since each stay, once, on both computers.
TEST_F(RestoredSyncData, TheCopyThisComputerLastWroteIsTheBase)
{
    makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    const fs::path saved = scratch.path() / "saved-sync-data";
    fs::copy(syncDataOf(a), saved);

    for (const auto& [card, notes] : {std::pair{L"Visa", L"edited on B"}, std::pair{L"Amex", L"edited on B"},
                                      std::pair{L"Library", L"edited on B"}})
        ASSERT_NO_FATAL_FAILURE(edit(b.home, card, notes));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);

    fs::remove_all(syncDataOf(a));
    fs::copy(saved, syncDataOf(a));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"first"));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited on A"));
    ASSERT_NO_FATAL_FAILURE(deleteCard(a.home, L"Library"));
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES)) << log.toStdString();
    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"first"}, {L"Amex", L"edited on A"}, {L"Gym", L"first"}};
    for (const Computer* computer : {&a, &b})
        ASSERT_NO_FATAL_FAILURE(expectExactly(computer->home, expected, computer == &a ? "on A" : "on B"));
}

// The same, but the other computer wrote the folder's copy since: no state both had is kept, so the
// sync is a union with the warning, and nothing either computer did is lost.
TEST_F(RestoredSyncData, WithAnotherUploadSinceIsAWarnedUnion)
{
    makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    const fs::path saved = scratch.path() / "saved-sync-data";
    fs::copy(syncDataOf(a), saved);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Gym", L"edited again on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    fs::remove_all(syncDataOf(a));
    fs::copy(saved, syncDataOf(a));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"first"));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited on A"));
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_BASEOLDERTHANSIDES)) << log.toStdString();
    EXPECT_NE(b.sync(), SyncResult::Failed);
    for (const Computer* computer : {&a, &b}) {
        const Content content = synctesting::contentOf(computer->home, L"secret");
        for (const wchar_t* notes : {L"edited on A", L"edited again on B"})
            EXPECT_TRUE(holds(content, notes))
                << (computer == &a ? "on A: " : "on B: ") << QString::fromWCharArray(notes).toStdString() << "\n"
                << listed(content);
    }
}

// What a version that keeps the writer counts without their marks writes after `marks`: a mark of its
// own, its own count added, and no marks of counts (its counts longer, so what follows them no longer
// reads as marks).
std::vector<uint8_t> countsWithoutTheirMarks(const Sync::CopyMarks& marks)
{
    Sync::CopyWrite write;
    write.mark = Sync::CopyMarks::newMark();
    write.writer = Sync::WriterCounts::newWriter();
    write.count = 1;
    std::vector<uint8_t> older = marks.after(write).toBytes();
    const size_t countsAt = 6 + 8 * (older[4] | size_t(older[5]) << 8);
    const size_t writers = older[countsAt + 4] | size_t(older[countsAt + 5]) << 8;
    older.resize(countsAt + 6 + 16 * writers);
    older.resize(older.size() + 24, 0xA5);
    return older;
}

// A home folder copied to a second computer; each works and syncs its own replica, the service
// keeps the copy's upload, and a version that keeps the writer counts without their marks edits the
// file (its counts longer, so what follows them no longer reads as marks). The original computer's
// writer count there is its own last one, but by whose write no mark says: it proves nothing, and
// the original's new cards and edit stay.
TEST(CopiedHome, CountsWithoutTheirMarksProveNothing)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, copy{scratch.path(), "A2"};
    makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::copyHome(a, copy);

    ASSERT_NO_FATAL_FAILURE(work(a.home, L"A", L"Visa", L"Library"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(work(copy.home, L"A2", L"Gym", L"Amex"));
    ASSERT_EQ(copy.sync(), SyncResult::Succeeded);
    carry(copy, a);
    {
        TestWallet wallet(a.copy);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
        ASSERT_EQ(wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
        const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
        ASSERT_FALSE(marks.counts().empty());
        const std::vector<uint8_t> older = countsWithoutTheirMarks(marks);
        ASSERT_EQ(wallet.editNotes(wallet.cardId(L"Gym"), L"edited by an older version"), 0u);
        ASSERT_EQ(wallet.change([&] {
            return wallet.wallet.writeSettingsSection(older.data(), static_cast<uint32_t>(older.size()));
        }),
                  0u);
    }
    const uint64_t shared = writerOf(a);
    ASSERT_NE(marksOf(a.copy).counts().countOf(shared), 0u);
    ASSERT_EQ(marksOf(a.copy).counts().markOf(shared), 0u);

    EXPECT_NE(a.sync(), SyncResult::Failed);
    carry(a, copy);
    EXPECT_NE(copy.sync(), SyncResult::Failed);
    for (const Computer* computer : {&a, &copy}) {
        const std::string where = computer == &a ? "on A" : "on the copy";
        const Content content = synctesting::contentOf(computer->home, L"secret");
        for (const wchar_t* who : {L"A", L"A2"})
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(content.count(std::wstring(L"New on ") + who + L" " + std::to_wstring(i)), 1u)
                    << where << "\n"
                    << listed(content);
        ASSERT_EQ(content.count(L"Visa"), 1u) << where << "\n" << listed(content);
        EXPECT_EQ(content.at(L"Visa").second, L"edited on A") << where << "\n" << listed(content);
        bool olderEdit = false;
        for (const auto& [name, card] : content)
            olderEdit = olderEdit || card.second == L"edited by an older version";
        EXPECT_TRUE(olderEdit) << where << "\n" << listed(content);
    }
}

// A card edited on A before its home folder was copied; A syncs the edit, the copy sets the card back
// and syncs, and a version that keeps the writer counts without their marks writes the copy's file.
// Nothing shows whether a copied home wrote it: the set-back, a save since the base, counts as a
// change, and A keeps both versions with a warning rather than replace it with its own.
TEST(CopiedHome, ASetBackUnderCountsWithoutTheirMarksIsKept)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, copy{scratch.path(), "A2"};
    makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
    runtest::copyHome(a, copy);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(copy.home, L"Visa", L"first"));
    ASSERT_EQ(copy.sync(), SyncResult::Succeeded);
    {
        const std::vector<uint8_t> older = countsWithoutTheirMarks(marksOf(copy.copy));
        TestWallet wallet(copy.copy);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(wallet.change([&] {
            return wallet.wallet.writeSettingsSection(older.data(), static_cast<uint32_t>(older.size()));
        }),
                  0u);
    }
    carry(copy, a);
    ASSERT_EQ(marksOf(a.copy).counts().markOf(writerOf(a)), 0u);

    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKED)) << log.toStdString();
    // Amex, Library and Gym as they were, Visa in A's version and in the copy's.
    const std::multiset<std::wstring> expected{L"edited on A", L"first", L"first", L"first", L"first"};
    for (const std::wstring& path : {a.home, a.copy}) {
        std::multiset<std::wstring> notes;
        for (const auto& [name, text] : synctesting::cardsOf(path))
            notes.insert(text);
        EXPECT_EQ(notes, expected) << listed(synctesting::contentOf(path, L"secret"));
    }
}

// A card edited on A before its home folder was copied; the copy uploads it, A syncs it too, the
// service keeps the copy's upload, and A's user edits the card again. The copy's version is one A
// held after the base both had and replaced since: A's edit is taken, the card is not kept twice.
TEST(CopiedHome, AVersionTheOriginalHeldAndChangedSinceIsNoChangeOfTheCopy)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, copy{scratch.path(), "A2"};
    makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited before the copy"));
    runtest::copyHome(a, copy);
    ASSERT_EQ(copy.sync(), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    carry(copy, a);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited after"));
    EXPECT_NE(a.sync(), SyncResult::Failed);
    for (const std::wstring& path : {a.home, a.copy}) {
        const Content content = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(content.size(), 4u) << listed(content);
        EXPECT_FALSE(holds(content, L"edited before the copy")) << listed(content);
        ASSERT_NO_FATAL_FAILURE(expectHeld(path, {{L"Visa", L"edited after"}, {L"Gym", L"first"}}, "on A"));
    }
}

// A home folder copied to a second computer; each syncs its own replica twice and the service keeps
// the copy's upload. The original finds its writer id used by the other, merges against the base
// both had before, and from then on writes under a new id: that merge's write and the next one.
TEST(CopiedHome, TheFreshWriterIdOutlivesTheEarlierBase)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, copy{scratch.path(), "A2"};
    makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::copyHome(a, copy);
    const uint64_t shared = writerOf(a);
    ASSERT_NE(shared, 0u);
    for (const auto& [computer, card] :
         {std::pair{&a, L"Visa"}, std::pair{&a, L"Amex"}, std::pair{&copy, L"Library"}, std::pair{&copy, L"Amex"}}) {
        ASSERT_NO_FATAL_FAILURE(edit(computer->home, card, L"edited on " + computer->home));
        ASSERT_EQ(computer->sync(), SyncResult::Succeeded);
    }
    carry(copy, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    // The copy's writes were made under A's own id: the line says so, and no line that every
    // deletion was applied.
    const QString log = runtest::newestRun();
    EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << log.toStdString();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE)) << log.toStdString();
    const uint64_t fresh = writerOf(a);
    EXPECT_NE(fresh, shared);
    Sync::CopyMarks marks = marksOf(a.copy);
    EXPECT_EQ(marks.counts().countOf(fresh), 1u);
    EXPECT_EQ(marks.counts().markOf(fresh), marks.newest());

    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Gym", L"edited on A"));
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    EXPECT_EQ(writerOf(a), fresh);
    marks = marksOf(a.copy);
    EXPECT_EQ(marks.counts().countOf(fresh), 2u);
    EXPECT_EQ(marks.counts().markOf(fresh), marks.newest());
}

// A home folder copied from C: C and the copy each write their next count under the writer id they
// share, neither knowing of the other, and B takes C's upload as its base. The copy writes again on
// its own replica, and its count of that writer rises past C's write, which its file never held: B,
// taking that file, keeps C's edit.
TEST(CopiedHome, ACountRisenOnTheCopysLineHoldsNothingOfTheOriginalsWrite)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"}, copy{scratch.path(), "C2"};
    makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(share(a, {&c}));
    runtest::copyHome(c, copy);
    const uint64_t shared = writerOf(c);
    ASSERT_NE(shared, 0u);

    ASSERT_NO_FATAL_FAILURE(edit(copy.home, L"Library", L"edited on the copy"));
    ASSERT_EQ(copy.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(c.home, L"Visa", L"edited on C"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);
    carry(c, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(copy.home, L"Gym", L"edited on the copy"));
    ASSERT_EQ(copy.sync(), SyncResult::Succeeded);
    ASSERT_GT(marksOf(copy.copy).counts().countOf(shared), marksOf(b.copy).counts().countOf(shared));

    carry(copy, b);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    const Content content = synctesting::contentOf(b.home, L"secret");
    EXPECT_TRUE(holds(content, L"edited on C")) << listed(content);
    for (const wchar_t* card : {L"Library", L"Gym"}) {
        ASSERT_EQ(content.count(card), 1u) << listed(content);
        EXPECT_EQ(content.at(card).second, L"edited on the copy") << listed(content);
    }
}

// A home folder copied to a second computer that then takes a third computer's upload, merged
// against the base before its own last upload, and syncs on. The original deletes a card it had
// edited before the copy was made; the third computer takes that and uploads; the copy's next sync
// merges against the state both it and that upload hold (the one the home folder carried), and the
// deletion stays applied everywhere.
TEST_F(ThreeReplicas, ACopiedHomeThatTookAThirdUploadKeepsTheBaseItSharesWithTheOriginal)
{
    Computer& original = a;
    Computer& third = b;
    Computer copy{scratch.path(), "A2"};
    ASSERT_NO_FATAL_FAILURE(edit(original.home, L"Gym", L"edited on A"));
    ASSERT_EQ(original.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(third.home, L"Visa", L"edited on B"));
    ASSERT_EQ(third.sync(), SyncResult::Succeeded);
    runtest::copyHome(original, copy);

    carry(third, copy);
    EXPECT_EQ(copy.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(copy.home, L"Amex", L"edited on the copy"));
    EXPECT_EQ(copy.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(deleteCard(original.home, L"Gym"));
    EXPECT_EQ(original.sync(), SyncResult::Succeeded);
    carry(original, third);
    EXPECT_NE(third.sync(), SyncResult::Failed);
    carry(third, copy);
    EXPECT_NE(copy.sync(), SyncResult::Failed);
    const Content content = synctesting::contentOf(copy.home, L"secret");
    EXPECT_EQ(content.count(L"Gym"), 0u) << listed(content);
    ASSERT_NO_FATAL_FAILURE(
        expectHeld(copy.home, {{L"Visa", L"edited on B"}, {L"Amex", L"edited on the copy"}}, "on the copy"));
    carry(copy, original);
    carry(copy, third);
    for (Computer* computer : {&original, &third}) {
        EXPECT_NE(computer->sync(), SyncResult::Failed);
        const Content settled = synctesting::contentOf(computer->home, L"secret");
        EXPECT_EQ(settled.count(L"Gym"), 0u) << listed(settled);
    }
}

// Each computer has its own replica. A's upload reaches C, which builds on it; B's upload is kept in
// A's place, and A merges it against the base before its own upload and edits again. Then C's
// upload is kept: it descends from A's replaced upload, which A still keeps as a base, so the race
// is merged against it and A's second edit of the card only A edited is kept once.
TEST_F(ThreeReplicas, ARaceAfterAnEarlierBaseWasAdoptedMergesAgainstTheUploadItReplaced)
{
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"A 1"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Amex", L"B 1"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(a, c);
    ASSERT_NO_FATAL_FAILURE(edit(c.home, L"Gym", L"C 1"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);

    carry(b, a);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"A 2"));
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    carry(c, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES)) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(
        spreadAndExpect(a, {{L"Visa", L"A 2"}, {L"Amex", L"B 1"}, {L"Gym", L"C 1"}, {L"Library", L"first"}}));
}

// A merges another replica's upload against an earlier base after its wallet took B's edit: the copy
// it writes holds B's upload, so B's next edit of the card is merged against that upload and taken,
// not kept beside its own earlier edit as the other side's change.
TEST_F(ThreeReplicas, AMergeAgainstAnEarlierBaseHoldsTheUploadItsWalletTook)
{
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B 1"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(c.home, L"Gym", L"C 1"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);
    carry(c, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B 2"));
    carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES)) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(
        spreadAndExpect(b, {{L"Visa", L"B 2"}, {L"Amex", L"first"}, {L"Gym", L"C 1"}, {L"Library", L"first"}}));
}

// B's first sync made its wallet from the folder's copy and left no record of it (stopped before the
// record, or the sync data folder lost); B's user then deletes a card. The local wallet took the
// copy as it is, so the copy is the state both had: the deletion is B's, and stays.
TEST(FirstSyncWithoutRecord, TheCopyTheWalletTookIsTheBase)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(share(a, {&b}));
    fs::remove_all(syncDataOf(b));
    ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Gym"));

    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    const std::map<std::wstring, std::wstring> expected{
        {L"Visa", L"first"}, {L"Amex", L"first"}, {L"Library", L"first"}};
    ASSERT_NO_FATAL_FAILURE(expectExactly(b.home, expected, "on B"));
    carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(expectExactly(a.home, expected, "on A"));
}

} // namespace descentproof
