#include "SyncTestSupport.h"

#include "base/testing/FileModesEnforced.h"
#include "base/testing/ImmutableFile.h"
#include "base/testing/ScratchFolder.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/delegate/StepCounter.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/driver/SyncDriver.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncMessages.h"
#include "sync/pair/SyncWallets.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/testing/MemoryWalletView.h"
#include "sync/testing/PlainRun.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/RecordingSyncLocation.h"
#include "sync/testing/TestWallet.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

using namespace Sync;
using synctest::contentOf;
using synctesting::MemoryWalletView;
using synctesting::RecordingLog;
using synctesting::RecordingSyncLocation;
using synctesting::TestWallet;

namespace {

using Journal = std::shared_ptr<std::vector<std::string>>;

// Yes/no answers in order, then no; records the questions.
class ScriptedMessageBoxes : public MessageBoxes {
public:
    int walletDoesntExistShouldWeCreateIt(const wchar_t* walletName, const wchar_t* locationName) override
    {
        questions.push_back(std::wstring(walletName) + L" @ " + locationName);
        if (answers.empty())
            return kAnswerNo;
        const bool yes = answers.front();
        answers.pop_front();
        return yes ? kAnswerYes : kAnswerNo;
    }
    const wchar_t* iPhoneNotReady(const wchar_t*, unsigned) override { return L""; }

    std::deque<bool> answers;
    std::vector<std::wstring> questions;
};

// A view whose answers the decision reads are set by the test, and whose finish is journaled.
class ScriptedView : public MemoryWalletView {
public:
    explicit ScriptedView(const wchar_t* path, Journal journal = nullptr) : MemoryWalletView(path), journal(journal) {}
    bool isOnMissingVolume() override { return missingVolume; }
    bool isDropbox() override { return dropbox; }
    bool isCloudDrive() override { return cloudDrive; }
    std::wstring getLocationDetail() override { return detail; }
    std::wstring getLocationPath() override { return locationPath.empty() ? getPath() : locationPath; }
    void finish() override
    {
        if (journal)
            journal->push_back("finish " + QString::fromStdWString(getPath()).toStdString());
        if (finishThrows)
            throw SyncExceptionEx(113, getPath().c_str());
    }

    bool missingVolume = false;
    bool dropbox = false;
    bool cloudDrive = false;
    bool finishThrows = false;
    std::wstring detail;
    std::wstring locationPath;
    Journal journal;
};

size_t countOf(const std::vector<std::string>& journal, const std::string& entry)
{
    return static_cast<size_t>(std::count(journal.begin(), journal.end(), entry));
}

// The journal's entries that end with the hook, in order, as the location names.
std::vector<std::string> namesAt(const std::vector<std::string>& journal, const std::string& hook)
{
    std::vector<std::string> names;
    for (const std::string& entry : journal)
        if (entry.size() > hook.size() && entry.compare(entry.size() - hook.size(), hook.size(), hook) == 0)
            names.push_back(entry.substr(0, entry.size() - hook.size() - 1));
    return names;
}

class SyncDriverTest : public ::testing::Test {
protected:
    RecordingSyncLocation& addLink(const wchar_t* name, uint32_t direction, const std::wstring& walletPath,
                                   const std::wstring& folder = {})
    {
        locations.push_back(std::make_unique<RecordingSyncLocation>(
            name, (folder.empty() ? scratch.file(name) : folder).c_str(), journal));
        SyncLinkInfo record;
        record.walletPath = walletPath;
        record.direction = direction;
        record.location = locations.back()->getLocation();
        record.kind = kLocationFolder;
        record.syncLocation = locations.back().get();
        record.name = name;
        record.syncDataFolderName = std::wstring(L"Folder-") + name;
        links.push_back(record);
        return *locations.back();
    }

    void run(MessageBoxes* messageBoxes = nullptr)
    {
        steps.total = 1;
        runSyncDriver(links, synctesting::plainRun(), cancelled, log, messageBoxes, steps, &prompter);
    }

