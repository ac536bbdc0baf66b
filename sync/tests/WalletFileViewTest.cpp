/*
 * Tests WalletFileView against real wallet files: opening, unlocking, changing, committing and
 * upgrading them, and the errors for files that cannot be used. HomeWallet writes a small wallet
 * into the fixture's scratch folder, view() makes a view on it, and the test then opens it,
 * unlocks it where card contents matter, makes its changes and closes it. close(true) returns
 * whether something was written, and the commit count read back from the file confirms it.
 * Passwords and target versions are set before open, since opening and unlocking depend on them.
 * Smaller tests cover PasswordList, category comparison, version limits, display names and
 * removable volumes.
 */
#include "SyncTestSupport.h"

#include "base/testing/ScratchFolder.h"
#include "base/testing/UnprivilegedUser.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/contents/SettingsFields.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/passwords/PasswordList.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/views/WalletFileCommit.h"
#include "sync/views/WalletFileView.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/blockfile/DBAccess.h"

#include <QString>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

using synctesting::commitCountOf;
using synctesting::versionOf;

// The key an open throws, or null.
const wchar_t* keyOf(const std::function<void()>& call, std::wstring* message = nullptr)
{
    // Just SyncException is caught; another exception goes on to the test and fails it. A call
    // that throws nothing gives null, which EXPECT_STREQ tells apart from a key, so a missing
    // error fails as well.
    try {
        call();
    } catch (const SyncException& exception) {
        if (message)
            *message = exception.getMessage();
        // The caller reads this pointer after the exception is gone, so getKey has to point at
        // text that outlives the exception.
        return exception.getKey();
    }
    return nullptr;
}

std::string bytesOf(const std::filesystem::path& path) { return synctest::readFile(path.string()); }

// A wallet "Home.wlt" of the given version: categories Bank > Cards and Notes, three cards.
struct HomeWallet {
    // The TestWallet is a local of the constructor, so it is gone before the test opens a view on
    // the file; what stays are the ids. The shortcut counts as an entry of its own, which makes
    // four entries in a card index for three cards.
    HomeWallet(const std::wstring& path, uint32_t version = 13, const wchar_t* password = L"secret")
    {
        TestWallet wallet(path, version, password);
        bank = wallet.addCategory(L"Bank");
        cards = wallet.addCategory(L"Cards", bank);
        notes = wallet.addCategory(L"Notes");
        visa = wallet.addCard(L"Visa", cards, L"1234");
        amex = wallet.addCard(L"Amex", cards, L"5678");
        memo = wallet.addCard(L"Memo", notes, L"text");
        shortcut = wallet.addShortcut(L"Visa link", notes, visa);
    }
    uint64_t bank = 0, cards = 0, notes = 0, visa = 0, amex = 0, memo = 0, shortcut = 0;
};

class WalletFileAccess : public ::testing::Test {
protected:
    std::wstring path(const char* name) const { return scratch.file(name); }
    std::filesystem::path file(const char* name) const { return scratch.path() / name; }
    // A view holding the fixture's attached file manager, as a pair's merge hands it on.
    std::unique_ptr<WalletFileView> view(const std::wstring& path, const wchar_t* location = nullptr)
    {
        auto side = std::make_unique<WalletFileView>(TandrelSyncContext::instance(), path.c_str(), location);
        side->setAttachedFiles(&files);
        return side;
    }

    ScratchFolder scratch;
    // Views made by view() get a pointer to this. A test's local views are destroyed before the
    // fixture's members, so the manager outlives them.
    AttachedFileManager files;
};

} // namespace

TEST_F(WalletFileAccess, OpeningAnExistingWalletReadsItsCountCategoriesAndCards)
{
    const HomeWallet home(path("Home.wlt"));
    const uint32_t counter = commitCountOf(path("Home.wlt"));
    // No password is set and unlock is not called: the count, the categories and the index of
    // cards can be read from a wallet that is still locked.
    auto side = view(path("Home.wlt"));
    side->open(kOpenReadWrite);
    EXPECT_EQ(side->getCommitCount(), counter);
    EXPECT_GT(counter, 0u);
    CategoryMap categories;
    side->getCategories(categories);
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories.at(int64_t(home.cards)).parentId, int64_t(home.bank));
    EXPECT_EQ(categories.at(int64_t(home.cards)).category.getName(), L"Cards");
    EXPECT_EQ(categories.at(int64_t(home.notes)).parentId, 0);
    const CardIndex index = side->cardIndex();
    ASSERT_EQ(index.size(), 4u);
    // The middle number is the card a shortcut stands for, and 0 for an ordinary card: Visa has 0,
    // while its link in Notes has Visa's id.
    EXPECT_EQ(index.at(int64_t(home.visa)), (CardInfo{int64_t(home.cards), 0, L"Visa"}));
    EXPECT_EQ(index.at(int64_t(home.shortcut)), (CardInfo{int64_t(home.notes), int64_t(home.visa), L"Visa link"}));
    EXPECT_EQ(side->getDatabaseVersion(), 13);
    EXPECT_EQ(side->getKeyType(), 2u);
    // A commit was asked for, but nothing changed since the open, so nothing is written and the
    // answer is false.
    EXPECT_FALSE(side->close(true));
}

