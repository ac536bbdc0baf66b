/*
 * Runs SLDATDBWallet against real wallet files in a scratch folder: opening in its different
 * modes, reading, the error for each kind of failure, and replacing a destination. HomeWallet
 * writes a wallet with known contents, view() makes the object under test, and keyOf() turns a
 * thrown SyncException into a key to compare. bytesOf, versionOf and commitCountOf look at the
 * file without that object, so they can confirm what it did on disk. Forked children stand for
 * another process that holds a lock or dies in the middle of a sync. The rule behind the
 * destination tests is that the old file keeps its bytes until close(true).
 */
#include "SyncTestSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/AttachedFileManager.h"
#include "sync/PasswordList.h"
#include "sync/PasswordPrompter.h"
#include "sync/SLDATDBWallet.h"
#include "sync/SettingsFields.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"
#include "sync/TandrelSyncContext.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/blockfile/DBAccess.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace Sync;
using DBWallet::DDCardRec;
using synctesting::RecordingLog;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

// Only constructs the object; the tests choose the mode in open(). The location is optional and
// appears in error messages, as in "Garbage.wlt on /loc".
std::unique_ptr<SLDATDBWallet> view(const std::wstring& path, const wchar_t* location = nullptr)
{
    return std::make_unique<SLDATDBWallet>(TandrelSyncContext::instance(), path.c_str(), location);
}

// The key an open throws, or null.
const wchar_t* keyOf(const std::function<void()>& call, std::wstring* message = nullptr)
{
    // Only SyncException becomes a result. Other exceptions pass through to the test framework and
    // fail the test.
    try {
        call();
    } catch (const SyncException& exception) {
        if (message)
            *message = exception.getMessage();
        // Returned as a bare pointer after the exception is gone, so this works only for keys
        // whose storage outlives it.
        return exception.getKey();
    }
    return nullptr;
}

std::string bytesOf(const std::filesystem::path& path) { return synctest::readFile(path.string()); }

// Returns 0 when the file can't be opened, which no test expects as a version.
uint32_t versionOf(const std::wstring& path)
{
    DBWallet::Wallet wallet(0);
    wallet.setMinimumVersion(1);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0))
        return 0;
    const uint32_t version = wallet.getDatabaseVersion();
    wallet.close();
    return version;
}

// Reads the count through DBAccess, below the wallet layer and without a password, as a reference
// for what the view reports. Returns 0 when the file can't be opened.
uint32_t commitCountOf(const std::wstring& path)
{
    DBWallet::DBAccess raw(nullptr, 2);
    bool created = false;
    if (raw.open(path.c_str(), created, 4, 0))
        return 0;
    const uint32_t count = raw.getCommitCount();
    raw.close();
    return count;
}

// A wallet "Home.wlt" of the given version: categories Bank > Cards and Notes, three cards.
struct HomeWallet {
    HomeWallet(const std::wstring& path, uint32_t version = 13, const wchar_t* password = L"secret")
    {
        // Local to the constructor, so the writer is gone before a test opens the file. Only the
        // ids stay, for comparing with what is read back.
        TestWallet wallet(path, version, password);
        bank = wallet.addCategory(L"Bank");
        cards = wallet.addCategory(L"Cards", bank);
        notes = wallet.addCategory(L"Notes");
        visa = wallet.addCard(L"Visa", cards, L"1234");
        amex = wallet.addCard(L"Amex", cards, L"5678");
        memo = wallet.addCard(L"Memo", notes, L"text");
    }
    uint64_t bank = 0, cards = 0, notes = 0, visa = 0, amex = 0, memo = 0;
};

class WalletView : public ::testing::Test {
protected:
    std::wstring path(const char* name) const { return scratch.file(name); }
    std::filesystem::path file(const char* name) const { return scratch.path() / name; }

    ScratchFolder scratch;
    // Declared after scratch, so it is destroyed before the folder object is.
    AttachedFileManager::Scope files;
};

} // namespace

