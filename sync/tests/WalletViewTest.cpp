/*
 * Exercises what wallet views share: the card buffer between open and close, small interface
 * defaults, the backup made at open, and the private temp folder. Cards live in an in-memory view,
 * which the tests fill before open and inspect after close. The backup tests give that view the
 * path of a real file in a scratch folder, so opening it copies actual bytes while the cards stay
 * in memory. Their expected file names are exact because the fixture fixes both the sync clock and
 * the time zone.
 */
#include "SyncTestSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/testing/MemoryWalletView.h"
#include "sync/testing/RecordingLog.h"
#include "sync/views/WalletView.h"

#include <QString>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Sync;
using DBWallet::DDCardRec;
using synctesting::MemoryWalletView;
using synctesting::RecordingLog;

namespace {

// A failed CreateCard is reported by EXPECT, which does not stop the function, so callers can
// dereference the result without a null check.
std::unique_ptr<BufferedCard> makeCard(int64_t id, const wchar_t* name, int64_t category = 5)
{
    DDCardRec record;
    EXPECT_EQ(record.CreateCard(name, static_cast<uint64_t>(category), 1, static_cast<uint64_t>(id)), 0u);
    return std::make_unique<BufferedCard>(nullptr, record, nullptr, false);
}

// A folder that does not exist gives an empty list, so a test can show that nothing was backed up
// even if the folder was never made. Directory iteration has no defined order, so the names are
// sorted before callers compare whole lists or take the first and last.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CardBuffer, RemovingACardThatWasNeverBufferedOnlyDropsItsIndexEntry)
{
    MemoryWalletView side;
    side.putCard(*makeCard(1, L"One"));
    side.open(kOpenReadWrite);
    // Card 1 is in the store but was never loaded, so removal has no buffered copy to set aside.
    // That is why the restore below gives null and leaves the index without the card.
    side.removeCard(1);
    EXPECT_EQ(side.cardIndex().count(1), 0u);
    EXPECT_EQ(side.restoreCard(1), nullptr);
    EXPECT_EQ(side.cardIndex().count(1), 0u);
}

TEST(CardBuffer, TheFirstCopyTakenOutIsTheOneThatComesBack)
{
    MemoryWalletView side;
    side.putCard(*makeCard(1, L"Stored"));
    side.open(kOpenReadWrite);
    BufferedCard loaded;
    side.getCard(1, loaded);
    side.addCard(*makeCard(1, L"Edited"));
    side.removeCard(1);
    EXPECT_FALSE(side.hasBufferedCard(1));

    // Loaded again and removed again: the store keeps the edited copy.
    side.getCard(1, loaded);
    EXPECT_EQ(loaded.getName(), L"Stored");
    side.removeCard(1);

    // Forgets the earlier calls, so that the comparison below sees only what restoreCard itself
    // triggers.
    side.calls.clear();
    const std::unique_ptr<BufferedCard> restored = side.restoreCard(1);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getName(), L"Edited");
    // Through the kind's own addCard.
    EXPECT_EQ(side.calls, std::vector<std::string>{"addCard 1"});
    EXPECT_EQ(side.cardIndex().count(1), 1u);
    EXPECT_EQ(side.cardIndex().at(1).name, L"Edited");
    // A kept copy is handed back once; without another removal there is nothing more to restore.
    EXPECT_EQ(side.restoreCard(1), nullptr);
}

TEST(CardBuffer, CommitWritesChangedCardsAndDropsRemovedOnes)
{
    MemoryWalletView side;
    side.putCard(*makeCard(1, L"One"));
    side.putCard(*makeCard(2, L"Two"));
    side.open(kOpenReadWrite);
    BufferedCard card;
    side.getCard(1, card);
    // Loading a card is not a change: close returns false even when asked to commit, and no commit
    // is made.
    EXPECT_FALSE(side.close(true));
    EXPECT_EQ(side.commitCount, 0u);

    side.open(kOpenReadWrite);
    side.addCard(*makeCard(3, L"Three"));
    side.removeCard(2);
    EXPECT_TRUE(side.close(true));
    EXPECT_EQ(side.commitCount, 1u);
    EXPECT_NE(side.storedCard(3), nullptr);
    EXPECT_EQ(side.storedCard(2), nullptr);
    // The commit also empties the buffer, so a later open starts from the store.
    EXPECT_EQ(side.bufferedCount(), 0u);
}