TEST_F(WalletFileAccess, MissingWalletsAndBadFilesAreNamedInTheirErrors)
{
    // Both modes have to tell a missing folder from a missing file in an existing folder, as the
    // two have separate keys.
    for (uint32_t mode : {0u, 1u}) {
        EXPECT_STREQ(keyOf([&] { view(path("nowhere/Home.wlt"))->open(mode); }), IDS_SYNCEXCEPTION_PATHNOTVALID);
        EXPECT_STREQ(keyOf([&] { view(path("Home.wlt"))->open(mode); }), IDS_SYNCEXCEPTION_WALLETNOEXIST);
    }
    synctest::writeFile(file("Garbage.wlt").string(), std::string(3000, 'g'));
    std::wstring message;
    EXPECT_STREQ(keyOf([&] { view(path("Garbage.wlt"), L"/loc")->open(0); }, &message),
                 IDS_SYNCEXCEPTION_INVALIDWALLETFILE);
    // With a location given, the message names the wallet by its display name, file name and
    // location, instead of the full path.
    EXPECT_NE(message.find(L"Garbage.wlt on /loc"), std::wstring::npos);
    EXPECT_EQ(bytesOf(file("Garbage.wlt")), std::string(3000, 'g'));
}

TEST_F(WalletFileAccess, AWalletHeldByAnotherProcessIsInUse)
{
    const HomeWallet home(path("Home.wlt"));
    // This descriptor is used to watch for the child's lock, so it is opened before the fork.
    const int fd = ::open(file("Home.wlt").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Another process's lock: flock locks of a forked child are its own.
    const pid_t child = fork();
    if (child == 0) {
        // The child opens the file anew because a flock lock belongs to the open file description.
        // The inherited fd shares the parent's description, so a lock taken through it would be
        // the parent's too and would keep nobody out here.
        const int own = ::open(file("Home.wlt").c_str(), O_RDWR);
        flock(own, LOCK_EX);
        pause();
        _exit(0);
    }
    // Wait until the child holds the lock.
    for (int i = 0; i < 500 && flock(fd, LOCK_EX | LOCK_NB) == 0; ++i) {
        // Getting the lock means the child does not have it yet, so it is given back at once and
        // tried again 2 ms later. After 500 tries, about one second of waiting, the loop gives up
        // and the check below fails.
        flock(fd, LOCK_UN);
        usleep(2000);
    }
    std::wstring message;
    EXPECT_STREQ(keyOf([&] { view(path("Home.wlt"))->open(0); }, &message), IDS_SYNCEXCEPTION_FILEINUSE);
    // The child sleeps in pause() with the lock held until now. Its death closes its descriptors
    // and so frees the lock; waitpid then clears away the finished process.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ::close(fd);
}

TEST_F(WalletFileAccess, AReadOnlyWalletIsNamedReadOnly)
{
    const HomeWallet home(path("Home.wlt"));
    // Mode bits do not hold back root, so the open below runs as an unprivileged user; otherwise
    // the test would fail wherever it is run as root.
    chmod(file("Home.wlt").c_str(), 0444);
    asUnprivilegedUser(scratch.path(), [&] {
        EXPECT_STREQ(keyOf([&] { view(path("Home.wlt"))->open(0); }), IDS_SYNCEXCEPTION_FILEISREADONLY);
    });
}

TEST_F(WalletFileAccess, TheLastSyncModeCreatesAndRefusesOtherVersions)
{
    const HomeWallet old(path("Old.wlt"), 12);
    const std::string before = bytesOf(file("Old.wlt"));
    auto side = view(path("Old.wlt"));
    // The file is version 12 and the run wants 13. This mode makes a wallet that is missing, but
    // refuses an existing one of another version and leaves its bytes alone.
    side->setTargetVersion(13);
    EXPECT_STREQ(keyOf([&] { side->open(kOpenOrCreate); }), IDS_SYNCEXCEPTION_OLD_WALLET);
    EXPECT_EQ(bytesOf(file("Old.wlt")), before);

    auto created = view(path("New.wlt"));
    created->open(kOpenOrCreate);
    EXPECT_TRUE(created->wasCreated());
    EXPECT_TRUE(created->hasEmptyPassword());
    EXPECT_TRUE(std::filesystem::exists(file("New.wlt")));
    // The new file is on disk as soon as it is opened. Closing without a commit takes it away
    // again, so a sync that was given up leaves no empty wallet behind.
    EXPECT_FALSE(created->close(false));
    EXPECT_FALSE(std::filesystem::exists(file("New.wlt")));
}

TEST_F(WalletFileAccess, AnOverwrittenDestinationIsRebuiltBesideTheOldFile)
{
    const HomeWallet old(path("Dest.wlt"), 12);
    const std::string before = bytesOf(file("Dest.wlt"));
    const uint32_t counter = commitCountOf(path("Dest.wlt"));
    auto side = view(path("Dest.wlt"));
    side->setTargetVersion(13);
    // Here the older version is not refused as with kOpenOrCreate: a version 13 wallet is built as
    // a separate file, and the old one keeps its bytes until the committing close.
    side->open(kOpenDestination);
    EXPECT_TRUE(side->wasRecreated());
    EXPECT_FALSE(side->wasCreated());
    EXPECT_EQ(bytesOf(file("Dest.wlt")), before);
    EXPECT_TRUE(side->close(true));
    EXPECT_EQ(versionOf(path("Dest.wlt")), 13u);
    // The rebuilt wallet goes on from the old file's count instead of starting anew, so the
    // replaced file still shows exactly one commit more than before.
    EXPECT_EQ(commitCountOf(path("Dest.wlt")), counter + 1) << counter;
    // Nothing but the wallet is left in the folder.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1u);

    // Without commit the old file stays and the rebuilt one goes.
    const HomeWallet again(path("Kept.wlt"), 12);
    // Kept as bytes, since the version alone would not show a partly changed file.
    const std::string kept = bytesOf(file("Kept.wlt"));
    auto dropped = view(path("Kept.wlt"));
    dropped->setTargetVersion(13);
    dropped->open(kOpenDestination);
    // The view is destroyed without a close, which has to act like a close without commit.
    dropped.reset();
    EXPECT_EQ(bytesOf(file("Kept.wlt")), kept);
    entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        entries += entry.is_regular_file();
    // The two files are Dest.wlt from the first half and Kept.wlt, so the dropped rebuild left
    // none of its own.
    EXPECT_EQ(entries, 2u);
}

TEST_F(WalletFileAccess, AKilledSyncLeavesTheOldDestinationWhole)
{
    const HomeWallet old(path("Dest.wlt"), 12);
    const std::string before = bytesOf(file("Dest.wlt"));
    const pid_t child = fork();
    // The child gets as far as adding a card to the rebuilt destination but not to close. Its
    // failed expectations would not reach the parent, which sees just how the process ended and
    // what is on disk.
    if (child == 0) {
        auto side = view(path("Dest.wlt"));
        side->setTargetVersion(13);
        side->open(kOpenDestination);
        side->unlock(nullptr);
        DDCardRec record;
        EXPECT_EQ(record.CreateCard(L"New", 1, 0, ~uint64_t(0)), 0u);
        side->addCard(BufferedCard(nullptr, record, nullptr, false));
        // SIGKILL runs no destructor or exit handler, so no tidying up can help: the old file has
        // to be whole because it was not touched before the commit.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Had the child got past raise, it would have exited with 1 and this would fail, so the checks
    // below do run on the state a kill leaves.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(bytesOf(file("Dest.wlt")), before);
    auto next = view(path("Dest.wlt"));
    // Whatever the killed process left beside the wallet must not stop the next open, which still
    // finds the four entries.
    next->open(kOpenSource);
    const CardIndex index = next->cardIndex();
    EXPECT_EQ(index.size(), 4u);
}

namespace {

// Builds a card under a given id without going through a wallet, so a test can add it and later
// look it up by that id.
std::unique_ptr<BufferedCard> plainCard(int64_t id, const wchar_t* name, int64_t category, const wchar_t* notes)
{
    DDCardRec record;
    EXPECT_EQ(record.CreateCard(name, static_cast<uint64_t>(category), 0, static_cast<uint64_t>(id)), 0u);
    record.setReadable(true);
    EXPECT_EQ(record.SetCharField(DDCardRec::NOTES, notes), 0u);
    // Done after the last field is set, because a view finds changes in the protected part through
    // this hash; an older hash would not cover the notes.
    EXPECT_EQ(record.UpdateProtectedHash(), 0u);
    return std::make_unique<BufferedCard>(nullptr, record, nullptr, false);
}

// The view must be unlocked, as the notes are a protected field. The buffer takes 64 characters
// with the ending zero, enough for the short texts used here.
std::wstring notesOf(WalletFileView& side, int64_t id)
{
    BufferedCard card;
    side.getCard(id, card);
    wchar_t text[64] = {};
    card.GetCharField(DDCardRec::NOTES, text, 64);
    return text;
}

} // namespace

TEST_F(WalletFileAccess, ACommittingCloseWritesWhatChangedAndNothingElse)
{
    const HomeWallet home(path("Home.wlt"));
    const uint32_t counter = commitCountOf(path("Home.wlt"));
    {
        auto side = view(path("Home.wlt"));
        side->setPassword(L"secret");
        side->open(kOpenReadWrite);
        ASSERT_TRUE(side->unlock(nullptr));
        // One buffer is used for two reads: getCard fills it again, and neither read may mark a
        // card as changed.
        BufferedCard card;
        side->getCard(int64_t(home.visa), card);
        side->getCard(int64_t(home.amex), card);
        // Loaded but unchanged: nothing to write, no commit.
        EXPECT_FALSE(side->close(true));
    }
    EXPECT_EQ(commitCountOf(path("Home.wlt")), counter);

    {
        auto side = view(path("Home.wlt"));
        side->setPassword(L"secret");
        side->open(kOpenReadWrite);
        ASSERT_TRUE(side->unlock(nullptr));
        BufferedCard visa;
        side->getCard(int64_t(home.visa), visa);
        ASSERT_EQ(visa.SetCharField(DDCardRec::NOTES, L"changed"), 0u);
        // The protected part is compared through its hash.
        visa.updateProtectedHash();
        // The id is already in the wallet, so this replaces the card; the next line uses a new id
        // and adds one.
        side->addCard(visa);
        side->addCard(*plainCard(42, L"Added", int64_t(home.notes), L"new"));
        side->removeCard(int64_t(home.memo));
        CategoryMap categories;
        side->getCategories(categories);
        // Moves Cards from below Bank to the top level, since a parent of 0 means none. The map is
        // read, changed and handed back whole, so categories left out of it would not be in the
        // new set.
        categories.at(int64_t(home.cards)).parentId = 0;
        side->setCategories(categories);
        EXPECT_TRUE(side->close(true));
    }
    // The exact number is left open; what matters is that a close that wrote raised the count,
    // while the earlier one without changes did not.
    EXPECT_GT(commitCountOf(path("Home.wlt")), counter);

    auto reopened = view(path("Home.wlt"));
    reopened->setPassword(L"secret");
    reopened->open(kOpenReadWrite);
    ASSERT_TRUE(reopened->unlock(nullptr));
    const CardIndex index = reopened->cardIndex();
    // Four entries before, less Memo, plus the added card: four again, which is why the two ids
    // are checked one by one.
    EXPECT_EQ(index.size(), 4u);
    EXPECT_FALSE(index.count(int64_t(home.memo)));
    EXPECT_EQ(index.at(42).name, L"Added");
    EXPECT_EQ(notesOf(*reopened, int64_t(home.visa)), L"changed");
    EXPECT_EQ(notesOf(*reopened, 42), L"new");
    // Amex was not touched in the second use, so it has to come through the commit with its old
    // notes.
    EXPECT_EQ(notesOf(*reopened, int64_t(home.amex)), L"5678");
    CategoryMap categories;
    reopened->getCategories(categories);
    EXPECT_EQ(categories.at(int64_t(home.cards)).parentId, 0);
    EXPECT_EQ(categories.size(), 3u);
}

// The merge compares cards by their stored words only while the view still holds what it read.
TEST_F(WalletFileAccess, TheStoredRecordAnswersOnlyForACardHeldAsRead)
{
    const HomeWallet home(path("Home.wlt"));
    auto side = view(path("Home.wlt"));
    side->setPassword(L"secret");
    side->open(kOpenReadWrite);
    ASSERT_TRUE(side->unlock(nullptr));
    const int64_t visa = int64_t(home.visa), amex = int64_t(home.amex), memo = int64_t(home.memo);
    const DDCardRec* stored = side->unchangedStoredRecord(visa);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->LongLongFieldValue(DDCardRec::CARD_ID), home.visa);
    // An id the wallet does not have gives null, the same answer as for a changed card; the caller
    // then has no stored words to compare.
    EXPECT_EQ(side->unchangedStoredRecord(12345), nullptr);

    BufferedCard card;
    side->getCard(visa, card);
    EXPECT_NE(side->unchangedStoredRecord(visa), nullptr) << "a card read is still as stored";
    ASSERT_EQ(card.SetCharField(DDCardRec::NOTES, L"changed"), 0u);
    side->addCard(card);
    EXPECT_EQ(side->unchangedStoredRecord(visa), nullptr) << "a card changed here";
    side->getCard(amex, card);
    // The contents are the same as read, but putting a card back is enough to lose the stored
    // record: the view goes by the call and does not compare.
    side->addCard(card);
    EXPECT_EQ(side->unchangedStoredRecord(amex), nullptr) << "a card put back, even unchanged";
    side->removeCard(memo);
    EXPECT_EQ(side->unchangedStoredRecord(memo), nullptr) << "a card removed";

    SettingsRecord settings{};
    side->getSettings(settings);
    // The shortcut was neither read nor changed so far, so the null for it below can come just
    // from the password change, which makes the records read at open stale as a whole.
    side->changePassword(L"other", settings);
    EXPECT_EQ(side->unchangedStoredRecord(int64_t(home.shortcut)), nullptr) << "records made stale";
    side->close(false);
    EXPECT_EQ(side->unchangedStoredRecord(int64_t(home.shortcut)), nullptr) << "a closed view";
}

// Deletions are found from the cards read at open, and by listing the file again once what was
// read is stale.
TEST_F(WalletFileAccess, RemovedCardsAreDeletedWhetherOrNotTheRecordsReadAreCurrent)
{
    for (const bool passwordChanged : {false, true}) {
        SCOPED_TRACE(passwordChanged ? "after a password change" : "records current");
        // The wallet is written anew in each pass and removed at its end, so the second pass
        // starts from the same four entries.
        const HomeWallet home(path("Home.wlt"));
        {
            auto side = view(path("Home.wlt"));
            side->setPassword(L"secret");
            side->open(kOpenReadWrite);
            ASSERT_TRUE(side->unlock(nullptr));
            side->removeCard(int64_t(home.memo));
            side->removeCard(int64_t(home.amex));
            if (passwordChanged) {
                SettingsRecord settings{};
                side->getSettings(settings);
                // The new password has the same text as the old one, so the reopening below works
                // alike in both passes, while the records read at open still become stale.
                side->changePassword(L"secret", settings);
            }
            EXPECT_TRUE(side->close(true));
        }
        auto reopened = view(path("Home.wlt"));
        reopened->setPassword(L"secret");
        reopened->open(kOpenReadWrite);
        const CardIndex index = reopened->cardIndex();
        // Of the four entries Visa and its shortcut are left. A deletion missed on either way
        // would show as three or four.
        EXPECT_EQ(index.size(), 2u);
        EXPECT_FALSE(index.count(int64_t(home.memo)));
        EXPECT_FALSE(index.count(int64_t(home.amex)));
        reopened->close(false);
        std::filesystem::remove(file("Home.wlt"));
    }
}

TEST_F(WalletFileAccess, ACategoryWithoutIdIsRefused)
{
    const HomeWallet home(path("Home.wlt"));
    auto side = view(path("Home.wlt"));
    side->open(kOpenReadWrite);
    CategoryMap categories;
    side->getCategories(categories);
    // No category has the key 0, so the brackets make a new entry under it. Setting the categories
    // accepts it; the refusal comes at the committing close, with the category's name in the
    // message.
    categories[0].category.setName(L"Nameless");
    side->setCategories(categories);
    std::wstring message;
    EXPECT_STREQ(keyOf([&] { side->close(true); }, &message), IDS_SYNCEXCEPTION_CATEGORYHASZEROID);
    EXPECT_NE(message.find(L"Nameless"), std::wstring::npos);
}

TEST(WriteCategoryOrder, CategoriesEqualTreatsNullAndEmptyAlike)
{
    CategoryEntry a, b;
    a.category.setName(L"X");
    b.category.setName(L"X");
    b.category.setCustomIconName(L"");
    // The icon name was not set in a and was set to an empty text in b. If the two counted as
    // different, a category that merely passed through a record could look changed and cause a
    // commit.
    EXPECT_TRUE(WalletFileCommit::categoriesEqual(a, b));
    b.category.setIconNumber(7);
    EXPECT_FALSE(WalletFileCommit::categoriesEqual(a, b));
    // The icon numbers are made equal again, so that the parent is the one difference left for the
    // next check.
    b.category.setIconNumber(a.category.getIconNumber());
    b.parentId = 3;
    EXPECT_FALSE(WalletFileCommit::categoriesEqual(a, b));
    // The entry is the same on both sides and only the ids differ, so the maps must be compared by
    // their keys as well.
    CategoryMap left{{1, a}}, right{{2, a}};
    EXPECT_FALSE(WalletFileCommit::categoryMapsEqual(left, right));
}

TEST(PasswordList, HoldsEachTextOnceNewestFirst)
{
    PasswordList list;
    list.addUniquePassword(L"one");
    list.addUniquePassword(L"two");
    // A repeat does not move the text forward: the list is two, one before and after this call.
    // The next text differs in case, counts as new and goes to the front, which gives ONE, two,
    // one.
    list.addUniquePassword(L"one");
    list.addUniquePassword(L"ONE");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list.at(0), L"ONE");
    EXPECT_STREQ(list.at(1), L"two");
    EXPECT_STREQ(list.at(2), L"one");
    // An empty std::wstring adds nothing. The two calls with a wide literal after it add one entry
    // between them, so the size goes from 3 to 4.
    list.addUniquePassword(std::wstring());
    EXPECT_EQ(list.size(), 3u);
    list.addUniquePassword(L"");
    list.addUniquePassword(L"");
    EXPECT_EQ(list.size(), 4u);
    EXPECT_STREQ(list.at(0), L"");
}

