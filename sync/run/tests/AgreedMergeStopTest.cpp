// Another wallet of the same name in the folder, merged at the user's word, and the run stopped on
// the way: by Cancel, by a full disk, by a kill at each flush to disk. Re-encryption onto the local
// wallet's key, the password and the merge reach each file in one commit, so both files stay as
// they were (or as one finished pair), the log tells of no change that was dropped, and the next
// Sync Now asks again.
#include "KilledRuns.h"
#include "SyncRunFixture.h"

#include "sync/testing/SmallFileSystem.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using synctesting::SmallFileSystem;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;
using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

// Which wallet's data key is older (its id smaller): the merge of two copies of one wallet keeps
// the older key, but the folder's file merged at the user's word becomes the local wallet, and takes
// the local key either way.
enum class OlderKey { Local, Other };

std::string nameOf(const ::testing::TestParamInfo<OlderKey>& info)
{
    return info.param == OlderKey::Local ? "LocalKeyOlder" : "OtherKeyOlder";
}

class AgreedMergeStopped : public runtest::SyncRunTest, public ::testing::WithParamInterface<OlderKey> {
protected:
    // The local wallet synchronized with the folder; then the folder's copy is replaced by another
    // wallet of the same name with a password of its own.
    void SetUp() override
    {
        // Data key ids grow with the time they were made: the wallet made first keeps its key.
        const std::wstring other = scratch.file("Other.wlt");
        if (GetParam() == OlderKey::Other)
            makeOther(other);
        const auto makeLocal = [this] {
            TestWallet wallet(home);
            const uint64_t bank = wallet.addCategory(L"Bank");
            for (int i = 0; i < 20; ++i)
                wallet.addCard((L"Mine " + std::to_wstring(i)).c_str(), bank, L"mine");
        };
        makeLocal();
        if (GetParam() == OlderKey::Local)
            makeOther(other);
        // Ids made within one second follow a counter that wraps every 256 ids: made across the wrap,
        // the newer wallet's key is the smaller. That one is then made again, until its key is the
        // larger (the counter passes the older one's, or the second turns).
        const auto keyOf = [](const std::wstring& path) {
            return static_cast<int64_t>(synctesting::dataKeyIdOf(path));
        };
        const bool otherNewer = GetParam() == OlderKey::Local;
        const std::wstring& newer = otherNewer ? other : home;
        while (keyOf(newer) < keyOf(otherNewer ? home : other)) {
            fs::remove(runtest::pathOf(newer));
            if (otherNewer)
                makeOther(other);
            else
                makeLocal();
        }
        ASSERT_NO_FATAL_FAILURE(linkAndCopyOut());
        fs::copy_file(runtest::pathOf(other), runtest::pathOf(remote), fs::copy_options::overwrite_existing);
        const bool localKeyOlder = static_cast<int64_t>(synctesting::dataKeyIdOf(home)) <
                                   static_cast<int64_t>(synctesting::dataKeyIdOf(remote));
        ASSERT_EQ(localKeyOlder, GetParam() == OlderKey::Local);
        localBefore = synctesting::contentOf(home, L"secret");
        theirsBefore = synctesting::contentOf(remote, L"other");
        localKey_ = synctesting::dataKeyIdOf(home);
        theirKey = synctesting::dataKeyIdOf(remote);
        ASSERT_EQ(localBefore.size(), 20u);
        ASSERT_EQ(theirsBefore.size(), 5u);
    }

    // Another wallet of the same name with a password of its own.
    static void makeOther(const std::wstring& path)
    {
        TestWallet other(path, 13, L"other");
        const uint64_t bank = other.addCategory(L"Bank");
        for (int i = 0; i < 5; ++i)
            other.addCard((L"Theirs " + std::to_wstring(i)).c_str(), bank, L"theirs");
    }

    // A delegate that agrees to the merge and gives the other wallet's password.
    static void agree(TestSyncDelegate& delegate)
    {
        delegate.mergeAnswers = {true};
        delegate.passwordAnswers = {std::wstring(L"other"), std::wstring(L"other")};
    }

    void expectBothAsBefore(const std::string& when)
    {
        EXPECT_EQ(synctesting::contentOf(home, L"secret"), localBefore) << when;
        EXPECT_FALSE(synctesting::opensWith(home, L"other")) << when;
        EXPECT_EQ(synctesting::dataKeyIdOf(home), localKey_) << when;
        EXPECT_EQ(synctesting::contentOf(remote, L"other"), theirsBefore) << when;
        EXPECT_EQ(synctesting::dataKeyIdOf(remote), theirKey) << when;
    }

    // The stopped run's log tells of no re-encryption, password or merge it did not keep.
    static void expectNoChangeTold(const std::string& when)
    {
        const QString log = runtest::newestRun();
        EXPECT_FALSE(log.contains(QStringLiteral("re-encrypted"))) << when << "\n" << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("password of the wallet"))) << when << "\n" << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("were merged"))) << when << "\n" << log.toStdString();
    }

    // The next Sync Now asks "merge it?" again; answered no, it leaves both files as they are.
    void expectNextRunAsksAgain(const std::string& when)
    {
        TestSyncDelegate next;
        next.passwordAnswers = {std::wstring(L"other")};
        run(&next);
        EXPECT_EQ(next.mergeQuestions.size(), 1u) << when;
        expectBothAsBefore(when + ", then refused");
    }

    Content localBefore, theirsBefore;
    uint64_t localKey_ = 0, theirKey = 0;
};

// Stops the run from the progress thread once the user has given the other wallet's password, and
// answers only after the run has seen the stop.
struct StopAfterTheirPassword : TestSyncDelegate {
    bool reportProgress(int percent) override
    {
        TestSyncDelegate::reportProgress(percent);
        if (!stopping)
            return false;
        delivered = true;
        return true;
    }
    std::atomic<bool> stopping{false};
    std::atomic<bool> delivered{false};
};

} // namespace

