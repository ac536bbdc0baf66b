/*
 * Checks that views working on a copy of a wallet leave the real file alone until the end, and
 * that older wallets are converted when they should be. Open makes or fetches the copy, unlock and
 * card edits change it, close(true) commits to it and tells whether anything changed, and finish
 * puts it in place or stores it. The tests compare raw bytes, versions and commit counters on disk
 * between those steps. Several last-sync tests also read or rewrite the settings section directly,
 * to pin its layout and to show how sections in earlier layouts are read.
 */
#include "SyncTestSupport.h"

#include "base/testing/UnprivilegedUser.h"
#include "base/testing/WalletFixture.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/testing/FolderCopyWalletView.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"
#include "sync/views/WorkingCopyView.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace Sync;
using DBWallet::DDCardRec;
using synctesting::FolderCopyWalletView;
using synctesting::RecordingLog;
using synctesting::TestWallet;

namespace {

using synctesting::commitCountOf;
using synctesting::versionOf;

std::string bytesOnDisk(const std::filesystem::path& path) { return synctest::readFile(path.string()); }

// The names in the private sync folder that begin with the prefix.
size_t tempCopies(const char* prefix)
{
    // Asking for the folder also creates it when it is missing, so the iteration below has a
    // directory to open.
    const std::filesystem::path folder = QString::fromStdWString(getSyncTempFolder()).toStdString();
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind(prefix, 0) == 0;
    return count;
}

// The raw counts section of a ".lastsync" file.
std::vector<uint8_t> countsSectionOf(const std::wstring& path)
{
    // An open or read that fails gives an empty vector, which can never equal the eight expected
    // bytes. The wallet is closed before the read's code is judged, so a failed read does not
    // leave it open.
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0))
        return {};
    std::vector<uint8_t> bytes(8);
    const uint32_t code = wallet.readSettingsSection(bytes.data(), 8);
    wallet.close();
    return code ? std::vector<uint8_t>{} : bytes;
}

// The note puts something into the card's protected part, which a last-sync test later expects to
// be gone. The hash is updated after the note is set, so that it takes the note into account.
std::unique_ptr<BufferedCard> plainCardRecord(int64_t id, const wchar_t* name, int64_t category)
{
    DDCardRec record;
    EXPECT_EQ(record.CreateCard(name, static_cast<uint64_t>(category), 0, static_cast<uint64_t>(id)), 0u);
    record.setReadable(true);
    EXPECT_EQ(record.SetCharField(DDCardRec::NOTES, L"protected"), 0u);
    EXPECT_EQ(record.UpdateProtectedHash(), 0u);
    return std::make_unique<BufferedCard>(nullptr, record, nullptr, false);
}

// The defaults give a current wallet that the tests unlock with the password "secret"; passing 12
// gives one that is still to be converted. The card is filed under the id that addCategory
// returned.
void makeWallet(const std::wstring& path, uint32_t version = 13, const wchar_t* password = L"secret")
{
    TestWallet wallet(path, version, password);
    const uint64_t category = wallet.addCategory(L"Bank");
    wallet.addCard(L"Visa", category, L"1234");
}

// Both helpers name the same place: path gives the wide string the views take, file the filesystem
// path for checks on disk.
class WorkingCopies : public ::testing::Test {
protected:
    std::wstring path(const char* name) const { return wallets.file(name); }
    std::filesystem::path file(const char* name) const { return wallets.folder().path() / name; }

    WalletFixture wallets;
};

} // namespace