namespace {

// A prompter with scripted answers that records each question's forceAsk.
class ScriptedPrompter : public WalletPasswordPrompter {
public:
    // Hands out the answers from the front. When none are left it returns a password that was not
    // assigned, which unlock takes as the user giving up.
    DBWallet::KeptPassword prompt(const wchar_t*, bool lastPasswordWrong) override
    {
        asked.push_back(lastPasswordWrong);
        DBWallet::KeptPassword answer;
        if (!answers.empty()) {
            answer.assign(answers.front().c_str());
            answers.erase(answers.begin());
        }
        return answer;
    }
    std::vector<std::wstring> answers;
    std::vector<bool> asked;
};

} // namespace

TEST_F(WalletFileAccess, UnlockingTriesKnownPasswordsBeforeTheUser)
{
    const HomeWallet home(path("Home.wlt"), 13, L"secret");
    {
        // A held password is tried first and goes into the list.
        auto side = view(path("Home.wlt"));
        // unlock gets a list that is still empty, so its one entry afterwards has to be the held
        // password that opened the wallet.
        side->setPassword(L"secret");
        side->open(0);
        PasswordList list;
        EXPECT_TRUE(side->unlock(&list));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_STREQ(list.at(0), L"secret");
    }
    {
        // The list is walked newest first; its password becomes the held one.
        auto side = view(path("Home.wlt"));
        side->open(0);
        PasswordList list;
        list.addUniquePassword(L"secret");
        // Added last and so tried first: the walk has to go on past a password that fails and
        // reach "secret", without asking the user.
        list.addUniquePassword(L"wrong");
        ScriptedPrompter prompter;
        side->setPrompter(&prompter);
        EXPECT_TRUE(side->unlock(&list));
        EXPECT_STREQ(side->getPassword(), L"secret");
        EXPECT_TRUE(prompter.asked.empty());
    }
    {
        // The user is asked, first without forcing, again after a wrong answer.
        auto side = view(path("Home.wlt"));
        side->open(0);
        ScriptedPrompter prompter;
        prompter.answers = {L"wrong", L"secret"};
        side->setPrompter(&prompter);
        PasswordList list;
        EXPECT_TRUE(side->unlock(&list));
        // The flag tells the prompter whether the last password was wrong: false for the first
        // question, true after the answer "wrong".
        EXPECT_EQ(prompter.asked, (std::vector<bool>{false, true}));
        EXPECT_STREQ(list.at(0), L"secret");
        EXPECT_FALSE(side->hasEmptyPassword());
    }
    {
        // A password given before the run opens it without a question and goes into the list;
        // a wrong one is asked about again, forced.
        for (const wchar_t* given : {L"secret", L"wrong"}) {
            auto side = view(path("Home.wlt"));
            side->open(0);
            ScriptedPrompter prompter;
            // The password is given under the wallet's name without its extension. The scripted
            // answer below is needed just in the pass where the given one is wrong.
            prompter.preload(L"Home", given);
            prompter.answers = {L"secret"};
            side->setPrompter(&prompter);
            PasswordList list;
            EXPECT_TRUE(side->unlock(&list)) << given;
            EXPECT_STREQ(side->getPassword(), L"secret");
            // A wrong given password counts as a try, so the first real question already carries
            // true. The list then holds the one that worked and not the wrong one.
            EXPECT_EQ(prompter.asked, std::wstring(given) == L"secret" ? std::vector<bool>{} : std::vector<bool>{true});
            ASSERT_EQ(list.size(), 1u);
            EXPECT_STREQ(list.at(0), L"secret");
        }
    }
    {
        // A user who gives up, or no one to ask: locked.
        auto side = view(path("Home.wlt"));
        side->open(0);
        ScriptedPrompter prompter;
        side->setPrompter(&prompter);
        EXPECT_FALSE(side->unlock(nullptr));
        auto alone = view(path("Home.wlt"));
        // The first view goes before the second opens, so the two do not hold the same file open
        // together.
        side.reset();
        alone->open(0);
        EXPECT_FALSE(alone->unlock(nullptr));
    }
}

