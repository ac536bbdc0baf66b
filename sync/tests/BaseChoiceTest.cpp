#include "base/testing/ScratchFolder.h"
#include "sync/bases/KeptBases.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Sync;
using synctesting::RecordingLog;
using synctesting::TestWallet;

namespace {

// Which base the next merge of a computer's wallet with the folder's copy ("Remote.wlt") finds,
// each computer with its own wallet and last-sync copy, as the driver builds their views.
class BaseChoiceTest : public ::testing::Test {
protected:
    std::wstring path(const std::string& name) const { return scratch.file(name.c_str()); }

    void syncTwoWay(const std::string& local)
    {
        AttachedFileManager files;
        LocalWalletView localView(path(local).c_str(), nullptr);
        FolderWalletView remote(path("Remote.wlt").c_str(), L"Folder");
        LastSyncView base(TandrelSyncContext::instance(), path(local + ".lastsync").c_str(), true);
        localView.setPassword(L"secret");
        remote.setPassword(L"secret");
        bool changed = false;
        ASSERT_TRUE(
            syncWallets(localView, remote, base, files, kSyncTwoWay, log, SyncQaLog::instance(), changed, nullptr));
        base.finish();
    }

    Descent descentOf(const std::string& local)
    {
        AttachedFileManager files;
        LocalWalletView localView(path(local).c_str(), nullptr);
        FolderWalletView remote(path("Remote.wlt").c_str(), L"Folder");
        LastSyncView base(TandrelSyncContext::instance(), path(local + ".lastsync").c_str(), true);
        for (WalletView* view : {static_cast<WalletView*>(&localView), static_cast<WalletView*>(&remote),
                                 static_cast<WalletView*>(&base)}) {
            view->setLog(&log);
            view->setAttachedFiles(&files);
        }
        localView.setPassword(L"secret");
        remote.setPassword(L"secret");
        localView.open(kOpenReadWrite);
        remote.open(kOpenReadWrite);
        base.open(kOpenOrCreate);
        const Descent descent = findAncestry(base, remote, localView.copyMarks());
        localView.close(false);
        remote.close(false);
        base.close(false);
        return descent;
    }

    // The user adds a card to the wallet file.
    void addCard(const std::string& wallet, const wchar_t* name)
    {
        TestWallet edited(path(wallet), 13, L"secret");
        ASSERT_EQ(edited.wallet.providePassword(L"secret"), 0u);
        ASSERT_NE(edited.addCard(name, edited.addCategory(L"Bank"), L"notes"), 0u);
    }

    void copyFile(const std::string& from, const std::string& to)
    {
        std::filesystem::copy_file(scratch.path() / from, scratch.path() / to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // This computer's wallet, synced with the folder twice (its first sync makes the copy).
    void SetUp() override
    {
        {
            TestWallet home(path("Local.wlt"), 13, L"secret");
            home.addCard(L"Visa", home.addCategory(L"Bank"), L"1111");
        }
        copyFile("Local.wlt", "Unsynced.wlt");
        copyFile("Local.wlt", "Remote.wlt");
        syncTwoWay("Local.wlt");
        addCard("Local.wlt", L"Amex");
        syncTwoWay("Local.wlt");
    }

    ScratchFolder scratch;
    RecordingLog log;
};

} // namespace

TEST_F(BaseChoiceTest, TheLastSyncCopyWhereTheCopyDescendsFromIt)
{
    EXPECT_EQ(descentOf("Local.wlt").ancestry, Ancestry::LastBase);
    // Another computer took the copy, changed it and wrote it back: its write descends from this one's.
    copyFile("Remote.wlt", "Other.wlt");
    addCard("Other.wlt", L"Diners");
    syncTwoWay("Other.wlt");
    const Descent descent = descentOf("Local.wlt");
    EXPECT_EQ(descent.ancestry, Ancestry::LastBase);
    EXPECT_FALSE(descent.sharedWriter);
    EXPECT_FALSE(descent.staleBase);
}

TEST_F(BaseChoiceTest, AnEarlierBaseWhereAReplicaWrittenApartTookTheLastUploadsPlace)
{
    // The other computer's replica still holds this computer's first upload when it writes.
    copyFile("Remote.wlt", "Replica.wlt");
    addCard("Local.wlt", L"Diners");
    syncTwoWay("Local.wlt");
    copyFile("Replica.wlt", "Remote.wlt");
    copyFile("Replica.wlt", "Other.wlt");
    addCard("Other.wlt", L"Discover");
    syncTwoWay("Other.wlt");
    const Descent descent = descentOf("Local.wlt");
    EXPECT_EQ(descent.ancestry, Ancestry::EarlierBase);
    EXPECT_FALSE(descent.earlierPath.empty());
}

TEST_F(BaseChoiceTest, TheCopyItselfWhereTheRecordIsLostButTheLocalWalletTookIt)
{
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        if (entry.path().filename().string().rfind("Local.wlt.lastsync", 0) == 0)
            std::filesystem::remove_all(entry.path());
    EXPECT_EQ(descentOf("Local.wlt").ancestry, Ancestry::CopyIsBase);
}

TEST_F(BaseChoiceTest, NoneWhereTheCopyWasPutThereFromElsewhere)
{
    // A hand copy of the wallet from before it was ever synced: nothing shows descent.
    copyFile("Unsynced.wlt", "Remote.wlt");
    EXPECT_EQ(descentOf("Local.wlt").ancestry, Ancestry::NotShown);
}
