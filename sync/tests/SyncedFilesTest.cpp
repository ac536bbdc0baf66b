#include "SyncTestSupport.h"

#include "base/ByteBuffer.h"
#include "base/testing/ScratchFolder.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/delegate/StepCounter.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/driver/SyncDriver.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/testing/PlainRun.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"
#include "walletdb/EmbeddedFileBuffer.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Sync;
using DBWallet::DDCardRec;
using synctesting::RecordingLog;
using synctesting::sampleBytes;
using synctesting::TestWallet;

// Pictures and attachments that a sync copies must open at the other end as the application opens
// them: the copy unlocked with its password, the slot read decrypted.
namespace {

constexpr uint32_t kKeyRingFormat = 13;
constexpr uint32_t kPasswordFormat = 12;

class AgreeingBoxes : public MessageBoxes {
public:
    int walletDoesntExistShouldWeCreateIt(const wchar_t*, const wchar_t*) override { return kAnswerYes; }
    const wchar_t* iPhoneNotReady(const wchar_t*, unsigned) override { return nullptr; }
    int differentWalletShouldWeMergeIt(const wchar_t*, const wchar_t*, DifferentWalletAt) override
    {
        return kAnswerYes;
    }
};

// What a slot of a card reads as, decrypted: its bytes, or the failure's code.
struct OpenedSlot {
    uint32_t code = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const OpenedSlot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const OpenedSlot& slot)
{
    return out << "{code " << slot.code << ", " << slot.bytes.size() << " bytes}";
}

OpenedSlot openedSlot(const std::wstring& path, const wchar_t* name, int slot)
{
    TestWallet wallet(path, kKeyRingFormat, nullptr);
    OpenedSlot content;
    if ((content.code = wallet.wallet.providePassword(L"secret")))
        return content;
    DDCardRec card;
    const uint64_t id = wallet.cardId(name);
    if (!id || (content.code = wallet.getCard(id, card)))
        return {id ? content.code : 46, {}};
    DBWallet::EmbeddedFileBuffer file;
    if ((content.code = card.ReadEmbeddedFile(wallet.wallet, slot, file, true)))
        return content;
    content.bytes.assign(file.payload(), file.payload() + file.length());
    return content;
}

struct FileSyncCase {
    const char* name;
    uint32_t format;
};

class SyncedFiles : public ::testing::TestWithParam<FileSyncCase> {
protected:
    std::wstring path(const char* name) const { return scratch.file(name); }

    bool sync(uint32_t direction)
    {
        AttachedFileManager files;
        LocalWalletView local(path("Local.wlt").c_str(), nullptr);
        FolderWalletView remote(path("Remote.wlt").c_str(), L"Folder");
        LastSyncView base(TandrelSyncContext::instance(), path("Local.wlt.lastsync").c_str(), true);
        local.setPassword(L"secret");
        remote.setPassword(L"secret");
        AgreeingBoxes yes;
        bool changed = false;
        const bool result =
            syncWallets(local, remote, base, files, direction, log, SyncQaLog::instance(), changed, nullptr, &yes);
        if (result)
            base.finish();
        return result;
    }

    // A two-way run of the sync driver between Local.wlt and the copy in the folder Remote, as the
    // application starts it; the user agrees to make a missing copy.
    void runDriver(const char* copyName)
    {
        std::filesystem::create_directories(scratch.path() / "Remote");
        FolderSyncLocation location(L"Remote", scratch.file("Remote").c_str());
        SyncLinkList links(1);
        SyncLinkInfo& record = links.front();
        record.walletPath = path("Local.wlt");
        record.location = location.getLocation();
        record.kind = kLocationFolder;
        record.syncLocation = &location;
        record.syncDataFolderName = L"Folder-0123456789abcdef";
        StepCounter steps;
        steps.total = 2;
        std::atomic<bool> cancelled{false};
        PasswordPrompter prompter(nullptr);
        prompter.preload(L"Local", L"secret");
        AgreeingBoxes yes;
        runSyncDriver(links, synctesting::plainRun(), cancelled, log, &yes, steps, &prompter);
        EXPECT_EQ(record.state, kLinkHealthy);
        ASSERT_TRUE(std::filesystem::exists(scratch.path() / copyName));
    }

    // A card with both files in the wallet at the path (made when missing).
    void addFiledCard(const char* walletName, const wchar_t* cardName, uint8_t seed, uint32_t format = 0)
    {
        TestWallet wallet(path(walletName), format ? format : GetParam().format, L"secret");
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        const auto embed = [](TestWallet& into, DDCardRec& card, int slot, const std::vector<uint8_t>& bytes,
                              const wchar_t* name) {
            return card.EmbedFileData(into.wallet, slot, bytes.data(), uint32_t(bytes.size()), name, true);
        };
        const uint64_t id = wallet.addCard(cardName, wallet.addCategory(L"Files"), L"notes", [&](DDCardRec& card) {
            if (const uint32_t code = embed(wallet, card, DDCardRec::SLOT_PICTURE, pictureOf(seed), L"cat.png"))
                return code;
            return embed(wallet, card, DDCardRec::SLOT_ATTACHMENT, attachmentOf(seed), L"doc.pdf");
        });
        ASSERT_NE(id, 0u);
    }