    const SyncLinkInfo& link(size_t index) { return *std::next(links.begin(), static_cast<long>(index)); }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const auto& line : log.lines)
                std::printf("log %d: %s\n", line.kind, QString::fromStdWString(line.text).toStdString().c_str());
            for (const auto& entry : *journal)
                std::printf("journal: %s\n", entry.c_str());
        }
    }

    ScratchFolder scratch;
    RecordingLog log;
    Journal journal = std::make_shared<std::vector<std::string>>();
    std::vector<std::unique_ptr<RecordingSyncLocation>> locations;
    SyncLinkList links;
    std::atomic<bool> cancelled{false};
    StepCounter steps;
    PasswordPrompter prompter{nullptr};
};

} // namespace

TEST_F(SyncDriverTest, LinksRunByPassAndEveryLocationIsPreparedFirst)
{
    const std::wstring w = scratch.file("W.wlt");
    addLink(L"A", kSyncLocalOverwritesRemote, scratch.file("A.wlt"));
    addLink(L"B", kSyncTwoWay, w);
    addLink(L"C", kSyncRemoteOverwritesLocal, scratch.file("C.wlt"));
    addLink(L"D", kSyncTwoWay, w);
    addLink(L"E", kSyncNothing, scratch.file("E.wlt"));
    steps.total = 4;
    runSyncDriver(links, synctesting::plainRun(), cancelled, log, nullptr, steps, &prompter);

    EXPECT_EQ(namesAt(*journal, "isAvailable"), (std::vector<std::string>{"C", "B", "D", "A", "E"}));
    const std::vector<std::string> prepared = namesAt(*journal, "prepareForSync 0");
    EXPECT_EQ(journal->at(0), "A prepareForSync 1");
    EXPECT_EQ(journal->at(4), "E prepareForSync 3");
    EXPECT_EQ(prepared, (std::vector<std::string>{"B", "D"}));
    // Four steps of passes (C, W, A, E) capped at the total, and the commit pass's own.
    EXPECT_EQ(steps.done, 5);
    EXPECT_EQ(log.count(L"SYNC RESULT"), 1u);
}

TEST_F(SyncDriverTest, AWalletIsSweptAgainWhileASweepChangedIt)
{
    const std::wstring home = scratch.file("Home.wlt");
    std::filesystem::create_directories(scratch.path() / "B");
    std::filesystem::create_directories(scratch.path() / "D");
    {
        TestWallet wallet(home);
        wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
    }
    std::filesystem::copy_file(scratch.path() / "Home.wlt", scratch.path() / "B" / "Home.wlt");
    std::filesystem::copy_file(scratch.path() / "Home.wlt", scratch.path() / "D" / "Home.wlt");
    {
        TestWallet wallet(scratch.file("D/Home.wlt"));
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Amex", wallet.addCategory(L"Cards"), L"2222");
    }
    prompter.preload(L"Home", L"secret");
    addLink(L"B", kSyncTwoWay, home);
    addLink(L"D", kSyncTwoWay, home);
    run();

    // B changes nothing, D brings Amex in: a second sweep runs B and D again, and B now changes.
    EXPECT_EQ(namesAt(*journal, "isAvailable"), (std::vector<std::string>{"B", "D", "B", "D"}));
    EXPECT_EQ(link(0).state, kLinkHealthy);
    EXPECT_EQ(link(1).state, kLinkHealthy);
    EXPECT_EQ(locations[0]->localViews.size(), 2u);
    EXPECT_EQ(locations[0]->localViews[0], locations[1]->localViews[0]);
    EXPECT_EQ(contentOf(home, L"secret").size(), 2u);
    EXPECT_EQ(contentOf(scratch.file("B/Home.wlt"), L"secret"), contentOf(home, L"secret"));
    EXPECT_EQ(contentOf(scratch.file("D/Home.wlt"), L"secret"), contentOf(home, L"secret"));
}

TEST_F(SyncDriverTest, TheCommitPassFinishesEachLinksViewsAndGoesOnAfterAFailure)
{
    // Local wallets that exist, remotes whose answers the test sets.
    for (const char* name : {"One.wlt", "Two.wlt"}) {
        TestWallet wallet(scratch.file(name));
    }
    std::vector<ScriptedView*> remotes;
    auto& one = addLink(L"One", kSyncNothing, scratch.file("One.wlt"));
    auto& two = addLink(L"Two", kSyncNothing, scratch.file("Two.wlt"));
    for (RecordingSyncLocation* location : {&one, &two})
        location->makeView = [this, &remotes](const std::wstring& walletPath) -> std::unique_ptr<WalletView> {
            auto view = std::make_unique<ScriptedView>((walletPath + L".remote").c_str(), journal);
            remotes.push_back(view.get());
            return view;
        };
    one.onAfterSync = [&] { remotes.at(0)->finishThrows = true; };
    run();

    EXPECT_EQ(link(0).state, kLinkFailed);
    EXPECT_EQ(link(1).state, kLinkHealthy);
    EXPECT_EQ(countOf(*journal, "finish " + scratch.path().string() + "/Two.wlt.remote"), 1u);
    EXPECT_EQ(log.count(L"Unable to save the wallet back to"), 1u);
    EXPECT_EQ(log.count(L"SYNC RESULT: INCOMPLETE"), 1u);
}