// The file changes only by the rename of finish: a run stopped before it, even by a kill that runs
// no destructor, leaves the file as it was.
TEST_F(WorkingCopies, ALocalCopyReplacesTheFileOnlyWhenFinished)
{
    makeWallet(path("W.wlt"));
    const std::string before = bytesOnDisk(file("W.wlt"));
    {
        // This view is left without finish. Its commit reaches only the pending file beside the
        // wallet, and its destructor deletes that file, so the edit is lost and the wallet keeps
        // its bytes.
        RollbackCopyView copy(TandrelSyncContext::instance(), path("W.wlt").c_str());
        copy.setPassword(L"secret");
        copy.open(kOpenOrCreate);
        ASSERT_TRUE(copy.unlock(nullptr));
        copy.addCard(*plainCardRecord(77, L"Added", 1));
        // True means that the working copy was changed and committed; the wallet itself is still
        // untouched.
        EXPECT_TRUE(copy.close(true));
        EXPECT_EQ(bytesOnDisk(file("W.wlt")), before);
        EXPECT_TRUE(std::filesystem::exists(file("W.wlt.pending")));
    }
    EXPECT_EQ(bytesOnDisk(file("W.wlt")), before);
    EXPECT_FALSE(std::filesystem::exists(file("W.wlt.pending")));

    {
        // The same edit again, this time with finish, so that the rename is the only difference
        // between the two runs.
        RollbackCopyView copy(TandrelSyncContext::instance(), path("W.wlt").c_str());
        copy.setPassword(L"secret");
        copy.open(kOpenOrCreate);
        ASSERT_TRUE(copy.unlock(nullptr));
        copy.addCard(*plainCardRecord(77, L"Added", 1));
        EXPECT_TRUE(copy.close(true));
        copy.finish();
        // After finish the view names the wallet itself and no longer the pending copy.
        EXPECT_EQ(copy.getPath(), path("W.wlt"));
    }
    EXPECT_NE(bytesOnDisk(file("W.wlt")), before);
    EXPECT_FALSE(std::filesystem::exists(file("W.wlt.pending")));
}

TEST_F(WorkingCopies, ALocalCopyOpenedOnlyToReadChangesNothing)
{
    makeWallet(path("W.wlt"));
    const std::string before = bytesOnDisk(file("W.wlt"));
    {
        RollbackCopyView copy(TandrelSyncContext::instance(), path("W.wlt").c_str());
        // Opening as a source needs no working copy, so no pending file appears even while the
        // view is open.
        copy.open(kOpenSource);
        EXPECT_FALSE(std::filesystem::exists(file("W.wlt.pending")));
        copy.close(false);
    }
    EXPECT_EQ(bytesOnDisk(file("W.wlt")), before);

    {
        // With no wallet at the path, the new one is built only in the pending file. Leaving
        // without finish therefore leaves neither file behind.
        RollbackCopyView created(TandrelSyncContext::instance(), path("New.wlt").c_str());
        created.open(kOpenOrCreate);
        ASSERT_TRUE(created.unlock(nullptr));
        created.addCard(*plainCardRecord(1, L"Card", 1));
        created.close(true);
        EXPECT_FALSE(std::filesystem::exists(file("New.wlt")));
    }
    EXPECT_FALSE(std::filesystem::exists(file("New.wlt")));
    EXPECT_FALSE(std::filesystem::exists(file("New.wlt.pending")));
}