TEST_F(WalletFileAccess, WalletsWithoutAPasswordOpenWithTheBuiltInOne)
{
    {
        TestWallet wallet(path("Free.wlt"), 13, nullptr);
        // The wallet is marked as having no password. It then opens with the built-in one, and the
        // view does not call that an empty password.
        ASSERT_EQ(wallet.change([&] { return wallet.wallet.setNoPassword(); }), 0u);
    }
    auto side = view(path("Free.wlt"));
    side->open(0);
    EXPECT_TRUE(side->unlock(nullptr));
    EXPECT_STREQ(side->getPassword(), DBWallet::defaultWalletPassword());
    EXPECT_FALSE(side->hasEmptyPassword());
}

TEST_F(WalletFileAccess, TheRemoteIsTriedWithTheLocalPasswordBeforeTheUserIsAsked)
{
    const HomeWallet local(path("Local.wlt"), 13, L"shared");
    const HomeWallet remote(path("Remote.wlt"), 13, L"shared");
    TestSyncDelegate delegate;
    delegate.passwordAnswers = {std::wstring(L"shared")};
    PasswordPrompter prompter(&delegate);
    auto localSide = view(path("Local.wlt"));
    auto remoteSide = view(path("Remote.wlt"));
    localSide->setPrompter(&prompter);
    remoteSide->setPrompter(&prompter);
    // The held password is wrong for the remote, so its unlock must go on to the list. The local
    // unlock asks once and puts "shared" there, and the remote finds it without a second question.
    remoteSide->setPassword(L"stale");
    localSide->open(0);
    remoteSide->open(0);
    PasswordList list;
    // The list starts with the stale password as well, so the local side has a wrong entry to get
    // past before it asks.
    list.addUniquePassword(std::wstring(remoteSide->getPassword()));
    ASSERT_TRUE(localSide->unlock(&list));
    ASSERT_TRUE(remoteSide->unlock(&list));
    EXPECT_EQ(delegate.passwordQuestions.size(), 1u);
    EXPECT_STREQ(remoteSide->getPassword(), L"shared");
}