TEST_F(SyncDriverTest, CancellingInTheFirstPassSkipsTheOthersButCommits)
{
    TestWallet(scratch.file("C.wlt"));
    addLink(L"A", kSyncLocalOverwritesRemote, scratch.file("A.wlt"));
    auto& c = addLink(L"C", kSyncRemoteOverwritesLocal, scratch.file("C.wlt"));
    addLink(L"C2", kSyncRemoteOverwritesLocal, scratch.file("C.wlt"));
    addLink(L"B", kSyncTwoWay, scratch.file("B.wlt"));
    // The user cancels while C's views are made.
    c.makeView = [this](const std::wstring& walletPath) -> std::unique_ptr<WalletView> {
        cancelled = true;
        return std::make_unique<ScriptedView>((walletPath + L".remote").c_str(), journal);
    };
    c.refuse = {"checkBeforeSync"};
    run();

    EXPECT_EQ(namesAt(*journal, "isAvailable"), (std::vector<std::string>{"C"}));
    EXPECT_EQ(countOf(*journal, "finish " + scratch.path().string() + "/C.wlt.remote"), 1u);
    EXPECT_EQ(log.count(L"SYNC RESULT: CANCELLED"), 1u);
    EXPECT_EQ(log.count(L"SYNC RESULT"), 1u);
}

TEST_F(SyncDriverTest, NothingToSyncIsAnError)
{
    run();
    ASSERT_EQ(log.count(L"Nothing to sync."), 1u);
    const auto line = std::find_if(log.lines.begin(), log.lines.end(), [](const auto& l) {
        return l.text.find(L"Nothing to sync.") != std::wstring::npos;
    });
    EXPECT_EQ(line->kind, kLogError);
    EXPECT_TRUE(log.hasErrors());
    EXPECT_EQ(steps.done, 1);
}

TEST_F(SyncDriverTest, ALocationHookThatThrowsEndsTheRunWithTheResultLinesWrittenOnce)
{
    TestWallet(scratch.file("A.wlt"));
    auto& a = addLink(L"A", kSyncLocalOverwritesRemote, scratch.file("A.wlt"));
    a.throwIn = "checkBeforeSync";
    EXPECT_THROW(run(), SyncException);
    EXPECT_EQ(log.count(L"SYNC RESULT"), 1u);
    EXPECT_EQ(countOf(*journal, "A afterSync ok"), 0u);
}

TEST_F(SyncDriverTest, TheSecondViewOfAPlaceGetsNoMessageBoxesAndSectionsFollowBothSides)
{
    for (const char* name : {"One.wlt", "Two.wlt"}) {
        TestWallet wallet(scratch.file(name));
    }
    std::filesystem::create_directories(scratch.path() / "Place");
    auto& one = addLink(L"One", kSyncTwoWay, scratch.file("One.wlt"), scratch.file("Place"));
    auto& two = addLink(L"Two", kSyncTwoWay, scratch.file("Two.wlt"), scratch.file("Place"));
    // Both links share one place: the second location knows the first's views as its own.
    two.makeView = one.makeView = [](const std::wstring& walletPath) -> std::unique_ptr<WalletView> {
        auto view = std::make_unique<ScriptedView>((walletPath + L".remote").c_str());
        view->keepsFiles = walletPath.find(L"One") != std::wstring::npos;
        return view;
    };
    one.refuse = two.refuse = {"checkBeforeSync"};
    ScriptedMessageBoxes boxes;
    // One location object serves both links, as one target does.
    links.back().syncLocation = &one;
    run(&boxes);
    EXPECT_EQ(one.createdWithMessageBoxes, (std::vector<bool>{true, false}));
    EXPECT_EQ(one.lastSyncKeepsSections, (std::vector<bool>{true, false}));
}

