// One flipped bit anywhere in the folder's copy of a wallet, a hundred places over the whole file:
// the two-way sync refuses the copy as damaged, naming it, or merges what the bit made so that the
// local wallet stays sound. It never takes the damage for a locked wallet.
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

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Sync;

namespace {

void putBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string textOf(const synctesting::RecordingLog& log)
{
    std::string text;
    for (const auto& line : log.lines)
        text += QString::fromStdWString(line.text).toStdString() + "\n";
    return text;
}

} // namespace

TEST(DamageSweep, EveryFlippedBitIsRefusedOrMergedSoundly)
{
    ScratchFolder scratch;
    const std::wstring home = scratch.file("Home.wlt");
    const std::wstring remote = scratch.file("Remote.wlt");
    const std::wstring base = scratch.file("Home.wlt.lastsync");
    {
        synctesting::TestWallet wallet(home);
        const uint64_t bank = wallet.addCategory(L"Bank");
        const uint64_t cards = wallet.addCategory(L"Cards", bank);
        const uint64_t visa = wallet.addCard(L"Visa", bank, L"4111 1111");
        wallet.addCard(L"Amex", bank, L"3782");
        wallet.addCard(L"Library", cards, L"card 17");
        wallet.addShortcut(L"Visa - Shortcut", cards, visa);
    }
    const auto sync = [&](uint32_t direction, synctesting::RecordingLog& log) {
        AttachedFileManager files;
        LocalWalletView local(home.c_str(), nullptr);
        FolderWalletView folder(remote.c_str(), L"Backup");
        LastSyncView lastSync(TandrelSyncContext::instance(), base.c_str(), true);
        local.setPassword(L"secret");
        bool changed = false;
        const bool ok =
            syncWallets(local, folder, lastSync, files, direction, log, SyncQaLog::instance(), changed, nullptr);
        if (ok) {
            local.finish();
            folder.finish();
            lastSync.finish();
        }
        return ok;
    };
    {
        synctesting::RecordingLog log;
        ASSERT_TRUE(sync(kSyncLocalOverwritesRemote, log));
    }
    {
        // A two-way merge marks the local wallet once; one that changes nothing in it then leaves
        // it byte for byte as it was.
        synctesting::RecordingLog log;
        ASSERT_TRUE(sync(kSyncTwoWay, log));
    }
    const std::vector<uint8_t> homeBytes = bytesOf(home), remoteBytes = bytesOf(remote), baseBytes = bytesOf(base);
    const std::filesystem::path identity = std::filesystem::path(base + L".identity");
    const std::vector<uint8_t> identityBytes = bytesOf(identity.wstring());

    int refused = 0, merged = 0;
    for (size_t at = 0; at < remoteBytes.size(); at += 41) {
        putBytes(home, homeBytes);
        putBytes(base, baseBytes);
        putBytes(identity.wstring(), identityBytes);
        std::vector<uint8_t> damaged = remoteBytes;
        damaged[at] ^= static_cast<uint8_t>(1u << (at % 8));
        putBytes(remote, damaged);

        synctesting::RecordingLog log;
        const bool ok = sync(kSyncTwoWay, log);
        const std::string text = textOf(log);
        SCOPED_TRACE("bit " + std::to_string(at % 8) + " of byte " + std::to_string(at) + ": " + text);
        EXPECT_EQ(synctesting::cardCheckFailures(home, L"secret"), std::vector<std::wstring>{});
        EXPECT_EQ(text.find("locked"), std::string::npos);
        const bool localChanged = bytesOf(home) != homeBytes;
        if (ok) {
            ++merged;
            EXPECT_EQ(localChanged, text.find("Home.wlt was updated") != std::string::npos);
        } else {
            ++refused;
            EXPECT_FALSE(localChanged);
            EXPECT_NE(text.find("is damaged"), std::string::npos);
            EXPECT_NE(text.find(QString::fromStdWString(remote).toStdString()), std::string::npos);
        }
    }
    // Both outcomes were met: the sweep reached the header and records alike.
    EXPECT_GT(refused, 10);
    EXPECT_GT(merged, 10);
}
