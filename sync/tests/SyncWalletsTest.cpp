#include "SyncTestSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace Sync;
using DBWallet::DDCardRec;
using synctesting::RecordingLog;
using synctesting::TestWallet;

namespace {

using synctesting::commitCountOf;

constexpr uint16_t kNumber = 0x8016;

using synctest::contentOf;
using synctest::opensWith;

// The user agrees to merge another wallet of the same name.
class MergeItBoxes : public MessageBoxes {
public:
    int walletDoesntExistShouldWeCreateIt(const wchar_t*, const wchar_t*) override { return kAnswerNo; }
    const wchar_t* iPhoneNotReady(const wchar_t*, unsigned) override { return nullptr; }
    int differentWalletShouldWeMergeIt(const wchar_t*, const wchar_t*, DifferentWalletAt) override
    {
        return kAnswerYes;
    }
};

class SyncWalletsTest : public ::testing::Test {
protected:
    std::wstring path(const char* name) const { return scratch.file(name); }

    // Local, remote and base views of the pair, as the driver builds them.
    struct Pair {
        Pair(const std::wstring& localPath, const std::wstring& remotePath, const std::wstring& basePath)
            : local(localPath.c_str(), nullptr), remote(remotePath.c_str(), L"Folder"),
              base(TandrelSyncContext::instance(), basePath.c_str(), true)
        {}
        LocalWalletView local;
        FolderWalletView remote;
        LastSyncView base;
    };

    bool sync(uint32_t direction, bool& changed, const wchar_t* localPassword = L"secret",
              const wchar_t* remotePassword = L"secret", const std::atomic<bool>* cancel = nullptr,
              MessageBoxes* messageBoxes = nullptr)
    {
        AttachedFileManager files;
        Pair pair(path("Local.wlt"), path("Remote.wlt"), path("Local.wlt.lastsync"));
        pair.local.setPassword(localPassword);
        pair.remote.setPassword(remotePassword);
        const bool result = syncWallets(pair.local, pair.remote, pair.base, files, direction, log,
                                        SyncQaLog::instance(), changed, cancel, messageBoxes);
        if (result)
            pair.base.finish();
        return result;
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const auto& line : log.lines)
                std::printf("log %d: %s\n", line.kind, QString::fromStdWString(line.text).toStdString().c_str());
    }

    ScratchFolder scratch;
    RecordingLog log;
};

// A wallet with a category and two cards; the remote starts as a copy of it.
struct Home {
    explicit Home(const std::wstring& path, uint32_t version = 13, const wchar_t* password = L"secret")
        : wallet(path, version, password)
    {
        bank = wallet.addCategory(L"Bank");
        visa = wallet.addCard(L"Visa", bank, L"1111");
        amex = wallet.addCard(L"Amex", bank, L"2222");
    }
    TestWallet wallet;
    uint64_t bank = 0, visa = 0, amex = 0;
};

} // namespace

TEST_F(SyncWalletsTest, ALocalWalletOverwritesTheLocation)
{
    {
        Home home(path("Local.wlt"));
    }
    {
        TestWallet other(path("Remote.wlt"), 13, L"other");
        other.addCategory(L"Elsewhere");
    }
    bool changed = false;
    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote, changed, L"secret", L"other"));
    EXPECT_TRUE(changed);
    const auto expected = contentOf(path("Local.wlt"), L"secret");
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(contentOf(path("Remote.wlt"), L"secret"), expected);
    EXPECT_FALSE(opensWith(path("Remote.wlt"), L"other"));

    // The base holds the counts of (local, remote) and the cards' plain part only.
    LastSyncView base(TandrelSyncContext::instance(), path("Local.wlt.lastsync").c_str(), true);
    base.open(kOpenOrCreate);
    uint32_t local = 0, remote = 0;
    base.getCommitCounts(local, remote);
    EXPECT_EQ(local, commitCountOf(path("Local.wlt")));
    EXPECT_EQ(remote, commitCountOf(path("Remote.wlt")));
    const CardIndex index = base.cardIndex();
    ASSERT_EQ(index.size(), 2u);
    BufferedCard card;
    AttachedFileManager files;
    base.setAttachedFiles(&files);
    base.getCardIfPresent(index.begin()->first, card);
    EXPECT_EQ(card.GetFieldPtr(DDCardRec::NOTES), nullptr);
    base.close(false);
    base.finish();
}