TEST_F(WorkingCopies, ARemoteCopyIsFetchedAndStoredOnlyWhenItMustBe)
{
    std::filesystem::create_directories(file("remote"));
    makeWallet(path("remote/R.wlt"));
    const std::string before = bytesOnDisk(file("remote/R.wlt"));
    {
        FolderCopyWalletView copy(wallets.file("remote"), L"R.wlt");
        EXPECT_TRUE(copy.exists());
        EXPECT_TRUE(copy.canCreate());
        // exists and canCreate have both been called by now, yet the preparation ran once: its
        // result is shared between them.
        EXPECT_EQ(copy.prepareCount, 1);
        copy.open(kOpenReadWrite);
        EXPECT_EQ(copy.fetchCount, 1);
        // The remote file was found, so the fetch is told that a missing file would be a failure.
        EXPECT_TRUE(copy.lastMustExist);
        const std::wstring working = copy.getPath();
        EXPECT_NE(working.find(L"/SLDATCopy"), std::wstring::npos);
        // Unchanged: nothing to store, and a second close says the same.
        EXPECT_FALSE(copy.close(true));
        EXPECT_FALSE(copy.close(true));
        copy.finish();
        EXPECT_EQ(copy.storeCount, 0);
        // Finish removes the working copy even when there was nothing to store. The view is still
        // alive here, so this is not the destructor's doing.
        EXPECT_FALSE(std::filesystem::exists(QString::fromStdWString(working).toStdString()));
    }
    EXPECT_EQ(bytesOnDisk(file("remote/R.wlt")), before);

    {
        FolderCopyWalletView copy(wallets.file("remote"), L"R.wlt");
        copy.setPassword(L"secret");
        copy.open(kOpenReadWrite);
        ASSERT_TRUE(copy.unlock(nullptr));
        copy.addCard(*plainCardRecord(77, L"Added", 1));
        EXPECT_TRUE(copy.close(true));
        // A later close, even one that does not commit, repeats the answer of the first. The
        // earlier commit is not forgotten, and finish still stores the copy.
        EXPECT_TRUE(copy.close(false));
        copy.finish();
        EXPECT_EQ(copy.storeCount, 1);
    }
    EXPECT_NE(bytesOnDisk(file("remote/R.wlt")), before);
    // Counted after both views are gone, to show that neither the unchanged run nor the stored one
    // leaves a working copy in the private folder.
    EXPECT_EQ(tempCopies("SLDATCopy"), 0u);
}

TEST_F(WorkingCopies, ARemoteThatDidNotExistIsStoredEvenUnchanged)
{
    std::filesystem::create_directories(file("remote"));
    FolderCopyWalletView copy(wallets.file("remote"), L"New.wlt");
    EXPECT_FALSE(copy.exists());
    copy.open(kOpenOrCreate);
    // The remote was not found, so the fetch may come back with nothing and the view starts a new
    // wallet.
    EXPECT_FALSE(copy.lastMustExist);
    // The answer changes as soon as the wallet is opened, although the remote folder receives it
    // only at finish.
    EXPECT_TRUE(copy.exists());
    copy.close(true);
    copy.finish();
    // No card was added, but the copy is stored all the same; otherwise the remote wallet would
    // never come into being.
    EXPECT_EQ(copy.storeCount, 1);
    EXPECT_TRUE(std::filesystem::exists(file("remote/New.wlt")));
}

TEST_F(WorkingCopies, AFailedCloseLeavesTheRemoteUnreplaced)
{
    std::filesystem::create_directories(file("remote"));
    makeWallet(path("remote/R.wlt"));
    const std::string before = bytesOnDisk(file("remote/R.wlt"));
    FolderCopyWalletView copy(wallets.file("remote"), L"R.wlt");
    copy.setPassword(L"secret");
    copy.open(kOpenReadWrite);
    ASSERT_TRUE(copy.unlock(nullptr));
    copy.addCard(*plainCardRecord(77, L"Added", 1));
    CategoryMap categories;
    copy.getCategories(categories);
    // The entry under key 0 gets a name but no id, which makes the commit inside close throw after
    // the card was added.
    categories[0].category.setName(L"No id");
    copy.setCategories(categories);
    EXPECT_THROW(copy.close(true), SyncException);
    // Finish is called even after the failed close, to show that it does not store a copy whose
    // commit did not complete.
    copy.finish();
    EXPECT_EQ(copy.storeCount, 0);
    EXPECT_EQ(bytesOnDisk(file("remote/R.wlt")), before);
}

TEST_F(WorkingCopies, AFolderWalletIsConvertedAtItsFirstTwoWayOpen)
{
    makeWallet(path("F.wlt"), 12);
    {
        FolderWalletView folder(path("F.wlt").c_str(), L"Folder");
        folder.setPassword(L"secret");
        // A source open reads the version 12 file as it is. The two-way open below converts it to
        // 13 although its close commits nothing, so the conversion belongs to the open.
        folder.open(kOpenSource);
        folder.close(false);
        EXPECT_EQ(versionOf(path("F.wlt")), 12u);
        folder.open(kOpenReadWrite);
        folder.close(false);
        EXPECT_EQ(versionOf(path("F.wlt")), 13u);
    }
    makeWallet(path("G.wlt"), 12);
    FolderWalletView destination(path("G.wlt").c_str(), L"Folder");
    destination.setPassword(L"secret");
    // A destination open is not two-way and leaves the file at version 12.
    destination.open(kOpenDestination);
    destination.close(false);
    EXPECT_EQ(versionOf(path("G.wlt")), 12u);
}

