// A Sync Now of a wallet whose file stores two cards under one id, on this computer or at the
// location: the pair is refused with what to do about it, and nothing of either copy changes; once
// the file check has repaired it, both cards reach the other copy whole.
#include "base/testing/ScratchFolder.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"
#include "walletdb/testing/StoredCardIds.h"

#include <QString>
#include <gtest/gtest.h>

using namespace Sync;

namespace {

using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

class SharedCardIdSyncTest : public ::testing::Test {
protected:
    // Both computers hold "Alpha" and "Beta" after a first sync; then one file stores Beta under
    // Alpha's id.
    void SetUp() override
    {
        {
            synctesting::TestWallet wallet(home);
            const uint64_t bank = wallet.addCategory(L"Bank");
            alpha = wallet.addCard(L"Alpha", bank, L"alpha notes");
            beta = wallet.addCard(L"Beta", bank, L"beta notes");
        }
        ASSERT_TRUE(sync(kSyncLocalOverwritesRemote));
        ASSERT_TRUE(sync(kSyncTwoWay));
        both = synctesting::contentOf(home, L"secret");
        ASSERT_EQ(both.size(), 2u);
        ASSERT_EQ(synctesting::contentOf(remote, L"secret"), both);
    }

    bool sync(uint32_t direction)
    {
        log.lines.clear();
        AttachedFileManager files;
        LocalWalletView local(home.c_str(), nullptr);
        FolderWalletView folder(remote.c_str(), L"Folder");
        LastSyncView lastSync(TandrelSyncContext::instance(), base.c_str(), true);
        local.setPassword(L"secret");
        folder.setPassword(L"secret");
        bool changed = false;
        const bool ok =
            syncWallets(local, folder, lastSync, files, direction, log, SyncQaLog::instance(), changed, nullptr);
        if (ok) {
            local.finish();
            folder.finish();
            lastSync.finish();
        }
        return ok;
    }

    std::string logText() const
    {
        std::string text;
        for (const auto& line : log.lines)
            text += QString::fromStdWString(line.text).toStdString() + "\n";
        return text;
    }

    // A two-way Sync Now of the pair is refused, naming the copy, and changes no byte of either.
    void expectRefusedNaming(const std::wstring& place)
    {
        const std::vector<uint8_t> homeBytes = bytesOf(home), remoteBytes = bytesOf(remote);
        EXPECT_FALSE(sync(kSyncTwoWay));
        const std::string text = logText();
        const size_t named = text.find(QString::fromStdWString(place).toStdString());
        EXPECT_TRUE(named != std::string::npos && named < text.find("is damaged")) << text;
        EXPECT_NE(text.find("the card \"Alpha\" and the card \"Beta\" share one card id"), std::string::npos) << text;
        EXPECT_NE(text.find("type ::checkfile in the search field"), std::string::npos) << text;
        EXPECT_EQ(bytesOf(home), homeBytes);
        EXPECT_EQ(bytesOf(remote), remoteBytes);
    }

    ScratchFolder scratch;
    const std::wstring home = scratch.file("Home.wlt");
    const std::wstring remote = scratch.file("Remote.wlt");
    const std::wstring base = scratch.file("Home.wlt.lastsync");
    synctesting::RecordingLog log;
    uint64_t alpha = 0, beta = 0;
    Content both;
};

TEST_F(SharedCardIdSyncTest, ALocalWalletStoringTwoCardsUnderOneIdIsRefusedUntilTheCheckRepairsIt)
{
    ASSERT_EQ(walletdbtesting::storeUnderIdOf(home, beta, alpha), 0u);
    expectRefusedNaming(home);
    EXPECT_FALSE(sync(kSyncLocalOverwritesRemote)) << "nor may it replace the location's copy";
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), both);

    {
        synctesting::TestWallet repaired(home);
        ASSERT_EQ(repaired.change([&] { return repaired.wallet.repairRepeatedCardIds(); }), 0u);
    }
    ASSERT_TRUE(sync(kSyncTwoWay)) << logText();
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), both);
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), both);
    // Synchronized again, nothing comes twice.
    ASSERT_TRUE(sync(kSyncTwoWay)) << logText();
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), both);
    EXPECT_EQ(synctesting::cardCheckFailures(remote, L"secret"), std::vector<std::wstring>{});
}

TEST_F(SharedCardIdSyncTest, ALocationsCopyStoringTwoCardsUnderOneIdIsRefused)
{
    ASSERT_EQ(walletdbtesting::storeUnderIdOf(remote, beta, alpha), 0u);
    expectRefusedNaming(remote);
    EXPECT_FALSE(sync(kSyncRemoteOverwritesLocal)) << "nor may it replace the local wallet";
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), both);
}

} // namespace