TEST(WalletViewBase, DefaultsOfTheInterface)
{
    MemoryWalletView side(L"/some/folder/Home.wlt");
    // The name is the last path component without its extension, while the display name and the
    // location keep the whole path.
    EXPECT_EQ(side.getWalletName(), L"Home");
    EXPECT_EQ(side.getDisplayName(), L"/some/folder/Home.wlt");
    EXPECT_EQ(side.getLocationPath(), L"/some/folder/Home.wlt");
    EXPECT_TRUE(side.checkValuesAgree());
    EXPECT_FALSE(side.isOnMissingVolume());
    EXPECT_FALSE(side.saveSyncState());
    side.settings[82] = 0xFE;
    side.settings[83] = 0xFF;
    // The two bytes form a signed 16-bit number, low byte first: 0xFE and 0xFF give 0xFFFE, which
    // is -2.
    EXPECT_EQ(side.getEncryptionType(), -2);
    // A null password is turned into an empty string, so getPassword can still be read as a C
    // string.
    side.setPassword(nullptr);
    EXPECT_STREQ(side.getPassword(), L"");
    MemoryWalletView noDot(L"/f/name");
    EXPECT_EQ(noDot.getWalletName(), L"name");
}

class Backups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Backup names contain a time of day. With the zone pinned and reread by tzset, the fixed
        // clock gives 241212-134501 on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
        synctest::writeFile((scratch.path() / "Home.wlt").string(), "wallet bytes");
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }

    // One flag sets both options, so a remote view has both on and a local view has neither. The
    // log is a fixture member and therefore outlives the views made in a test body.
    std::unique_ptr<MemoryWalletView> side(bool remote)
    {
        auto view = std::make_unique<MemoryWalletView>(scratch.file("Home.wlt").c_str());
        view->setBackupOptions(remote, backupFolder().c_str(), remote, &log);
        return view;
    }
    std::wstring backupFolder() const { return scratch.file("backups"); }
    std::vector<std::string> backups() const { return namesIn(scratch.path() / "backups"); }

    ScratchFolder scratch;
    RecordingLog log;
    synctest::FixedSyncClock clock;
};

TEST_F(Backups, EachSideBacksUpInItsOwnModesOnce)
{
    struct Case {
        bool remote;
        uint32_t mode;
        bool backup;
    };
    for (const Case c : {Case{false, 0, true}, Case{false, 1, false}, Case{false, 2, true}, Case{false, 3, true},
                         Case{true, 0, false}, Case{true, 1, false}, Case{true, 2, true}, Case{true, 3, false}}) {
        // Emptying the folder makes the count belong to this case alone. It also restarts the
        // numbering, which is why the exact names below both begin with number 1.
        std::filesystem::remove_all(scratch.path() / "backups");
        auto view = side(c.remote);
        view->open(c.mode);
        // The second open of the same view must not add another backup.
        view->open(c.mode);
        EXPECT_EQ(backups().size(), c.backup ? 1u : 0u) << c.remote << " mode " << c.mode;
    }
    std::filesystem::remove_all(scratch.path() / "backups");
    side(true)->open(2);
    EXPECT_EQ(backups(), std::vector<std::string>{"n0000000001-241212-134501-Home.wlt.remote.backup"});
    std::filesystem::remove_all(scratch.path() / "backups");
    side(false)->open(0);
    EXPECT_EQ(backups(), std::vector<std::string>{"n0000000001-241212-134501-Home.wlt.backup"});
    EXPECT_EQ(synctest::readFile((scratch.path() / "backups" / backups()[0]).string()), "wallet bytes");
}

TEST_F(Backups, AnUnchangedWalletLosesItsBackupAtClose)
{
    synctest::setPreference("logSyncQaLog", true);
    SyncQaLog::instance().refresh();
    auto view = side(false);
    view->open(0);
    ASSERT_EQ(backups().size(), 1u);
    // Read before the close, because the message printed there must name a file that no longer
    // exists afterwards.
    const std::wstring backup = view->getBackupPath();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(view->close(true));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(backups().empty());
    EXPECT_NE(printed.find("Deleting backup " + QString::fromStdWString(backup).toStdString() +
                           " because the file was unchanged by sync."),
              std::string::npos);
    synctest::setPreference("logSyncQaLog", false);
    SyncQaLog::instance().refresh();

    // A changed wallet keeps it.
    auto changed = side(false);
    changed->open(0);
    changed->addCard(*makeCard(9, L"New"));
    EXPECT_TRUE(changed->close(true));
    EXPECT_EQ(backups().size(), 1u);
}