TEST_F(WorkingCopies, TheLastSyncCopyKeepsItsCommitCounts)
{
    {
        LastSyncView base(TandrelSyncContext::instance(), path("W.wlt.lastsync").c_str(), true);
        base.open(kOpenOrCreate);
        // Started at 1 so that the zeros checked below must have been written by getCommitCounts.
        uint32_t local = 1, remote = 1;
        base.getCommitCounts(local, remote);
        EXPECT_EQ(local, 0u);
        EXPECT_EQ(remote, 0u);
        base.setCommitCounts(5, 9);
        EXPECT_TRUE(base.close(true));
        base.finish();
    }
    // Each count takes four bytes, low byte first, with the local count before the remote one: 5
    // gives 5, 0, 0, 0 and 9 gives 9, 0, 0, 0.
    EXPECT_EQ(countsSectionOf(path("W.wlt.lastsync")), (std::vector<uint8_t>{5, 0, 0, 0, 9, 0, 0, 0}));

    // Taken between the two runs, so that the second can be shown to have made no commit at all.
    const uint32_t counter = commitCountOf(path("W.wlt.lastsync"));
    {
        LastSyncView base(TandrelSyncContext::instance(), path("W.wlt.lastsync").c_str(), true);
        base.open(kOpenOrCreate);
        uint32_t local = 0, remote = 0;
        base.getCommitCounts(local, remote);
        EXPECT_EQ(local, 5u);
        EXPECT_EQ(remote, 9u);
        // Setting the values that are already stored is no change: close returns false and the
        // file's own commit counter stays put.
        base.setCommitCounts(5, 9);
        EXPECT_FALSE(base.saveSyncState());
        EXPECT_FALSE(base.close(true));
        base.finish();
    }
    EXPECT_EQ(commitCountOf(path("W.wlt.lastsync")), counter);

    LastSyncView base(TandrelSyncContext::instance(), path("W.wlt.lastsync").c_str(), true);
    base.open(kOpenOrCreate);
    uint32_t local = 0, remote = 0;
    base.getCommitCounts(local, remote);
    // New counts can be read back at once, before any commit. Closing without one drops them, and
    // the view answers with the stored 5 and 9 again, even though it is closed.
    base.setCommitCounts(7, 8);
    base.getCommitCounts(local, remote);
    EXPECT_EQ(local, 7u);
    base.close(false);
    base.getCommitCounts(local, remote);
    EXPECT_EQ(local, 5u);
    EXPECT_EQ(remote, 9u);
}