TEST_F(WalletFileAccess, SettingsTakeExactlyTheSharedFields)
{
    using namespace SettingsFields;
    const HomeWallet home(path("Home.wlt"));
    auto side = view(path("Home.wlt"));
    side->open(0);
    SettingsRecord own;
    side->getSettings(own);

    // A run of bytes in the settings record, and whether setSettings takes it from the other
    // record or leaves this wallet's own.
    struct Case {
        size_t offset, length;
        bool taken;
    };
    const Case cases[] = {
        {kWord4, 2, true},
        {kFlags + 2, 6, true},
        {kWord76, 4, true},
        {kEncryptionType, 2, true},
        {kPasswordTime, 4, true},
        {kPasswordData, 64, true},
        {kWord164, 2, true},
        {kKeyData, 40, false},
        {6, 6, false},
        {20, 16, false},
        {80, 2, false},
        {84, 12, false},
        {166, 6, false},
    };
    SettingsRecord other = own;
    // Turning over all bits makes each byte differ from its own counterpart, so no run of the
    // table can match the wrong record by chance.
    for (uint8_t& byte : other)
        byte = static_cast<uint8_t>(~byte);
    // Must come after the loop, which turned over these words too. The version is put back, since
    // the key data is treated differently for version 12, and of the flags just the two bits under
    // test stay turned over.
    set16(other, kVersion, get16(own, kVersion));
    set16(other, kFlags, static_cast<uint16_t>(get16(own, kFlags) ^ (kFlagKeptPerWallet | kFlagNoPassword)));
    side->setSettings(other);
    SettingsRecord result;
    side->getSettings(result);
    for (const Case& c : cases) {
        const SettingsRecord& expected = c.taken ? other : own;
        EXPECT_TRUE(
            std::equal(result.begin() + c.offset, result.begin() + c.offset + c.length, expected.begin() + c.offset))
            << "offset " << c.offset;
    }
    // Of the flag word only 0x80 stays this wallet's.
    EXPECT_EQ(get16(result, kFlags) & kFlagKeptPerWallet, get16(own, kFlags) & kFlagKeptPerWallet);
    EXPECT_EQ(get16(result, kFlags) & kFlagNoPassword, get16(other, kFlags) & kFlagNoPassword);
}