TEST_F(WalletView, OpeningAnExistingWalletReadsItsCountCategoriesAndCards)
{
    const HomeWallet home(path("Home.wlt"));
    const uint32_t counter = commitCountOf(path("Home.wlt"));
    auto side = view(path("Home.wlt"));
    side->open(kOpenReadWrite);
    EXPECT_EQ(side->getCommitCount(), counter);
    EXPECT_GT(counter, 0u);
    CategoryMap categories;
    side->getCategories(categories);
    ASSERT_EQ(categories.size(), 3u);
    // Parents are given by id: Cards lies under Bank, while 0 for Notes means the top level.
    EXPECT_EQ(categories.at(int64_t(home.cards)).parentId, int64_t(home.bank));
    EXPECT_EQ(categories.at(int64_t(home.cards)).category.getName(), L"Cards");
    EXPECT_EQ(categories.at(int64_t(home.notes)).parentId, 0);
    CardIndex index;
    side->getCardIndex(index);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index.at(int64_t(home.visa)), (CardInfo{int64_t(home.cards), 0, L"Visa"}));
    EXPECT_EQ(side->getDatabaseVersion(), 13);
    EXPECT_EQ(side->getKeyType(), 2u);
    // Returns false even when asked to commit, since this test has only read from the wallet.
    EXPECT_FALSE(side->close(true));
}

TEST_F(WalletView, MissingWalletsAndBadFilesAreNamedInTheirErrors)
{
    for (uint32_t mode : {0u, 1u}) {
        // A missing folder and a missing file in an existing folder have different keys, and both
        // modes must tell them apart.
        EXPECT_STREQ(keyOf([&] { view(path("nowhere/Home.wlt"))->open(mode); }), IDS_SYNCEXCEPTION_PATHNOTVALID);
        EXPECT_STREQ(keyOf([&] { view(path("Home.wlt"))->open(mode); }), IDS_SYNCEXCEPTION_WALLETNOEXIST);
    }
    synctest::writeFile(file("Garbage.wlt").string(), std::string(3000, 'g'));
    std::wstring message;
    EXPECT_STREQ(keyOf([&] { view(path("Garbage.wlt"), L"/loc")->open(0); }, &message),
                 IDS_SYNCEXCEPTION_INVALIDWALLETFILE);
    EXPECT_NE(message.find(L"Garbage.wlt on /loc"), std::wstring::npos);
    // A file that is refused as no wallet must not be changed by the attempt.
    EXPECT_EQ(bytesOf(file("Garbage.wlt")), std::string(3000, 'g'));
}