// Which states of the wallet's other locations a base holds are kept after the digests, where an
// older version reads those; a section without them (an older version wrote it) carries none.
TEST_F(WorkingCopies, TheLastSyncCopyKeepsTheCarriedMarksOfItsCopyAfterTheDigests)
{
    // The marks all differ, so a value read from the wrong place in the section cannot pass for
    // the right one.
    const uint64_t copyMark = 0x1111, writer = 0x2222, localMark = 0x3333;
    CopyWrite write{.mark = copyMark, .writer = writer, .count = 1};
    write.carried = {0x4444, 0x5555};
    const CopyMarks copy = CopyMarks().after(write);
    const std::optional<StoredDigests> digests = StoredDigests::ofSides({{7, 0x11}}, {{7, 0x22}});
    ASSERT_TRUE(digests);
    {
        LastSyncView base(TandrelSyncContext::instance(), path("W.wlt.lastsync").c_str(), true);
        base.open(kOpenOrCreate);
        base.noteCopy(copy, true);
        base.noteLocal(CopyMarks().after(localMark));
        base.noteDigests(digests);
        base.setCommitCounts(5, 9);
        EXPECT_TRUE(base.close(true));
        base.finish();
    }
    EXPECT_EQ(LastSyncView::carriedIn(path("W.wlt.lastsync"), true).marks(), write.carried);

    DBWallet::Wallet wallet(0);
    bool created = false;
    ASSERT_EQ(wallet.openFile(path("W.wlt.lastsync").c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), 0u);
    // Larger than the section, so the parsers below are handed trailing bytes and must find the
    // end of their own part.
    std::vector<uint8_t> section(4096);
    ASSERT_EQ(wallet.readSettingsSection(section.data(), static_cast<uint32_t>(section.size())), 0u);
    const std::optional<DescentEvidence> evidence = DescentEvidence::fromBytes(
        section.data() + LastSyncView::kCountsSize, section.size() - LastSyncView::kCountsSize);
    ASSERT_TRUE(evidence);
    // The digests start right after the evidence. Its length is found by writing the parsed
    // evidence out again, which works because this gives as many bytes as were stored.
    const size_t digestsAt = LastSyncView::kCountsSize + evidence->toBytes().size();
    // The digests are stored together with the mark of the copy they describe, and that mark has
    // to be passed to read them.
    EXPECT_EQ(StoredDigests::fromBytes(section.data() + digestsAt, section.size() - digestsAt, copyMark), digests);

    // An older version's next write: evidence of another copy and its digests, the list left behind
    // where this version reads it, stored with the mark of the copy it was about.
    DescentEvidence older = *evidence;
    // Only the mark's value changes, not the length of the evidence, so the digests that follow
    // keep their offset.
    older.copyMark = 0x6666;
    std::vector<uint8_t> rewritten(section.begin(), section.begin() + LastSyncView::kCountsSize);
    for (const std::vector<uint8_t>& part : {older.toBytes(), digests->toBytes(older.copyMark)})
        rewritten.insert(rewritten.end(), part.begin(), part.end());
    // The new bytes must end exactly where the old carried list begins. Otherwise the list would
    // not be found at its usual place, and the last check would pass for the wrong reason.
    ASSERT_EQ(rewritten.size(), digestsAt + digests->toBytes(copyMark).size());
    ASSERT_EQ(wallet.beginTransaction(true), 0u);
    // The result of the write is passed on to endTransaction, so one check covers both the write
    // and the end of the transaction.
    ASSERT_EQ(wallet.endTransaction(wallet.writeSettingsSection(rewritten.data(), uint32_t(rewritten.size()))), 0u);
    wallet.close();
    EXPECT_EQ(LastSyncView::evidenceIn(path("W.wlt.lastsync"), true)->copyMark, older.copyMark);
    // The list left behind carries mark 0x1111 while the evidence now names 0x6666. It belongs to
    // another copy and is ignored.
    EXPECT_TRUE(LastSyncView::carriedIn(path("W.wlt.lastsync"), true).marks().empty());
}