TEST_F(WalletFileAccess, OldWalletsAlsoTakeTheKeyData)
{
    using namespace SettingsFields;
    const HomeWallet home(path("Home.wlt"), 12);
    auto side = view(path("Home.wlt"));
    side->open(0);
    SettingsRecord own;
    side->getSettings(own);
    ASSERT_EQ(get16(own, kVersion), 12);
    SettingsRecord other = own;
    // Distinct values from 1 upwards, so bytes copied to a shifted place would show. At version 13
    // the key data stays the wallet's own, as the test above has it.
    for (size_t i = 0; i < kKeyDataSize; ++i)
        other[kKeyData + i] = static_cast<uint8_t>(i + 1);
    side->setSettings(other);
    SettingsRecord result;
    side->getSettings(result);
    EXPECT_TRUE(
        std::equal(result.begin() + kKeyData, result.begin() + kKeyData + kKeyDataSize, other.begin() + kKeyData));
}

TEST_F(WalletFileAccess, AnEqualKeyRingChangesNothing)
{
    const HomeWallet home(path("Home.wlt"));
    const uint32_t counter = commitCountOf(path("Home.wlt"));
    auto side = view(path("Home.wlt"));
    side->open(0);
    ASSERT_TRUE(side->usesKeyRing());
    const KeyRing ring = side->getKeyRing();
    EXPECT_FALSE(ring.empty());
    // Handing back the ring just read must not count as a change, or a sync that has nothing to do
    // would still raise the commit count.
    side->replaceKeyRing(ring);
    EXPECT_FALSE(side->close(true));
    EXPECT_EQ(commitCountOf(path("Home.wlt")), counter);
}