TEST(SyncDecision, EachCaseAsTheTableSays)
{
    struct Case {
        const char* what;
        uint32_t direction;
        bool localExists, localCreatable, localMissingVolume;
        bool remoteExists, remoteCreatable, remoteCloud;
        std::deque<bool> answers;
        uint32_t message; // 0: none
        int kind;
        uint32_t state;
        uint32_t directionAfter;
        size_t questions;
    };
    const Case cases[] = {
        {"two-way, both", 0, true, true, false, true, true, false, {}, 0, 0, 0, 0, 0},
        {"two-way, local only, yes", 0, true, true, false, false, true, false, {true}, 117, kLogInformation, 0, 1, 1},
        {"two-way, local only, no", 0, true, true, false, false, true, false, {false}, 108, kLogError, 2, 0, 1},
        {"two-way, remote only, yes", 0, false, true, false, true, true, false, {true}, 118, kLogInformation, 0, 2, 1},
        {"two-way, remote only, no", 0, false, true, false, true, true, false, {}, 108, kLogError, 2, 0, 1},
        {"two-way, remote only, cloud drive", 0, false, true, false, true, true, true, {true}, 108, kLogError, 2, 0, 0},
        {"two-way, neither", 0, false, true, false, false, true, false, {true}, 110, kLogError, 2, 0, 0},
        {"two-way, remote unreachable", 0, true, true, false, false, false, false, {}, 70, kLogError, 1, 0, 0},
        {"two-way, local on missing volume", 0, false, false, true, true, true, false, {}, 161, kLogWarning, 1, 0, 0},
        {"two-way, local cannot be made", 0, false, false, false, true, true, false, {}, 108, kLogError, 2, 0, 0},
        {"out, local missing", 1, false, true, false, true, true, false, {}, 108, kLogError, 2, 1, 0},
        {"out, local on missing volume", 1, false, false, true, true, true, false, {}, 161, kLogWarning, 1, 1, 0},
        {"out, remote unreachable", 1, true, true, false, false, false, false, {}, 70, kLogError, 1, 1, 0},
        {"in, local missing, plain folder", 2, false, true, false, true, true, false, {}, 0, 0, 0, 2, 0},
        {"in, local missing, cloud drive", 2, false, true, false, true, true, true, {}, 108, kLogError, 2, 2, 0},
        {"in, remote missing", 2, true, true, false, false, true, false, {}, 108, kLogError, 2, 2, 0},
        {"in, remote unreachable", 2, true, true, false, false, false, false, {}, 70, kLogError, 1, 2, 0},
        {"in, local lost", 2, false, false, false, true, true, false, {}, 112, kLogError, 2, 2, 0},
        {"in, local on missing volume", 2, false, false, true, true, true, false, {}, 161, kLogWarning, 1, 2, 0},
        {"none", 3, false, false, false, false, false, false, {}, 0, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        ScriptedView local(L"/home/u/Home.wlt");
        local.existing = c.localExists;
        local.creatable = c.localCreatable;
        local.missingVolume = c.localMissingVolume;
        ScriptedView remote(L"/remote/Home.wlt");
        remote.existing = c.remoteExists;
        remote.creatable = c.remoteCreatable;
        remote.cloudDrive = c.remoteCloud;
        ScriptedMessageBoxes boxes;
        boxes.answers = c.answers;
        RecordingLog log;
        uint32_t direction = c.direction, state = 9;
        decideSyncType(local, remote, direction, state, &boxes, log);
        EXPECT_EQ(state, c.state) << c.what;
        EXPECT_EQ(direction, c.directionAfter) << c.what;
        EXPECT_EQ(boxes.questions.size(), c.questions) << c.what;
        if (c.message == 0) {
            EXPECT_TRUE(log.lines.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(log.lines[0].kind, c.kind) << c.what;
        EXPECT_EQ(log.lines[0].indent, 1) << c.what;
        // The message's text before its first argument and after its last.
        const std::wstring format = getSyncMessageText(c.message);
        const std::wstring head = format.substr(0, format.find(L'%'));
        const size_t last = format.rfind(L'%');
        const std::wstring tail = last == std::wstring::npos ? L"" : format.substr(last + 3);
        const std::wstring& text = log.lines[0].text;
        EXPECT_EQ(text.substr(0, head.size()), head) << c.what;
        EXPECT_TRUE(text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            << c.what;
    }
}

TEST(SyncDecision, ADropboxRemoteIsACloudDriveToo)
{
    ScriptedView local(L"/home/u/Home.wlt");
    local.existing = false;
    ScriptedView remote(L"/remote/Home.wlt");
    remote.dropbox = true;
    ScriptedMessageBoxes boxes;
    boxes.answers = {true};
    RecordingLog log;
    uint32_t direction = 0, state = 0;
    decideSyncType(local, remote, direction, state, &boxes, log);
    EXPECT_EQ(state, kLinkSkipped);
    EXPECT_TRUE(boxes.questions.empty());
}

TEST(SyncDecision, AnUnreachableRemoteWithADetailGivesIt)
{
    ScriptedView local(L"/home/u/Home.wlt");
    ScriptedView remote(L"/remote/Home.wlt");
    remote.creatable = false;
    remote.detail = L"Please check the cable.";
    RecordingLog log;
    uint32_t direction = 0, state = 0;
    decideSyncType(local, remote, direction, state, nullptr, log);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find(L"/remote/Home.wlt</span>. Please check the cable."), std::wstring::npos);
    EXPECT_EQ(state, kLinkFailed);
}

TEST(SyncDecision, NamesInEveryLineAreEscaped)
{
    // 70, 108, 110, 112, 114 and 161, each with a wallet and a place named with "<" and "&".
    struct Case {
        uint32_t direction;
        bool localExists, localCreatable, localMissingVolume, remoteExists, remoteCreatable;
        const wchar_t* detail;
    };
    const Case cases[] = {
        {0, true, true, false, true, false, L""},     // 70
        {0, true, true, false, false, true, L""},     // 108
        {0, false, true, false, false, true, L""},    // 110
        {2, false, false, false, true, true, L""},    // 112
        {0, true, true, false, true, false, L"<b&>"}, // 114
        {0, false, false, true, true, true, L""},     // 161
    };
    for (const Case& c : cases) {
        ScriptedView local(L"/home/<u&>/<W&>.wlt");
        local.existing = c.localExists;
        local.creatable = c.localCreatable;
        local.missingVolume = c.localMissingVolume;
        ScriptedView remote(L"/remote/<R&>/<W&>.wlt");
        remote.existing = c.remoteExists;
        remote.creatable = c.remoteCreatable;
        remote.detail = c.detail;
        RecordingLog log;
        uint32_t direction = c.direction, state = 0;
        decideSyncType(local, remote, direction, state, nullptr, log);
        ASSERT_EQ(log.lines.size(), 1u);
        const std::wstring& text = log.lines[0].text;
        EXPECT_EQ(text.find(L"<W&>"), std::wstring::npos) << QString::fromStdWString(text).toStdString();
        EXPECT_EQ(text.find(L"<u&>"), std::wstring::npos);
        EXPECT_EQ(text.find(L"<R&>"), std::wstring::npos);
        EXPECT_EQ(text.find(L"<b&>"), std::wstring::npos);
        EXPECT_NE(text.find(L"&lt;"), std::wstring::npos) << QString::fromStdWString(text).toStdString();
    }
}

namespace {

std::wstring backupName(int index)
{
    wchar_t name[64];
    std::swprintf(name, 64, L"2412%02d-134501-0-Home.wlt.backup", index);
    return name;
}

} // namespace

TEST(BackupPruning, TheFifteenNewestStay)
{
    ScratchFolder scratch;
    for (int index = 20; index >= 1; --index)
        std::ofstream(scratch.path() / QString::fromStdWString(backupName(index)).toStdString()) << "b";
    std::ofstream(scratch.path() / "Home.wlt.lastsync") << "keep";
    std::filesystem::create_directories(scratch.path() / "00.backup");
    // The oldest is read-only: it goes all the same.
    std::filesystem::permissions(scratch.path() / QString::fromStdWString(backupName(1)).toStdString(),
                                 std::filesystem::perms::owner_read);
    RecordingLog log;
    pruneBackups(scratch.widePath(), log);

    std::vector<std::string> expected{"00.backup"};
    for (int index = 6; index <= 20; ++index)
        expected.push_back(QString::fromStdWString(backupName(index)).toStdString());
    expected.push_back("Home.wlt.lastsync");
    EXPECT_EQ(scratch.names(), expected);
    EXPECT_TRUE(log.lines.empty());

    pruneBackups(scratch.file("missing"), log);
    EXPECT_TRUE(log.lines.empty());
}

TEST(BackupPruning, TheOrderTheyWereMadeInCountsNotTheirTime)
{
    ScratchFolder scratch;
    // Two names of an older version, then 18 numbered backups whose times went back an hour after
    // the ninth.
    for (const char* name : {"241212-134501-000-Home.wlt.backup", "241212-134502-000-Home.wlt.backup"})
        std::ofstream(scratch.path() / name) << "b";
    std::vector<std::string> numbered;
    for (int number = 1; number <= 18; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, "n%010d-241212-%02d%02d00-Home.wlt.backup", number, number <= 9 ? 14 : 13,
                      number);
        numbered.push_back(name);
        std::ofstream(scratch.path() / name) << "b";
    }
    RecordingLog log;
    pruneBackups(scratch.widePath(), log);

    // Both old names and the three lowest numbers go; the newest, made after the clock went back,
    // stay.
    const std::vector<std::string> kept(numbered.begin() + 3, numbered.end());
    EXPECT_EQ(scratch.names(), kept);
    EXPECT_TRUE(log.lines.empty());
}

TEST(BackupPruning, ABackupThatCannotBeDeletedIsLoggedAndPassedOver)
{
    ScratchFolder scratch;
    for (int index = 1; index <= 17; ++index)
        std::ofstream(scratch.path() / QString::fromStdWString(backupName(index)).toStdString()) << "b";
    const std::string stuck = (scratch.path() / QString::fromStdWString(backupName(1)).toStdString()).string();
    if (!makeImmutable(stuck, true))
        GTEST_SKIP() << "no immutable files on this file system";
    RecordingLog log;
    pruneBackups(scratch.widePath(), log);
    makeImmutable(stuck, false);

    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, kLogError);
    EXPECT_NE(log.lines[0].text.find(L"Unable to delete file " + QString::fromStdString(stuck).toStdWString()),
              std::wstring::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / QString::fromStdWString(backupName(2)).toStdString()));
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / QString::fromStdWString(backupName(3)).toStdString()));
}