// A section the version before wrote: its marks below the evidence's counts take one byte for how
// many there are ("KCH1"), so the digests and carried marks after them start earlier than this
// version's layout would put them. They are still read where they are.
TEST_F(WorkingCopies, TheDigestsAfterEvidenceOfTheEarlierLayoutAreRead)
{
    // The first mark is wider than 32 bits on purpose: 0x5500000011 loses its 0x55 when only the
    // low four bytes are kept.
    const uint64_t firstMark = 0x5500000011, copyMark = 0x1111, writer = 0x2222, localMark = 0x3333;
    CopyWrite write{.mark = copyMark, .writer = writer, .count = 2};
    write.carried = {0x4444, 0x5555};
    // One writer makes two writes: count 1 with the first mark, then count 2 with the copy's mark.
    // This leaves exactly one mark below the newest count.
    const CopyMarks copy = CopyMarks().after(CopyWrite{.mark = firstMark, .writer = writer, .count = 1}).after(write);
    const std::optional<StoredDigests> digests = StoredDigests::ofSides({{7, 0x11}}, {{7, 0x22}});
    ASSERT_TRUE(digests);
    {
        LastSyncView base(TandrelSyncContext::instance(), path("W.wlt.lastsync").c_str(), true);
        base.open(kOpenOrCreate);
        base.noteCopy(copy, true);
        base.noteLocal(CopyMarks().after(localMark));
        base.noteDigests(digests);
        base.setCommitCounts(5, 9);
        EXPECT_TRUE(base.close(true));
        base.finish();
    }
    const std::optional<DescentEvidence> evidence = LastSyncView::evidenceIn(path("W.wlt.lastsync"), true);
    ASSERT_TRUE(evidence);
    // Makes sure that this version's evidence names the first mark to begin with, so that the same
    // check after the rewrite means something.
    ASSERT_TRUE(evidence->copyCounts.lineNames(writer, 1, firstMark));
    std::vector<uint8_t> evidenceBytes = evidence->toBytes();
    // Cuts this version's lines off the end of the evidence, leaving the part before them to be
    // joined with lines in the earlier layout.
    evidenceBytes.resize(evidenceBytes.size() - evidence->copyCounts.lineBytes(copyMark).size());
    // Tag, the copy's newest mark, one writer: writer, count 2, one mark below (one byte), its low four bytes.
    const std::vector<uint8_t> oneByteLines{'K',  'C',  'H', '1', 0x11, 0x11, 0, 0, 0, 0, 0, 0, 1, 0,          //
                                            0x22, 0x22, 0,   0,   0,    0,    0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, //
                                            0x11, 0,    0,   0};
    // The section is rebuilt in its stored order: the counts 5 and 9, evidence, lines, digests,
    // carried marks. Digests and carried marks are both written with the copy's mark, without
    // which they would not be taken as belonging to it.
    std::vector<uint8_t> section{5, 0, 0, 0, 9, 0, 0, 0};
    for (const std::vector<uint8_t>& part : {evidenceBytes, oneByteLines, digests->toBytes(copyMark),
                                             CarriedMarks().joinedWith(write.carried, {}).toBytes(copyMark)})
        section.insert(section.end(), part.begin(), part.end());
    {
        // Closed before the readers below open the same file by its path.
        DBWallet::Wallet wallet(0);
        bool created = false;
        ASSERT_EQ(wallet.openFile(path("W.wlt.lastsync").c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), 0u);
        ASSERT_EQ(wallet.beginTransaction(true), 0u);
        ASSERT_EQ(wallet.endTransaction(wallet.writeSettingsSection(section.data(), uint32_t(section.size()))), 0u);
        wallet.close();
    }
    const std::optional<DescentEvidence> read = LastSyncView::evidenceIn(path("W.wlt.lastsync"), true);
    ASSERT_TRUE(read);
    // The full mark is still recognised although the section holds only its low four bytes.
    EXPECT_TRUE(read->copyCounts.lineNames(writer, 1, firstMark));
    EXPECT_EQ(LastSyncView::digestsIn(path("W.wlt.lastsync"), true), digests);
    EXPECT_EQ(LastSyncView::carriedIn(path("W.wlt.lastsync"), true).marks(), write.carried);
}