    static std::vector<uint8_t> pictureOf(uint8_t seed) { return sampleBytes(3000, seed); }
    static std::vector<uint8_t> attachmentOf(uint8_t seed) { return sampleBytes(5000, uint8_t(seed + 100)); }

    void expectFiles(const char* walletName, const wchar_t* cardName, uint8_t seed)
    {
        EXPECT_EQ(openedSlot(path(walletName), cardName, DDCardRec::SLOT_PICTURE), (OpenedSlot{0, pictureOf(seed)}))
            << walletName;
        EXPECT_EQ(openedSlot(path(walletName), cardName, DDCardRec::SLOT_ATTACHMENT),
                  (OpenedSlot{0, attachmentOf(seed)}))
            << walletName;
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

} // namespace

TEST_P(SyncedFiles, ATwoWayFirstSyncToANewCopy)
{
    addFiledCard("Local.wlt", L"Both", 1);
    runDriver("Remote/Local.wlt");
    expectFiles("Remote/Local.wlt", L"Both", 1);
    expectFiles("Local.wlt", L"Both", 1);
    // The next run merges the two.
    addFiledCard("Remote/Local.wlt", L"From the copy", 2);
    runDriver("Remote/Local.wlt");
    expectFiles("Local.wlt", L"From the copy", 2);
}

TEST_P(SyncedFiles, AOneWayCopy)
{
    addFiledCard("Local.wlt", L"Both", 1);
    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote));
    expectFiles("Remote.wlt", L"Both", 1);
}

TEST_P(SyncedFiles, TwoWalletsOfTheSameKeyMerge)
{
    addFiledCard("Local.wlt", L"Local card", 1);
    std::filesystem::copy_file(scratch.path() / "Local.wlt", scratch.path() / "Remote.wlt");
    addFiledCard("Local.wlt", L"Local later", 2);
    addFiledCard("Remote.wlt", L"Remote card", 3);
    ASSERT_TRUE(sync(kSyncTwoWay));
    for (const char* wallet : {"Local.wlt", "Remote.wlt"}) {
        expectFiles(wallet, L"Local card", 1);
        expectFiles(wallet, L"Local later", 2);
        expectFiles(wallet, L"Remote card", 3);
    }
}

TEST_P(SyncedFiles, TwoWalletsMadeApartMerge)
{
    addFiledCard("Local.wlt", L"Local card", 1);
    addFiledCard("Remote.wlt", L"Remote card", 2);
    ASSERT_TRUE(sync(kSyncTwoWay));
    for (const char* wallet : {"Local.wlt", "Remote.wlt"}) {
        expectFiles(wallet, L"Local card", 1);
        expectFiles(wallet, L"Remote card", 2);
    }
}

TEST_P(SyncedFiles, WalletsOfTheOtherFormatMerge)
{
    // Wallets of two key types are merged unlocked: the files are decrypted and encrypted again.
    addFiledCard("Local.wlt", L"Local card", 1);
    const uint32_t other = GetParam().format == kKeyRingFormat ? kPasswordFormat : kKeyRingFormat;
    addFiledCard("Remote.wlt", L"Remote card", 2, other);
    ASSERT_TRUE(sync(kSyncTwoWay));
    for (const char* wallet : {"Local.wlt", "Remote.wlt"}) {
        expectFiles(wallet, L"Local card", 1);
        expectFiles(wallet, L"Remote card", 2);
    }
}

TEST_P(SyncedFiles, LaterRoundsAgainstTheLastSync)
{
    addFiledCard("Local.wlt", L"First", 1);
    ASSERT_TRUE(sync(kSyncLocalOverwritesRemote));
    addFiledCard("Remote.wlt", L"From the remote", 2);
    addFiledCard("Local.wlt", L"From here", 3);
    ASSERT_TRUE(sync(kSyncTwoWay));
    ASSERT_TRUE(sync(kSyncTwoWay));
    for (const char* wallet : {"Local.wlt", "Remote.wlt"}) {
        expectFiles(wallet, L"First", 1);
        expectFiles(wallet, L"From the remote", 2);
        expectFiles(wallet, L"From here", 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SyncedFiles,
                         ::testing::Values(FileSyncCase{"KeyRing", kKeyRingFormat},
                                           FileSyncCase{"Password", kPasswordFormat}),
                         [](const auto& info) { return std::string(info.param.name); });