TEST(SyncDataFolder, LastSyncCopiesLiveInTheTargetsFolderOfTheSyncFolder)
{
    SyncLinkInfo record;
    record.syncDataFolderName = L"Folder-00000000000000ab";
    const std::wstring folder = makeSyncDataFolder(record.syncDataFolderName);
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::is_directory(QString::fromStdWString(folder).toStdString()));
    EXPECT_EQ(folder.substr(folder.size() - 31), L"Tandrel/Folder-00000000000000ab");
    EXPECT_EQ(lastSyncPathFor(record, L"/home/u/Home.wlt"), folder + L"/Home.wlt.lastsync");
}

namespace {

// One two-way link of the wallet with the folder location.
SyncLinkList twoWayFolderLink(FolderSyncLocation& location, const std::wstring& walletPath,
                              const std::wstring& dataFolderName)
{
    SyncLinkList links(1);
    SyncLinkInfo& record = links.front();
    record.walletPath = walletPath;
    record.location = location.getLocation();
    record.kind = kLocationFolder;
    record.syncLocation = &location;
    record.syncDataFolderName = dataFolderName;
    return links;
}

} // namespace

TEST(SyncDriverRealFolder, OneTwoWayLinkSyncsAndKeepsItsLastSyncAndBackups)
{
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "Remote");
    const std::wstring home = scratch.file("Home.wlt");
    const std::wstring remote = scratch.file("Remote/Home.wlt");
    {
        TestWallet wallet(home);
        wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
    }
    FolderSyncLocation location(L"Remote", scratch.file("Remote").c_str());
    SyncLinkList links = twoWayFolderLink(location, home, L"Folder-0123456789abcdef");
    SyncLinkInfo& record = links.front();
    const std::filesystem::path dataFolder =
        QString::fromStdWString(makeSyncDataFolder(record.syncDataFolderName)).toStdString();
    const auto localBackups = [&] {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 16 && name.compare(name.size() - 16, 16, "-Home.wlt.backup") == 0)
                ++count;
        }
        return count;
    };
    const auto run = [&](RecordingLog& log, MessageBoxes* boxes) {
        StepCounter steps;
        steps.total = 2;
        std::atomic<bool> cancelled{false};
        PasswordPrompter prompter(nullptr);
        prompter.preload(L"Home", L"secret");
        runSyncDriver(links, synctesting::plainRun(), cancelled, log, boxes, steps, &prompter);
        EXPECT_EQ(steps.done, 2);
    };

    // The first run copies the wallet out once the user agrees; the local side does not change.
    RecordingLog first;
    ScriptedMessageBoxes boxes;
    boxes.answers = {true};
    run(first, &boxes);
    EXPECT_EQ(record.state, kLinkHealthy);
    EXPECT_EQ(first.count(L"The user has chosen to do a local overrides remote sync"), 1u);
    EXPECT_EQ(contentOf(remote, L"secret"), contentOf(home, L"secret"));
    EXPECT_TRUE(std::filesystem::exists(dataFolder / "Home.wlt.lastsync"));
    EXPECT_EQ(localBackups(), 0u);

    // A card added at the location reaches the local wallet, whose backup then stays.
    {
        TestWallet wallet(remote);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Amex", wallet.addCategory(L"Cards"), L"2222");
    }
    RecordingLog second;
    run(second, nullptr);
    EXPECT_EQ(record.state, kLinkHealthy);
    EXPECT_EQ(contentOf(home, L"secret").size(), 2u);
    EXPECT_EQ(contentOf(remote, L"secret"), contentOf(home, L"secret"));
    EXPECT_EQ(localBackups(), 1u);
    EXPECT_EQ(second.count(L"SYNC RESULT: SUCCESS"), 1u);
}

