#include "SyncTestSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/delegate/StepCounter.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/driver/SyncDriver.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/testing/KillingPlatform.h"
#include "sync/testing/PlainRun.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/blockfile/DBAccess.h"

#include <QString>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

using namespace Sync;
using synctest::contentOf;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;
using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

class YesBoxes : public MessageBoxes {
public:
    int walletDoesntExistShouldWeCreateIt(const wchar_t*, const wchar_t*) override { return kAnswerYes; }
    const wchar_t* iPhoneNotReady(const wchar_t*, unsigned) override { return L""; }
};

bool passesIntegrityWalk(const std::wstring& path)
{
    DBWallet::DBAccess file(nullptr, 2);
    bool created = false;
    if (file.open(path.c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0) != 0)
        return false;
    DBWallet::DBAccess::IntegrityReport report;
    const bool valid = file.checkIntegrity(report) == 0 && report.Valid;
    (void)file.close();
    return valid;
}

// A wallet linked two-way to a folder, synced once, then edited apart on both sides; the three
// files are kept as templates that every attempt starts from.
class CrashSafetyTest : public ::testing::Test {
protected:
    CrashSafetyTest()
    {
        fs::create_directories(scratch.path() / "R");
        fs::create_directories(scratch.path() / "T");
        home = scratch.file("Home.wlt");
        remote = scratch.file("R/Home.wlt");
        record.walletPath = home;
        record.location = location.getLocation();
        record.kind = kLocationFolder;
        record.syncLocation = &location;
        record.syncDataFolderName = L"Folder-00000000000000cc";
        lastSync = makeSyncDataFolder(record.syncDataFolderName) + L"/Home.wlt.lastsync";
    }

    // Runs the driver over the one link; with a killing platform when killAt is not 0 (counting).
    uint64_t runDriver(uint64_t killAt,
                       synctesting::KillingPlatform::Counted counted = synctesting::KillingPlatform::Counted::Changes,
                       synctesting::KillingPlatform::Watcher watcher = {})
    {
        synctesting::KillingPlatform platform(killAt, counted);
        platform.watch(std::move(watcher));
        TandrelSyncContext& context = TandrelSyncContext::instance();
        cpplib::PlatformFactory* before = context.getPlatform();
        context.setPlatform(&platform);
        SyncLinkList links{record};
        synctesting::RecordingLog log;
        StepCounter steps;
        steps.total = 2;
        std::atomic<bool> cancelled{false};
        PasswordPrompter prompter(nullptr);
        prompter.preload(L"Home", L"secret");
        YesBoxes boxes;
        runSyncDriver(links, synctesting::plainRun(), cancelled, log, &boxes, steps, &prompter);
        context.setPlatform(before);
        return platform.mutatingCalls();
    }

    // 0: finished; 1: killed; anything else: failed otherwise.
    int runInChild(uint64_t killAt,
                   synctesting::KillingPlatform::Counted counted = synctesting::KillingPlatform::Counted::Changes,
                   synctesting::KillingPlatform::Watcher watcher = {})
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            runDriver(killAt, counted, std::move(watcher));
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return 1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 2;
    }

    void saveTemplates()
    {
        for (const auto& [from, to] : pairs())
            fs::copy_file(path(from), path(to), fs::copy_options::overwrite_existing);
    }

    void restoreTemplates()
    {
        for (const auto& [from, to] : pairs())
            fs::copy_file(path(to), path(from), fs::copy_options::overwrite_existing);
        // The earlier bases a run kept go too: each run then makes the same writes.
        for (const fs::directory_entry& entry : fs::directory_iterator(path(lastSync).parent_path()))
            if (entry.path().filename().string().rfind(path(lastSync).filename().string() + ".previous", 0) == 0)
                fs::remove(entry.path());
    }

    std::vector<std::pair<std::wstring, std::wstring>> pairs() const
    {
        // The record beside the last-sync copy belongs with it: it names the copy of the folder's
        // file the last sync wrote.
        return {{home, scratch.file("T/Home.wlt")},
                {remote, scratch.file("T/Remote.wlt")},
                {lastSync, scratch.file("T/Home.wlt.lastsync")},
                {lastSync + L".identity", scratch.file("T/Home.wlt.lastsync.identity")}};
    }

    // The two wallets edited apart after a first sync, kept as templates, and the merged result.
    void makeTemplates()
    {
        {
            TestWallet wallet(home);
            const uint64_t bank = wallet.addCategory(L"Bank");
            wallet.addCategory(L"Cards", bank);
            for (const wchar_t* name : {L"Visa", L"Amex", L"Local gone", L"Remote gone", L"Local edit", L"Remote edit"})
                wallet.addCard(name, bank, L"first");
        }
        ASSERT_EQ(runDriver(0) > 0, true);
        ASSERT_TRUE(fs::exists(path(remote)));
        {
            TestWallet wallet(home);
            ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
            wallet.addCard(L"Local new", wallet.addCategory(L"Local folder"), L"l");
            ASSERT_EQ(wallet.wallet.deleteCard(wallet.cardId(L"Local gone"), 1, 0), 0u);
            ASSERT_EQ(wallet.editNotes(wallet.cardId(L"Local edit"), L"changed here"), 0u);
        }
        {
            TestWallet wallet(remote);
            ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
            wallet.addCard(L"Remote new", wallet.addCategory(L"Remote folder"), L"r");
            ASSERT_EQ(wallet.wallet.deleteCard(wallet.cardId(L"Remote gone"), 1, 0), 0u);
            ASSERT_EQ(wallet.editNotes(wallet.cardId(L"Remote edit"), L"changed there"), 0u);
        }
        saveTemplates();
        localBefore = contentOf(home, L"secret");
        remoteBefore = contentOf(remote, L"secret");

        // The merged result, from a run that is not stopped.
        mergedCalls = runDriver(0);
        merged = contentOf(home, L"secret");
        ASSERT_EQ(contentOf(remote, L"secret"), merged);
        ASSERT_EQ(merged.size(), 6u);
        ASSERT_NE(merged, localBefore);
        ASSERT_NE(merged, remoteBefore);
    }

    // After a run stopped anywhere: every file passes the integrity walk, each side holds what it
    // held before or the merged result, and a clean rerun brings both to the merged result.
    void checkAfterKill(const std::string& when)
    {
        for (const std::wstring& file : {home, remote, lastSync})
            EXPECT_TRUE(passesIntegrityWalk(file)) << when;
        const Content local = contentOf(home, L"secret");
        const Content there = contentOf(remote, L"secret");
        EXPECT_TRUE(local == localBefore || local == merged) << "local " << when;
        EXPECT_TRUE(there == remoteBefore || there == merged) << "remote " << when;
        runDriver(0);
        EXPECT_EQ(contentOf(home, L"secret"), merged) << "rerun " << when;
        EXPECT_EQ(contentOf(remote, L"secret"), merged) << "rerun " << when;
    }

    static fs::path path(const std::wstring& wide) { return QString::fromStdWString(wide).toStdString(); }

    ScratchFolder scratch;
    std::wstring home, remote, lastSync;
    FolderSyncLocation location{L"Backup", scratch.file("R").c_str()};
    SyncLinkInfo record;
    Content localBefore, remoteBefore, merged;
    uint64_t mergedCalls = 0;
};

} // namespace