// A run syncs the local wallet with each of its locations through one view: what one use changed
// and wrote is not a change of the next use.
TEST_F(WalletFileAccess, AChangeWrittenByOneUseIsNoChangeOfTheNext)
{
    using namespace SettingsFields;
    struct Case {
        const char* name;
        std::function<void(WalletFileView&, SettingsRecord&)> change;
    };
    const Case cases[] = {
        {"key ring merged",
         [](WalletFileView& side, SettingsRecord& settings) {
             // The ring is the view's own, so the change comes from the password time alone. The
             // XOR with 0xFF alters the byte whatever it was.
             settings[kPasswordTime] ^= 0xFF;
             side.mergeKeyRing(side.getKeyRing(), settings);
         }},
        {"creation stamp taken",
         [](WalletFileView& side, SettingsRecord& settings) {
             settings[kCreationStamp] ^= 0xFF;
             side.takeCreationStamp(settings);
         }},
        {"password changed",
         [](WalletFileView& side, SettingsRecord& settings) {
             // The wallet is unlocked before its password is changed; the other two changes work
             // on a locked one.
             ASSERT_TRUE(side.unlock(nullptr));
             side.changePassword(L"other", settings);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HomeWallet home(path("Home.wlt"));
        auto side = view(path("Home.wlt"));
        side->setPassword(L"secret");
        side->open(kOpenReadWrite);
        SettingsRecord settings{};
        side->getSettings(settings);
        c.change(*side, settings);
        EXPECT_TRUE(side->close(true));
        const uint32_t counter = commitCountOf(path("Home.wlt"));
        // The same view is opened again, without setting it up anew. Anything still marked as
        // changed from the first use would now be written again and raise the count just read.
        side->open(kOpenReadWrite);
        EXPECT_FALSE(side->close(true));
        EXPECT_EQ(commitCountOf(path("Home.wlt")), counter);
        side.reset();
        std::filesystem::remove(file("Home.wlt"));
    }
}

TEST(WalletViewVersions, AllowedAndTargetVersions)
{
    WalletFileView side(TandrelSyncContext::instance(), L"/x/W.wlt", nullptr);
    // The maximum lies below the minimum and is raised to it, so the range becomes 13 to 13.
    side.setAllowedVersions(13, 12);
    EXPECT_EQ(side.minimumVersion(), 13);
    EXPECT_EQ(side.maximumVersion(), 13);
    WalletFileView other(TandrelSyncContext::instance(), L"/x/W.wlt", nullptr);
    // Both limits are brought into the range of known versions: the minimum 11 becomes 12, and the
    // maximum 0 becomes 13.
    other.setAllowedVersions(11, 0);
    EXPECT_EQ(other.minimumVersion(), 12);
    EXPECT_EQ(other.maximumVersion(), 13);
    // The target is held within the allowed range, so 11 becomes 12 and 14 becomes 13. The return
    // value does not tell the new target: the first call returns 13 while the target is 12.
    EXPECT_EQ(other.setTargetVersion(11), 13);
    EXPECT_EQ(other.targetVersion(), 12);
    EXPECT_EQ(other.setTargetVersion(14), 13);
    EXPECT_EQ(other.targetVersion(), 13);
    // Narrowing the range pulls a target set earlier along: it was 13 and is now 12.
    other.setAllowedVersions(12, 12);
    EXPECT_EQ(other.targetVersion(), 12);
}

TEST(WalletViewNames, DisplayNamesCutExtensionsAfterTheWalletSegment)
{
    WalletFileView located(TandrelSyncContext::instance(), L"/f/Home.wlt.bak", L"My folder");
    // What follows the wallet ending is cut, so a backup is shown under the wallet's name. The
    // ending is found in any case and kept as written, and a name without one stays whole.
    EXPECT_EQ(located.getDisplayName(), L"Home.wlt on My folder");
    EXPECT_EQ(located.formatDisplayName(L"Home.lastsync"), L"Home.lastsync on My folder");
    EXPECT_EQ(located.formatDisplayName(L"Home.WLT.remote.backup"), L"Home.WLT on My folder");
    EXPECT_EQ(located.formatDisplayName(L"Plain.txt"), L"Plain.txt on My folder");
    EXPECT_EQ(located.formatDisplayName(L".wlt"), L".wlt on My folder");
    EXPECT_EQ(located.getLocationPath(), L"My folder");
    EXPECT_EQ(located.getWalletName(), L"Home.wlt");
    WalletFileView local(TandrelSyncContext::instance(), L"/f/Home.wlt.bak", nullptr);
    // Without a location the display name is the path as given, with nothing cut off, and the same
    // path serves as the location.
    EXPECT_EQ(local.getDisplayName(), L"/f/Home.wlt.bak");
    EXPECT_EQ(local.getLocationPath(), L"/f/Home.wlt.bak");
}

TEST(WalletViewVolumes, AWalletOnAMissingRemovableVolume)
{
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "media" / "Present");
    const std::wstring root = scratch.file("media") + L"/";
    // Set through the class and not through one view, so it holds for views made later too. The
    // test therefore sets other roots again before it ends.
    WalletFileView::setRemovableMediaRoots({root});
    struct Case {
        std::wstring path;
        bool missing;
    };
    // Present exists as a folder but is no mount point, so its volume counts as missing just like
    // Gone, which is not there at all. Paths outside the roots are not judged as volumes. The
    // wallets themselves need not exist.
    for (const Case& c : {Case{root + L"Gone/W.wlt", true}, Case{root + L"Present/W.wlt", true},
                          Case{scratch.file("elsewhere/W.wlt"), false}, Case{L"/volumes/Gone/W.wlt", false}}) {
        WalletFileView side(TandrelSyncContext::instance(), c.path.c_str(), nullptr);
        EXPECT_EQ(side.isOnMissingVolume(), c.missing) << QString::fromStdWString(c.path).toStdString();
    }
    // A volume that is a mount point is there: the root file system's /proc stands in for one.
    WalletFileView::setRemovableMediaRoots({L"/"});
    WalletFileView mounted(TandrelSyncContext::instance(), L"/proc/W.wlt", nullptr);
    EXPECT_FALSE(mounted.isOnMissingVolume());
    WalletFileView::setRemovableMediaRoots({L"/media/nobody/", L"/mnt/"});
}

TEST_F(WalletFileAccess, AnOldFolderWalletIsUpgradedInPlace)
{
    const HomeWallet old(path("Old.wlt"), 12, L"secret");
    RecordingLog log;
    auto side = view(path("Old.wlt"), L"Folder");
    side->setBackupOptions(true, L"", true, &log);
    side->setPassword(L"secret");
    // The upgrade runs on a view that is not open and uses the password set before. The open below
    // then reads the upgraded file through the same view.
    side->convertToCurrentVersion(path("Old.wlt"));
    EXPECT_EQ(versionOf(path("Old.wlt")), 13u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find(L"Old.wlt on Folder"), std::wstring::npos);
    side->open(0);
    const CardIndex index = side->cardIndex();
    EXPECT_EQ(index.size(), 4u);
    side->close(false);

    const HomeWallet locked(path("Locked.wlt"), 12, L"secret");
    // This view has no password and nobody to ask, so the old wallet cannot be unlocked. The
    // upgrade is refused with its own key, and the file stays at version 12.
    auto stranger = view(path("Locked.wlt"));
    EXPECT_STREQ(keyOf([&] { stranger->convertToCurrentVersion(path("Locked.wlt")); }),
                 IDS_SYNCEXCEPTION_CANTCONVERTREMOTEWALLET);
    EXPECT_EQ(versionOf(path("Locked.wlt")), 12u);
}

TEST_F(WalletFileAccess, MergingAKeyRingTakesThePasswordFieldsOfTheOtherSettings)
{
    using namespace SettingsFields;
    const HomeWallet home(path("Home.wlt"));
    auto side = view(path("Home.wlt"));
    side->open(0);
    SettingsRecord own;
    side->getSettings(own);
    SettingsRecord other = own;
    // Fills the run from the password time to the end of the password data with the low byte of
    // each offset, so the comparison below would show a shifted or shortened copy.
    for (size_t i = kPasswordTime; i < kPasswordData + kPasswordDataSize; ++i)
        other[i] = static_cast<uint8_t>(i);
    other[kWord76] ^= 0xFF;
    // Two flags are turned over, but the merge may take over just the one for no password. The
    // changed kWord76 has to be left out too, although setSettings does take that field.
    set16(other, kFlags, static_cast<uint16_t>(get16(own, kFlags) ^ (kFlagNoPassword | 0x0001)));
    side->mergeKeyRing(side->getKeyRing(), other);
    SettingsRecord result;
    side->getSettings(result);
    EXPECT_TRUE(std::equal(result.begin() + kPasswordTime, result.begin() + kPasswordData + kPasswordDataSize,
                           other.begin() + kPasswordTime));
    EXPECT_EQ(result[kWord76], own[kWord76]);
    EXPECT_EQ(get16(result, kFlags), get16(own, kFlags) ^ kFlagNoPassword);
    EXPECT_FALSE(side->hasEmptyPassword());
}

TEST_F(WalletFileAccess, AWalletWithoutAnyPasswordOpensWithTheEmptyOne)
{
    {
        TestWallet wallet(path("Open.wlt"), 13, nullptr);
    }
    // Unlike the wallet marked with setNoPassword, this one was written with a null password and
    // nothing more. Either form of having no password will do here.
    auto side = view(path("Open.wlt"));
    side->open(0);
    // A password given for it before the run changes nothing.
    ScriptedPrompter prompter;
    prompter.preload(L"Open", L"given");
    side->setPrompter(&prompter);
    // The given password would count as wrong if it were tried first and lead to a forced
    // question; the empty record of questions shows that the wallet opened without one.
    EXPECT_TRUE(side->unlock(nullptr));
    EXPECT_TRUE(side->hasEmptyPassword() || std::wstring(side->getPassword()) == DBWallet::defaultWalletPassword());
    EXPECT_TRUE(prompter.asked.empty());
}