TEST_F(SyncWalletsTest, TheLocationOverwritesTheLocalWallet)
{
    {
        Home home(path("Remote.wlt"), 13, L"remote password");
    }
    {
        TestWallet other(path("Local.wlt"), 13, L"secret");
    }
    bool changed = false;
    ASSERT_TRUE(sync(kSyncRemoteOverwritesLocal, changed, L"secret", L"remote password"));
    EXPECT_EQ(contentOf(path("Local.wlt"), L"remote password"), contentOf(path("Remote.wlt"), L"remote password"));
    EXPECT_TRUE(opensWith(path("Local.wlt"), L"remote password"));
    EXPECT_FALSE(opensWith(path("Local.wlt"), L"secret"));
}

TEST_F(SyncWalletsTest, ATwoWayMergeBringsEditsMadeApartTogether)
{
    uint64_t visa = 0, amex = 0, bank = 0;
    {
        Home home(path("Local.wlt"));
        visa = home.visa;
        amex = home.amex;
        bank = home.bank;
    }
    bool changed = false;
    // The first sync makes the remote and the base.
    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote, changed));
    {
        TestWallet local(path("Local.wlt"), 13, L"secret");
        ASSERT_EQ(local.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(local.editNotes(visa, L"local edit"), 0u);
        local.addCard(L"Local new", bank, L"L");
    }
    {
        TestWallet remote(path("Remote.wlt"), 13, L"secret");
        ASSERT_EQ(remote.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(remote.change([&] { return remote.wallet.deleteCard(amex, true, nullptr); }), 0u);
        remote.addCard(L"Remote new", bank, L"R");
    }
    log.lines.clear();
    ASSERT_TRUE(sync(kSyncTwoWay, changed));
    EXPECT_TRUE(changed);
    const auto local = contentOf(path("Local.wlt"), L"secret");
    EXPECT_EQ(local, contentOf(path("Remote.wlt"), L"secret"));
    EXPECT_EQ(local.at(L"Visa").second, L"local edit");
    EXPECT_EQ(local.count(L"Amex"), 0u);
    EXPECT_EQ(local.count(L"Local new"), 1u);
    EXPECT_EQ(local.count(L"Remote new"), 1u);
    const std::wstring changedLine = resourceText(IDS_SYNCLOG_WALLETCHANGEDBYSYNC);
    EXPECT_EQ(log.count(formatText(changedLine.c_str(), path("Local.wlt").c_str())), 1u);
    EXPECT_EQ(log.count(formatText(changedLine.c_str(), L"Remote.wlt on Folder")), 1u);

    // Nothing changed since: nothing is committed.
    const uint32_t localCount = commitCountOf(path("Local.wlt"));
    const uint32_t remoteCount = commitCountOf(path("Remote.wlt"));
    log.lines.clear();
    ASSERT_TRUE(sync(kSyncTwoWay, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(log.count(resourceText(IDS_SYNCLOG_NEITHERSIDECHANGEDBYSYNC)), 1u);
    EXPECT_EQ(commitCountOf(path("Local.wlt")), localCount);
    EXPECT_EQ(commitCountOf(path("Remote.wlt")), remoteCount);
}

TEST_F(SyncWalletsTest, ATwoWayMergeNeedsTheLocalKeyToCheckWhatItTakes)
{
    {
        Home home(path("Local.wlt"));
    }
    bool changed = false;
    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote, changed));
    const uint32_t localCount = commitCountOf(path("Local.wlt"));
    log.lines.clear();
    // No password is known and no one can be asked: nothing is merged, and the message says why.
    EXPECT_FALSE(sync(kSyncTwoWay, changed, L"", L""));
    const std::wstring remote = L"Remote.wlt on Folder (" + path("Remote.wlt") + L")";
    EXPECT_EQ(log.count(formatText(resourceText(IDS_SYNCEXCEPTION_LOCKEDFORCHECKS).c_str(), path("Local.wlt").c_str(),
                                   remote.c_str())),
              1u);
    EXPECT_EQ(commitCountOf(path("Local.wlt")), localCount);
}

TEST_F(SyncWalletsTest, AnOlderLocalWalletDropsTheBaseAndDeletesNothing)
{
    {
        Home home(path("Local.wlt"));
    }
    bool changed = false;
    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote, changed));
    std::filesystem::copy_file(scratch.path() / "Local.wlt", scratch.path() / "Older.wlt");
    {
        TestWallet remote(path("Remote.wlt"), 13, L"secret");
        ASSERT_EQ(remote.wallet.providePassword(L"secret"), 0u);
        remote.addCard(L"Remote new", remote.addCategory(L"Remote folder"), L"R");
    }
    {
        // The local wallet moves on, then is restored from the older file.
        TestWallet local(path("Local.wlt"), 13, L"secret");
        ASSERT_EQ(local.wallet.providePassword(L"secret"), 0u);
        local.addCard(L"Lost", local.addCategory(L"Lost folder"), L"x");
    }
    {
        // Sync once so the base stores the larger counter, then restore the older file.
        ASSERT_TRUE(sync(kSyncTwoWay, changed));
        std::filesystem::copy_file(scratch.path() / "Older.wlt", scratch.path() / "Local.wlt",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    log.lines.clear();
    ASSERT_TRUE(sync(kSyncTwoWay, changed));
    EXPECT_EQ(
        log.count(formatText(resourceText(IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC).c_str(), path("Local.wlt").c_str())),
        1u);
    const auto local = contentOf(path("Local.wlt"), L"secret");
    for (const wchar_t* name : {L"Visa", L"Amex", L"Remote new", L"Lost"})
        EXPECT_EQ(local.count(name), 1u) << name;
    EXPECT_EQ(local, contentOf(path("Remote.wlt"), L"secret"));
}

TEST_F(SyncWalletsTest, NothingAndCancelledRuns)
{
    {
        Home home(path("Local.wlt"));
    }
    bool changed = true;
    ASSERT_TRUE(sync(kSyncNothing, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "Remote.wlt"));

    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote, changed));
    const uint32_t localCount = commitCountOf(path("Local.wlt"));
    const std::atomic<bool> cancel{true};
    log.lines.clear();
    ASSERT_TRUE(sync(kSyncTwoWay, changed, L"secret", L"secret", &cancel));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(commitCountOf(path("Local.wlt")), localCount);
}