TEST_F(CrashSafetyTest, AKillAtAnyWriteLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(makeTemplates());
    const uint64_t calls = mergedCalls;

    // Every write of the first ones, then a spread over the rest, and one past the last.
    std::vector<uint64_t> killPoints;
    for (uint64_t n = 1; n <= calls; n += n < 24 ? 1 : std::max<uint64_t>(1, calls / 40))
        killPoints.push_back(n);
    if (killPoints.back() != calls)
        killPoints.push_back(calls);
    size_t killed = 0;
    for (const uint64_t n : killPoints) {
        restoreTemplates();
        const int outcome = runInChild(n);
        ASSERT_NE(outcome, 2) << "the run failed at kill point " << n;
        killed += outcome == 1 ? 1 : 0;
        checkAfterKill("after kill point " + std::to_string(n));
        if (HasFailure())
            break;
    }
    // Every kill point lies inside the run.
    EXPECT_EQ(killed, killPoints.size());
    restoreTemplates();
    EXPECT_EQ(runInChild(calls + 1), 0);
}

TEST_F(CrashSafetyTest, ARunKilledAtRandomMomentsLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(makeTemplates());
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    // How long one run takes here, to spread the kills over it.
    restoreTemplates();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runInChild(0), 0);
    const auto runTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    for (int round = 0; round < 6 && !HasFailure(); ++round) {
        restoreTemplates();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // Syncs again and again until it is killed.
            for (;;)
                runDriver(0);
        }
        std::uniform_int_distribution<int64_t> moment(0, runTime.count() * 3 / 2);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        checkAfterKill("in round " + std::to_string(round) + " (seed " + std::to_string(seed) + ")");
    }
}

// The sync model judges what a killed run's file knows by the last commit of it the platform told
// of: a file changes when, and only when, the run was told to have committed it.
TEST_F(CrashSafetyTest, AKilledRunChangedAFileOnlyWhereItWasToldToHaveCommittedIt)
{
    using synctesting::KillingPlatform;
    ASSERT_NO_FATAL_FAILURE(makeTemplates());
    restoreTemplates();
    const uint64_t calls = runDriver(0, KillingPlatform::Counted::FlushesAndRenames);
    const std::string told = (scratch.path() / "told").string();
    for (uint64_t n = 1; n <= calls && !HasFailure(); ++n) {
        restoreTemplates();
        fs::remove(told);
        ASSERT_EQ(runInChild(n, KillingPlatform::Counted::FlushesAndRenames,
                             [&told](KillingPlatform::Seen seen, const std::wstring& file) {
                                 if (seen != KillingPlatform::Seen::Written)
                                     return;
                                 // Unbuffered: the kill follows.
                                 const std::string line = QString::fromStdWString(file).toStdString() + "\n";
                                 const int out = ::open(told.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                                 ASSERT_GE(out, 0);
                                 EXPECT_EQ(::write(out, line.data(), line.size()), ssize_t(line.size()));
                                 ::close(out);
                             }),
                  1)
            << n;
        const std::string lines = synctest::readFile(told);
        for (const auto& [file, before] : {std::pair{home, localBefore}, {remote, remoteBefore}}) {
            const bool toldOf = lines.find(path(file).string() + "\n") != std::string::npos;
            EXPECT_EQ(contentOf(file, L"secret") != before, toldOf) << path(file) << " killed at " << n;
        }
    }
}