TEST_F(WorkingCopies, TheLastSyncCopyKeepsOnlyThePlainPartOfCards)
{
    LastSyncView base(TandrelSyncContext::instance(), path("W.wlt.lastsync").c_str(), true);
    base.open(kOpenOrCreate);
    base.addCard(*plainCardRecord(42, L"Visa", 3));
    BufferedCard card;
    // The card is read back before any close, so the protected part is already dropped when the
    // card is added.
    base.getCard(42, card);
    EXPECT_EQ(card.getCardId(), 42);
    EXPECT_EQ(card.getName(), L"Visa");
    EXPECT_EQ(card.getCategoryId(), 3);
    const uint16_t* words = card.GetRecord();
    const uint32_t length = card.GetLength();
    // Stops the test on a record that is too short; the length is unsigned, and subtracting 2 from
    // a smaller one would wrap round to a huge index.
    ASSERT_GE(length, 3u);
    EXPECT_EQ(words[length - 2], DDCardRec::DELIMITER);
    EXPECT_EQ(words[length - 1], 4);
    EXPECT_EQ(card.GetFieldPtr(DDCardRec::NOTES), nullptr);

    BufferedCard missing;
    // Looking up an absent card does not throw. The card passed in keeps id 0, and nothing is
    // buffered under 99.
    base.getCardIfPresent(99, missing);
    EXPECT_EQ(missing.getCardId(), 0);
    EXPECT_FALSE(base.hasBufferedCard(99));
    EXPECT_TRUE(base.close(true));
    base.finish();
}

TEST_F(WorkingCopies, AnOlderLastSyncCopyIsUpgradedWithItsCounts)
{
    {
        // The old file is written and let go before the view opens it. Its section holds only the
        // two counts, 3 and 4, low byte first.
        TestWallet old(path("W.lastsync"), 12, nullptr);
        const uint8_t counts[8] = {3, 0, 0, 0, 4, 0, 0, 0};
        ASSERT_EQ(old.change([&] { return old.wallet.writeSettingsSection(counts, 8); }), 0u);
    }
    RecordingLog log;
    LastSyncView base(TandrelSyncContext::instance(), path("W.lastsync").c_str(), true);
    base.setLog(&log);
    // Set before the open, because the open is what upgrades the file.
    base.setTargetVersion(13);
    base.open(kOpenOrCreate);
    EXPECT_EQ(base.getDatabaseVersion(), 13);
    uint32_t local = 0, remote = 0;
    base.getCommitCounts(local, remote);
    EXPECT_EQ(local, 3u);
    EXPECT_EQ(remote, 4u);
    // A successful upgrade is silent, unlike the fresh start in the next test.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(WorkingCopies, AVeryOldLastSyncCopyIsStartedAnew)
{
    // Version 6 is too old to be carried over, whereas version 12 above is upgraded with its
    // counts.
    walletfixture::WalletDescription old(6);
    old.categories = {{.name = u"Bank", .id = 1}};
    RecordingLog log;
    LastSyncView base(TandrelSyncContext::instance(), wallets.write("W.lastsync", old).c_str(), true);
    base.setLog(&log);
    base.setTargetVersion(13);
    base.open(kOpenOrCreate);
    EXPECT_EQ(base.getDatabaseVersion(), 13);
    const CardIndex index = base.cardIndex();
    EXPECT_TRUE(index.empty());
    // Starting anew does not throw: the open goes on with an empty base of version 13, and one
    // logged error tells that the old one was given up.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, kLogError);
}

// Its copy cannot be made beside it, let alone the file upgraded or deleted.
TEST_F(WorkingCopies, ALastSyncCopyInAFolderThatCannotBeWrittenStopsTheSync)
{
    // Written while the folder can still be changed; the next step takes the owner's write
    // permission away.
    const std::wstring lastSync = wallets.write("locked/W.lastsync", walletfixture::WalletDescription(6));
    std::filesystem::permissions(file("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Permission bits do not hold back a superuser, so the open runs as an ordinary user for whom
    // the folder really is closed to writing.
    asUnprivilegedUser(wallets.folder().path(), [&] {
        LastSyncView base(TandrelSyncContext::instance(), lastSync.c_str(), true);
        base.setTargetVersion(13);
        try {
            base.open(kOpenOrCreate);
            // Reached only when the open succeeds, which would otherwise let the test pass without
            // checking anything.
            ADD_FAILURE() << "no exception";
        } catch (const SyncException& exception) {
            EXPECT_TRUE(exception.isKey(IDS_SYNCEXCEPTION_CANTCOPYFILE));
        }
    });
    // Gives the permissions back so that the fixture can delete the folder and what is in it.
    std::filesystem::permissions(file("locked"), std::filesystem::perms::owner_all);
}