TEST_F(SyncWalletsTest, AnotherKeyRingWalletMeetsTheLocalKeyOnlyAtTheUsersWord)
{
    {
        Home home(path("Local.wlt"));
    }
    {
        TestWallet remote(path("Remote.wlt"), 13, L"secret");
        remote.addCard(L"Remote card", remote.addCategory(L"Bank"), L"R");
    }
    const uint64_t localKey = synctesting::dataKeyIdOf(path("Local.wlt"));
    // A first sync against a wallet of another data key: another wallet, merged only on a yes.
    bool changed = false;
    EXPECT_FALSE(sync(kSyncTwoWay, changed));
    EXPECT_EQ(log.count(L"different wallet of the same name"), 1u);
    EXPECT_EQ(contentOf(path("Local.wlt"), L"secret").size(), 2u);

    MergeItBoxes yes;
    ASSERT_TRUE(sync(kSyncTwoWay, changed, L"secret", L"secret", nullptr, &yes));
    EXPECT_EQ(log.count(L"re-encrypted"), 1u);
    const auto local = contentOf(path("Local.wlt"), L"secret");
    EXPECT_EQ(local.size(), 3u);
    EXPECT_EQ(local, contentOf(path("Remote.wlt"), L"secret"));
    // The local wallet keeps its data key; the remote was re-encrypted onto it.
    EXPECT_EQ(synctesting::dataKeyIdOf(path("Local.wlt")), localKey);
    EXPECT_EQ(synctesting::dataKeyIdOf(path("Remote.wlt")), localKey);
}

TEST_F(SyncWalletsTest, APasswordChangedOnTheRemoteReachesTheLocalWallet)
{
    {
        Home home(path("Local.wlt"));
    }
    bool changed = false;
    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote, changed));
    {
        TestWallet remote(path("Remote.wlt"), 13, L"secret");
        ASSERT_EQ(remote.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(remote.change([&] { return remote.wallet.setPassword(L"new secret"); }), 0u);
    }
    log.lines.clear();
    ASSERT_TRUE(sync(kSyncTwoWay, changed, L"secret", L"new secret"));
    EXPECT_EQ(log.count(formatText(resourceText(IDS_SYNCLOG_WALLETPASSWORDUPDATED).c_str(), path("Local.wlt").c_str())),
              1u);
    EXPECT_TRUE(opensWith(path("Local.wlt"), L"new secret"));
    EXPECT_FALSE(opensWith(path("Local.wlt"), L"secret"));
}

TEST_F(SyncWalletsTest, PasswordWalletsOfDifferentPasswordsAreRefused)
{
    {
        Home home(path("Local.wlt"), 12, L"one");
    }
    {
        Home home(path("Remote.wlt"), 12, L"two");
    }
    bool changed = true;
    EXPECT_FALSE(sync(kSyncTwoWay, changed, L"one", L"two"));
    EXPECT_FALSE(changed);
    EXPECT_EQ(log.count(resourceText(IDS_SYNCEXCEPTION_DIFFERENTPASSWORDS)), 1u);
}