TEST_F(Backups, ManyBackupsInOneSecondAllStay)
{
    // Each view is a temporary that is destroyed without a close, so its backup stays. The time
    // stamp is the same for all 40, leaving the number to tell them apart; its zero padding makes
    // text order equal numeric order.
    for (int i = 0; i < 40; ++i)
        side(false)->open(0);
    const std::vector<std::string> names = backups();
    ASSERT_EQ(names.size(), 40u);
    EXPECT_EQ(names.front(), "n0000000001-241212-134501-Home.wlt.backup");
    EXPECT_EQ(names.back(), "n0000000040-241212-134501-Home.wlt.backup");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Backups, NumbersFollowTheFolderAndOverwriteNothing)
{
    std::filesystem::create_directories(scratch.path() / "backups");
    // Names of an older version, and a numbered one made with the clock an hour ahead.
    for (const char* name : {"241212-134501-000-Home.wlt.backup", "241212-134501-001-Home.wlt.backup",
                             "n0000000007-241212-144501-Home.wlt.backup"})
        synctest::writeFile((scratch.path() / "backups" / name).string(), "old");
    // The next number is one above the highest in the folder, 7 + 1 = 8, even though that file's
    // time stamp is later than the clock's. The two names without a number do not count towards
    // it.
    auto view = side(false);
    view->open(0);
    EXPECT_EQ(QString::fromStdWString(view->getBackupPath()).toStdString(),
              (scratch.path() / "backups" / "n0000000008-241212-134501-Home.wlt.backup").string());
    for (const std::string& name : backups())
        if (name != "n0000000008-241212-134501-Home.wlt.backup")
            EXPECT_EQ(synctest::readFile((scratch.path() / "backups" / name).string()), "old") << name;
    EXPECT_EQ(backups().size(), 4u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Backups, AFailedCopyIsLoggedAndTheOpenGoesOn)
{
    // The backup folder cannot be made: a file stands where its parent should be.
    synctest::writeFile((scratch.path() / "blocker").string(), "");
    auto view = std::make_unique<MemoryWalletView>(scratch.file("Home.wlt").c_str());
    view->setBackupOptions(false, scratch.file("blocker/backups").c_str(), false, &log);
    view->open(0);
    // A failed backup does not stop the open. The backup path stays empty, and one error naming
    // the wallet is logged.
    EXPECT_TRUE(view->opened);
    EXPECT_TRUE(view->getBackupPath().empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, kLogError);
    EXPECT_NE(log.lines[0].text.find(scratch.file("Home.wlt")), std::wstring::npos);
}

TEST_F(Backups, AMissingWalletOrNoFolderMeansNoBackup)
{
    auto missing = std::make_unique<MemoryWalletView>(scratch.file("Missing.wlt").c_str());
    missing->setBackupOptions(false, backupFolder().c_str(), false, &log);
    missing->open(0);
    auto noFolder = std::make_unique<MemoryWalletView>(scratch.file("Home.wlt").c_str());
    noFolder->setBackupOptions(false, L"", false, &log);
    noFolder->open(0);
    // Neither case is an error: with no source file or no folder set, the backup is skipped
    // silently.
    EXPECT_TRUE(backups().empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST(SyncTempFolder, IsPrivateAndRefusesAPlantedLink)
{
    ScratchFolder scratch;
    const char* saved = std::getenv("XDG_CACHE_HOME");
    // Copied at once, because the setenv below may invalidate the text that getenv points to.
    const std::string previous = saved ? saved : "";
    setenv("XDG_CACHE_HOME", scratch.path().c_str(), 1);

    const std::wstring folder = getSyncTempFolder();
    EXPECT_EQ(folder, scratch.file("Velmo Software/Kestrin/Sync"));
    const std::filesystem::path path = scratch.path() / "Velmo Software/Kestrin/Sync";
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A wider mode is narrowed.
    chmod(path.c_str(), 0755);
    getSyncTempFolder();
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A link planted in its place is refused.
    std::filesystem::remove_all(path);
    // The link's target is a real directory, so a check that follows links would accept it. The
    // refusal shows that the link itself is looked at.
    std::filesystem::create_directories(scratch.path() / "elsewhere");
    std::filesystem::create_directory_symlink(scratch.path() / "elsewhere", path);
    try {
        getSyncTempFolder();
        ADD_FAILURE() << "no exception";
    } catch (const SyncException& exception) {
        EXPECT_TRUE(exception.isKey(IDS_SYNCEXCEPTION_CANTCREATETEMPDIR));
    }

    // The pointer is used only to tell an unset variable from an empty one; the value put back is
    // the copy.
    if (saved)
        setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}