// A wallet that this user may not read, at the location or here, is reported with its path and the
// system's reason; the link fails this time, is not given up, and nothing on either side changes.
TEST(SyncDriverRealFolder, AnUnreadableLocationWalletIsNamedWithItsPathAndTheSystemError)
{
    struct Case {
        const char* what;
        const char* lockedPath; // made 0000 for the run
        const char* named;
    };
    const Case cases[] = {
        {"the location's wallet file", "Remote/Home.wlt", "Remote/Home.wlt"},
        {"the location's folder", "Remote", "Remote/Home.wlt"},
        {"the local wallet file", "Home.wlt", "Home.wlt"},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        std::filesystem::create_directories(scratch.path() / "Remote");
        const std::wstring home = scratch.file("Home.wlt");
        const std::wstring remote = scratch.file("Remote/Home.wlt");
        for (const std::wstring& path : {home, remote}) {
            TestWallet wallet(path);
            wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
        }
        const std::string homeBefore = synctest::readFile(QString::fromStdWString(home).toStdString());
        const std::string remoteBefore = synctest::readFile(QString::fromStdWString(remote).toStdString());
        FolderSyncLocation location(L"Remote", scratch.file("Remote").c_str());
        SyncLinkList links = twoWayFolderLink(location, home, L"Folder-00000000000000cd");
        SyncLinkInfo& record = links.front();
        const std::filesystem::path locked = scratch.path() / c.lockedPath;
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        // As root the run happens in a child that honours file modes, so it checks its own log.
        withFileModesEnforced([&] {
            RecordingLog log;
            StepCounter steps;
            steps.total = 2;
            std::atomic<bool> cancelled{false};
            PasswordPrompter prompter(nullptr);
            prompter.preload(L"Home", L"secret");
            runSyncDriver(links, synctesting::plainRun(), cancelled, log, nullptr, steps, &prompter);
            std::wstring lines;
            for (const RecordingLog::Line& line : log.lines)
                lines += line.text + L"\n";
            const std::string shown = QString::fromStdWString(lines).toStdString();
            EXPECT_EQ(log.count(L"SYNC RESULT: SUCCESS"), 0u) << c.what;
            EXPECT_EQ(record.state, kLinkFailed) << c.what;
            EXPECT_NE(lines.find(scratch.file(c.named)), std::wstring::npos) << c.what << "\n" << shown;
            EXPECT_NE(lines.find(QString::fromLocal8Bit(std::strerror(EACCES)).toStdWString()), std::wstring::npos)
                << c.what << "\n"
                << shown;
        });
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
        EXPECT_EQ(synctest::readFile(QString::fromStdWString(home).toStdString()), homeBefore) << c.what;
        EXPECT_EQ(synctest::readFile(QString::fromStdWString(remote).toStdString()), remoteBefore) << c.what;
    }
}