TEST_P(AgreedMergeStopped, ByCancelLeavesBothFilesAsTheyWere)
{
    StopAfterTheirPassword delegate;
    agree(delegate);
    delegate.whileAsking = [&delegate] {
        if (delegate.mergeQuestions.empty())
            return;
        delegate.stopping = true;
        for (int wait = 0; wait < 3000 && !delegate.delivered; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    run(&delegate);
    ASSERT_TRUE(delegate.delivered);
    ASSERT_EQ(delegate.mergeQuestions.size(), 1u);
    EXPECT_EQ(result, SyncResult::Failed);
    expectNoChangeTold("after Cancel");
    expectBothAsBefore("after Cancel");
    expectNextRunAsksAgain("after Cancel");
}

TEST_P(AgreedMergeStopped, ByAKillAtEachFlushLosesNothing)
{
    const std::wstring identity = lastSyncPath() + L".identity";
    const std::vector<std::wstring> files{home, remote, lastSyncPath(), identity};
    for (const std::wstring& file : files)
        ASSERT_TRUE(fs::exists(runtest::pathOf(file)));
    const fs::path templates = scratch.path() / "T";
    fs::create_directories(templates);
    const auto saved = [&](size_t i) { return templates / std::to_string(i); };
    for (size_t i = 0; i < files.size(); ++i)
        fs::copy_file(runtest::pathOf(files[i]), saved(i));
    const auto restore = [&] {
        for (size_t i = 0; i < files.size(); ++i)
            fs::copy_file(saved(i), runtest::pathOf(files[i]), fs::copy_options::overwrite_existing);
    };
    // One whole run, its flushes counted: the merged result.
    const auto runAgreed = [&] {
        TestSyncDelegate delegate;
        agree(delegate);
        run(&delegate);
    };
    const uint64_t flushes = runtest::runCountingFlushes(runAgreed);
    ASSERT_NE(result, SyncResult::Failed);
    const Content merged = synctesting::contentOf(home, L"secret");
    ASSERT_EQ(merged.size(), localBefore.size() + theirsBefore.size());
    ASSERT_EQ(synctesting::contentOf(remote, L"secret"), merged);
    ASSERT_GT(flushes, 2u);

    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        restore();
        const std::string when = "after a kill at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(runAgreed, n, when));

        // Each file whole: as it was, or as the finished merge left it; the local password stays.
        const Content local = synctesting::contentOf(home, L"secret");
        EXPECT_TRUE(local == localBefore || local == merged) << when;
        EXPECT_FALSE(synctesting::opensWith(home, L"other")) << when;
        const bool folderMerged = synctesting::contentOf(remote, L"secret") == merged;
        EXPECT_TRUE(folderMerged || synctesting::contentOf(remote, L"other") == theirsBefore) << when;

        // The next Sync Now asks again unless the pair had finished; no changes nothing more.
        TestSyncDelegate next;
        next.passwordAnswers = {std::wstring(L"other")};
        run(&next);
        if (next.mergeQuestions.empty()) {
            EXPECT_EQ(synctesting::contentOf(home, L"secret"), merged) << when;
            EXPECT_EQ(synctesting::contentOf(remote, L"secret"), merged) << when;
        } else {
            EXPECT_EQ(synctesting::contentOf(home, L"secret"), local) << when;
        }
        EXPECT_FALSE(synctesting::opensWith(home, L"other")) << when;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, AgreedMergeStopped, ::testing::Values(OlderKey::Local, OlderKey::Other), nameOf);

namespace {

// The local wallet's folder on a small file system of its own, filled before the merge commits.
class AgreedMergeOnAFullDisk : public AgreedMergeStopped {
protected:
    void SetUp() override
    {
        const std::string why = SmallFileSystem::unavailableReason();
        if (!why.empty())
            GTEST_SKIP() << why;
        disk = std::make_unique<SmallFileSystem>(scratch.path() / "L", 4 << 20);
        ASSERT_TRUE(disk->mounted());
        AgreedMergeStopped::SetUp();
        // The local wallet keeps its key, so only the other wallet's cards make it grow: enough of
        // them that they cannot fit in the room its file already has.
        {
            TestWallet other(remote, 13, nullptr);
            ASSERT_EQ(other.wallet.providePassword(L"other"), 0u);
            const uint64_t shelf = other.addCategory(L"Shelf");
            const std::wstring notes(2000, L'n');
            for (int i = 0; i < 40; ++i)
                ASSERT_NE(other.addCard((L"Bulky " + std::to_wstring(i)).c_str(), shelf, notes.c_str()), 0u);
        }
        theirsBefore = synctesting::contentOf(remote, L"other");
        ASSERT_EQ(theirsBefore.size(), 45u);
    }

    std::unique_ptr<SmallFileSystem> disk;
};

} // namespace

TEST_P(AgreedMergeOnAFullDisk, LeavesBothFilesAsTheyWere)
{
    ASSERT_TRUE(disk->fill());
    TestSyncDelegate delegate;
    agree(delegate);
    run(&delegate);
    EXPECT_EQ(result, SyncResult::Failed);
    ASSERT_EQ(delegate.mergeQuestions.size(), 1u);
    expectNoChangeTold("after a full disk");
    disk->release();
    expectBothAsBefore("after a full disk");
    expectNextRunAsksAgain("after a full disk");
}

INSTANTIATE_TEST_SUITE_P(Keys, AgreedMergeOnAFullDisk, ::testing::Values(OlderKey::Local, OlderKey::Other), nameOf);