TEST_F(WalletView, AWalletHeldByAnotherProcessIsInUse)
{
    const HomeWallet home(path("Home.wlt"));
    const int fd = ::open(file("Home.wlt").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Another process's lock: flock locks of a forked child are its own.
    const pid_t child = fork();
    if (child == 0) {
        // flock locks belong to the open file, not to the process. With the inherited descriptor
        // the child would share its lock with the parent, and the parent's probe below would go on
        // succeeding.
        const int own = ::open(file("Home.wlt").c_str(), O_RDWR);
        flock(own, LOCK_EX);
        // Keeps the descriptor open, and the lock with it, until the parent kills the child.
        pause();
        _exit(0);
    }
    // Wait until the child holds the lock.
    for (int i = 0; i < 500 && flock(fd, LOCK_EX | LOCK_NB) == 0; ++i) {
        // The probe got the lock, so the child does not hold it yet: release it and try again. 500
        // rounds of 2 ms make this wait about a second at most.
        flock(fd, LOCK_UN);
        usleep(2000);
    }
    std::wstring message;
    EXPECT_STREQ(keyOf([&] { view(path("Home.wlt"))->open(0); }, &message), IDS_SYNCEXCEPTION_FILEINUSE);
    // The child's lock ends with the process; waitpid then collects it so that no zombie is left.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ::close(fd);
}

TEST_F(WalletView, AReadOnlyWalletIsNamedReadOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only files";
    const HomeWallet home(path("Home.wlt"));
    chmod(file("Home.wlt").c_str(), 0444);
    EXPECT_STREQ(keyOf([&] { view(path("Home.wlt"))->open(0); }), IDS_SYNCEXCEPTION_FILEISREADONLY);
}

TEST_F(WalletView, TheLastSyncModeCreatesAndRefusesOtherVersions)
{
    const HomeWallet old(path("Old.wlt"), 12);
    const std::string before = bytesOf(file("Old.wlt"));
    auto side = view(path("Old.wlt"));
    side->setTargetVersion(13);
    // The file has version 12 and the target is 13. This mode refuses the difference instead of
    // converting, and the bytes must stay the same.
    EXPECT_STREQ(keyOf([&] { side->open(kOpenOrCreate); }), IDS_SYNCEXCEPTION_OLD_WALLET);
    EXPECT_EQ(bytesOf(file("Old.wlt")), before);

    auto created = view(path("New.wlt"));
    created->open(kOpenOrCreate);
    EXPECT_TRUE(created->wasCreated());
    EXPECT_TRUE(created->hasEmptyPassword());
    // The file is on disk as soon as open() returns, so close(false) has to remove it again.
    EXPECT_TRUE(std::filesystem::exists(file("New.wlt")));
    EXPECT_FALSE(created->close(false));
    EXPECT_FALSE(std::filesystem::exists(file("New.wlt")));
}

TEST_F(WalletView, AnOverwrittenDestinationIsRebuiltBesideTheOldFile)
{
    const HomeWallet old(path("Dest.wlt"), 12);
    const std::string before = bytesOf(file("Dest.wlt"));
    const uint32_t counter = commitCountOf(path("Dest.wlt"));
    auto side = view(path("Dest.wlt"));
    side->setTargetVersion(13);
    side->open(kOpenDestination);
    EXPECT_TRUE(side->wasRecreated());
    EXPECT_FALSE(side->wasCreated());
    // The view is open on the rebuilt wallet, yet the file at the path still has its old bytes.
    // Only close(true) puts the new one in place, and its true result reports that.
    EXPECT_EQ(bytesOf(file("Dest.wlt")), before);
    EXPECT_TRUE(side->close(true));
    EXPECT_EQ(versionOf(path("Dest.wlt")), 13u);
    // The rebuilt file carries on the old count instead of starting afresh: a destination at 5
    // ends at 6.
    EXPECT_EQ(commitCountOf(path("Dest.wlt")), counter + 1) << counter;
    // Nothing but the wallet is left in the folder.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1u);

    // Without commit the old file stays and the rebuilt one goes.
    const HomeWallet again(path("Kept.wlt"), 12);
    const std::string kept = bytesOf(file("Kept.wlt"));
    auto dropped = view(path("Kept.wlt"));
    dropped->setTargetVersion(13);
    dropped->open(kOpenDestination);
    // Destroyed without close(), which must discard the rebuilt file just as giving up does.
    dropped.reset();
    EXPECT_EQ(bytesOf(file("Kept.wlt")), kept);
    entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) entries += entry.is_regular_file();
    // Dest.wlt from the first half and Kept.wlt; a third file would be a leftover of the rebuild.
    EXPECT_EQ(entries, 2u);
}

TEST_F(WalletView, AKilledSyncLeavesTheOldDestinationWhole)
{
    const HomeWallet old(path("Dest.wlt"), 12);
    const std::string before = bytesOf(file("Dest.wlt"));
    const pid_t child = fork();
    if (child == 0) {
        auto side = view(path("Dest.wlt"));
        side->setTargetVersion(13);
        side->open(kOpenDestination);
        side->unlock(nullptr);
        DDCardRec record;
        record.CreateCard(L"New", 1, 0, ~uint64_t(0));
        side->addCard(BufferedCard(nullptr, record, false, false));
        // SIGKILL can't be caught, so neither close() nor a destructor runs, and the folder stays
        // as a sudden end leaves it.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Makes sure the child really died by a signal; after a normal exit the checks below would
    // prove nothing about a killed sync.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(bytesOf(file("Dest.wlt")), before);
    auto next = view(path("Dest.wlt"));
    next->open(kOpenSource);
    CardIndex index;
    next->getCardIndex(index);
    // The three old cards without "New": the added card never reached the old file, and what the
    // killed child left does not hinder the next open.
    EXPECT_EQ(index.size(), 3u);
}
