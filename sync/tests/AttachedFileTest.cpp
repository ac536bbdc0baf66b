/*
 * Checks how files attached to cards travel from one wallet to another. Loading a BufferedCard
 * registers its files with an AttachedFileManager and leaves short ids in the card; writeFiles()
 * later turns those ids back into files in the target wallet. An id means something only to the
 * manager that gave it, so loading and writing must share one. The first fixture moves cards by
 * hand between two wallets, and the second lets syncWallets() do it for a pair of files.
 */
#include "base/ByteBuffer.h"
#include "base/testing/ScratchFolder.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/contents/BufferedCard.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"
#include "walletdb/EmbeddedFileBuffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Sync;
using DBWallet::DDCardRec;
using synctesting::sampleBytes;
using synctesting::TestWallet;

namespace {

// Uses EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and work only
// in void functions.
std::vector<uint8_t> readSlot(TestWallet& wallet, uint64_t id, int slot)
{
    DDCardRec card;
    EXPECT_EQ(wallet.getCard(id, card), 0u);
    DBWallet::EmbeddedFileBuffer file;
    EXPECT_EQ(card.ReadEmbeddedFile(wallet.wallet, slot, file, true), 0u);
    return std::vector<uint8_t>(file.payload(), file.payload() + file.length());
}

// Meant to be called from the edit callback of addCard(), where the wallet's transaction is
// already open.
uint32_t embed(TestWallet& wallet, DDCardRec& card, int slot, const std::vector<uint8_t>& bytes, const wchar_t* name)
{
    return card.EmbedFileData(wallet.wallet, slot, bytes.data(), uint32_t(bytes.size()), name, true);
}

// Whether the card holds an embedded file in the slot, in the wallet file as stored.
bool holdsFileInSlot(const std::wstring& path, uint64_t id, int slot)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    DDCardRec card;
    ByteBuffer record;
    // Each call gives 0 on success, so the chain goes on only while the steps work. A true result
    // proves that a record exists, not that the file is whole: a copy holding only the head passes
    // as well, as the last test shows.
    const bool holds = !wallet.openFile(path.c_str(), created, 4, 0) && !wallet.providePassword(L"secret") &&
                       !wallet.getCard(id, card) && !card.GetEmbeddedFileRecord(wallet, slot, record);
    wallet.close();
    return holds;
}

// Gives null when nothing was thrown, which EXPECT_STREQ reports as a mismatch against any key.
// The pointer is used after the exception is gone, so getKey() must return text that outlives it.
// Other exception types pass through and fail the test.
const wchar_t* keyOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SyncException& exception) {
        return exception.getKey();
    }
    return nullptr;
}

// Two wallets and one manager: From holds the cards with files, and To starts with an empty
// category. load() takes a card out of From, and write() puts it into To.
class AttachedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        category = from.addCategory(L"Files");
        // The picture is embedded first and the attachment second. A failing picture ends the
        // edit, addCard() then returns 0, and the ASSERT below stops the test.
        both = from.addCard(L"Both", category, L"notes", [&](DDCardRec& r) {
            if (const uint32_t code = embed(from, r, DDCardRec::SLOT_PICTURE, picture, L"cat.png"))
                return code;
            return embed(from, r, DDCardRec::SLOT_ATTACHMENT, attachment, L"doc.pdf");
        });
        // The same bytes under the same name as the picture of the first card, so that the tests
        // can see whether the manager keeps them once or twice.
        samePicture = from.addCard(L"Same picture", category, nullptr, [&](DDCardRec& r) {
            return embed(from, r, DDCardRec::SLOT_PICTURE, picture, L"cat.png");
        });
        ASSERT_NE(both, 0u);
        ASSERT_NE(samePicture, 0u);
        toCategory = to.addCategory(L"Files");
    }

    std::unique_ptr<BufferedCard> load(uint64_t id, bool byReference)
    {
        DDCardRec stored;
        EXPECT_EQ(from.getCard(id, stored), 0u);
        auto card = std::make_unique<BufferedCard>(&from.wallet, stored, &files, byReference);
        // Category ids are drawn anew for each wallet, so the id from From would name nothing in
        // To.
        card->setCategoryId(static_cast<int64_t>(toCategory));
        return card;
    }

    uint32_t write(BufferedCard& card)
    {
        // writeFiles() has to come first: it puts the target wallet's files into the card, and
        // addCard() then stores the card that refers to them. Both belong to one transaction.
        return to.change([&] {
            card.writeFiles(to.wallet, files);
            return to.wallet.addCard(card, true);
        });
    }

    // Declared before the wallets because they take their paths from it. Members are destroyed in
    // reverse order, so both wallets are closed before the folder object goes.
    ScratchFolder scratch;
    TestWallet from{scratch.file("From.wlt")};
    TestWallet to{scratch.file("To.wlt")};
    AttachedFileManager files;
    // Size and seed both differ from the attachment's, so files swapped between the slots cannot
    // compare equal.
    const std::vector<uint8_t> picture = sampleBytes(3000, 1);
    const std::vector<uint8_t> attachment = sampleBytes(5000, 2);
    uint64_t category = 0, toCategory = 0, both = 0, samePicture = 0;
};

} // namespace

TEST_F(AttachedFiles, ABufferedCardHoldsFileIdsInPlaceOfItsFiles)
{
    const auto loaded = load(both, false);
    const BufferedCard& card = *loaded;
    EXPECT_EQ(card.GetFieldPtr(DDCardRec::PICTURE_PATH), nullptr);
    EXPECT_EQ(card.GetFieldPtr(DDCardRec::ATTACHMENT_PATH), nullptr);
    // The top bit marks an id and the rest counts entries from 1, so the picture, read first, gets
    // 0x8001 and the attachment 0x8002.
    EXPECT_EQ(card.ShortFieldValue(BufferedCard::PICTURE_ID), 0x8001);
    EXPECT_EQ(card.ShortFieldValue(BufferedCard::ATTACHMENT_ID), 0x8002);
    // Decrypted on the way in.
    EXPECT_FALSE(card.isEncrypted());

    // The same picture under the same name is one entry.
    const auto otherCard = load(samePicture, false);
    const BufferedCard& other = *otherCard;
    EXPECT_EQ(other.ShortFieldValue(BufferedCard::PICTURE_ID), 0x8001);
    // A card without an attachment has no id field at all, not one holding zero.
    EXPECT_EQ(other.GetFieldPtr(BufferedCard::ATTACHMENT_ID), nullptr);
    // Three files were read from the two cards, but the shared picture counts once.
    EXPECT_EQ(files.entryCount(), 2u);
    EXPECT_EQ(files.getEntry(0x8001).name, L"cat.png");
    EXPECT_NE(files.getEmbeddedFile(0x8002), nullptr);
}

TEST_F(AttachedFiles, WrittenCardsGetTheSameFilesInTheOtherWallet)
{
    auto card = load(both, false);
    ASSERT_EQ(write(*card), 0u);
    // The card keeps its id when it is written, so the id from From finds it in To.
    EXPECT_EQ(readSlot(to, both, DDCardRec::SLOT_PICTURE), picture);
    EXPECT_EQ(readSlot(to, both, DDCardRec::SLOT_ATTACHMENT), attachment);

    // By reference the written card refers to the file the wallet already holds.
    auto byReference = load(samePicture, true);
    ASSERT_EQ(write(*byReference), 0u);
    DDCardRec first, second;
    ASSERT_EQ(to.getCard(both, first), 0u);
    ASSERT_EQ(to.getCard(samePicture, second), 0u);
    // Equal file ids mean that both cards point at one stored picture. This works only because the
    // first card was written before, which brought the picture into To.
    EXPECT_EQ(second.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE), first.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE));
    EXPECT_EQ(readSlot(to, samePicture, DDCardRec::SLOT_PICTURE), picture);
}

TEST_F(AttachedFiles, ADecryptedFileIsNeverStoredPlainInALockedWallet)
{
    auto card = load(both, false);
    // Locked after the card was loaded: the manager already holds the files decrypted, while the
    // target can no longer encrypt them.
    to.wallet.lock();
    std::vector<uint8_t> stored;
    const uint32_t code = to.change([&] {
        EXPECT_STREQ(keyOf([&] { card->writeFiles(to.wallet, files); }), IDS_SYNCEXCEPTION_UPDATEORADDEMBEDDED);
        DBWallet::EmbeddedFileBuffer file;
        // Looks into the slot after the refusal, still inside the transaction, for a picture that
        // was stored before the exception came. The bytes are copied out because the buffer ends
        // with the callback.
        if (card->ReadEmbeddedFile(to.wallet, DDCardRec::SLOT_PICTURE, file, false) == 0)
            stored.assign(file.payload(), file.payload() + file.length());
        // A non-zero code, so the attempt does not end as a successful change. Getting the same 1
        // back below also shows that the transaction was ended with the callback's own code.
        return uint32_t(1);
    });
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(stored.empty()) << "the picture was stored in the clear";
}

TEST_F(AttachedFiles, LinkedFiles)
{
    // This card carries only a path, with no embedded data, so loading it gives an entry without
    // file bytes.
    DDCardRec linked;
    ASSERT_EQ(linked.CreateCard(L"Linked", toCategory, 0, ~uint64_t(0)), 0u);
    ASSERT_EQ(linked.SetCharField(DDCardRec::PICTURE_PATH, L"/pics/linked.png"), 0u);
    BufferedCard picture(&from.wallet, linked, &files, false);
    // A linked file gets an id like any other, but there is no buffer behind it.
    EXPECT_EQ(files.getEmbeddedFile(picture.ShortFieldValue(BufferedCard::PICTURE_ID)), nullptr);
    ASSERT_EQ(write(picture), 0u);
    DDCardRec stored;
    ASSERT_EQ(to.getCard(picture.getCardId(), stored), 0u);
    wchar_t path[64];
    ASSERT_TRUE(stored.GetCharField(DDCardRec::PICTURE_PATH, path, 64));
    EXPECT_EQ(std::wstring(path), L"/pics/linked.png");

    // A linked attachment cannot travel.
    ASSERT_EQ(linked.SetCharField(DDCardRec::ATTACHMENT_PATH, L"/docs/a.pdf"), 0u);
    BufferedCard attachment(&from.wallet, linked, &files, false);
    // The linked picture is still on the card and known to the manager as 0x8001, so the
    // attachment becomes the second entry. Loading accepts it, and only writing refuses.
    EXPECT_EQ(attachment.ShortFieldValue(BufferedCard::ATTACHMENT_ID), 0x8002);
    EXPECT_STREQ(keyOf([&] { attachment.writeFiles(to.wallet, files); }), IDS_SYNCEXCEPTION_LINKEDATTACHMENT);
}

TEST_F(AttachedFiles, InvalidIdsAreRefused)
{
    // The card is dropped at once, but its two entries stay in the manager, which makes 0x8001 and
    // 0x8002 the valid ids here.
    load(both, false);
    // An id without the top bit has an error key of its own. The other two have the bit but name
    // no entry: 0x8000 counts as entry 0, though counting starts at 1, and 0x8003 is one past the
    // last.
    EXPECT_STREQ(keyOf([&] { files.getEntry(0x0001); }), IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID_LEFTMOSTBIT);
    EXPECT_STREQ(keyOf([&] { files.getEntry(0x8000); }), IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID);
    EXPECT_STREQ(keyOf([&] { files.getEntry(0x8003); }), IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID);
    EXPECT_NO_THROW(files.getEntry(0x8002));
}

TEST_F(AttachedFiles, CardsWithoutFilesOrCopiedWithoutThemHaveNoIds)
{
    DDCardRec plain;
    ASSERT_EQ(plain.CreateCard(L"Plain", toCategory, 0, ~uint64_t(0)), 0u);
    // Loaded with a manager like the other cards, so the missing id fields come from the card
    // having no files.
    const BufferedCard card(&from.wallet, plain, &files, false);
    EXPECT_EQ(card.GetFieldPtr(BufferedCard::PICTURE_ID), nullptr);
    EXPECT_EQ(card.GetFieldPtr(BufferedCard::ATTACHMENT_ID), nullptr);

    const auto loaded = load(both, false);
    const BufferedCard& withFiles = *loaded;
    // The second argument decides whether the copy keeps the file ids. The source is the same
    // loaded card in both cases, so the difference comes from that flag alone.
    const BufferedCard withoutFiles(withFiles, false, false);
    EXPECT_EQ(withoutFiles.GetFieldPtr(BufferedCard::PICTURE_ID), nullptr);
    EXPECT_EQ(withoutFiles.GetFieldPtr(BufferedCard::ATTACHMENT_ID), nullptr);
    const BufferedCard keptFiles(withFiles, true, false);
    EXPECT_EQ(keptFiles.ShortFieldValue(BufferedCard::PICTURE_ID), 0x8001);
}

TEST(AttachedFileManager, RefusesMoreEntriesThanIdsCanName)
{
    ScratchFolder scratch;
    TestWallet wallet(scratch.file("W.wlt"));
    AttachedFileManager manager;
    DDCardRec card;
    ASSERT_EQ(card.CreateCard(L"Many", 1, 0, ~uint64_t(0)), 0u);
    // One card is used again with a new path each time, and each new path makes a new entry. i = 0
    // gives 0x8001, so the loop ends with the manager exactly full.
    for (uint32_t i = 0; i < AttachedFileManager::kMaxEntries; ++i) {
        ASSERT_EQ(card.SetCharField(DDCardRec::PICTURE_PATH, (L"/p/" + std::to_wstring(i)).c_str()), 0u);
        ASSERT_EQ(manager.getFileId(wallet.wallet, card, true), 0x8000 | (i + 1));
    }
    ASSERT_EQ(card.SetCharField(DDCardRec::PICTURE_PATH, L"/p/one too many"), 0u);
    // keyOf() would return the key alone, and here the message text is checked too. FAIL() catches
    // the case where nothing is thrown.
    try {
        manager.getFileId(wallet.wallet, card, true);
        FAIL() << "no exception";
    } catch (const SyncException& exception) {
        EXPECT_TRUE(exception.isKey(IDS_SYNCEXCEPTION_EMBEDDEDFILEMANAGERERROR));
        EXPECT_NE(std::wstring(exception.getMessage()).find(L"31"), std::wstring::npos);
        EXPECT_NE(std::wstring(exception.getMessage()).find(L"Many"), std::wstring::npos);
    }
    // Known names still answer.
    ASSERT_EQ(card.SetCharField(DDCardRec::PICTURE_PATH, L"/p/7"), 0u);
    // This path was added with i = 7, so its id is 0x8000 | 8. A full manager must look for a
    // known file before it refuses a new one.
    EXPECT_EQ(manager.getFileId(wallet.wallet, card, true), 0x8008);
}

// What a pair's merge hands on: the three views read and write the cards' files through the
// manager, and none keeps it once the merge is over.
class AttachedFilesOfAPair : public ::testing::Test {
protected:
    // The folder holds the same wallet as it was before the card with files was added here.
    void SetUp() override
    {
        uint64_t category = 0;
        {
            // The inner scope closes the wallet before the file is copied.
            TestWallet home(scratch.file("Home.wlt"));
            category = home.addCategory(L"Files");
        }
        std::filesystem::copy_file(scratch.path() / "Home.wlt", scratch.path() / "Folder.wlt");
        // Opened with a null password so that the existing one is not set again; the wallet then
        // has to be unlocked before a card can be added.
        TestWallet home(scratch.file("Home.wlt"), 13, nullptr);
        ASSERT_EQ(home.wallet.providePassword(L"secret"), 0u);
        card = home.addCard(L"Both", category, L"notes", [&](DDCardRec& r) {
            if (const uint32_t code = embed(home, r, DDCardRec::SLOT_PICTURE, picture, L"cat.png"))
                return code;
            return embed(home, r, DDCardRec::SLOT_ATTACHMENT, attachment, L"doc.pdf");
        });
        ASSERT_NE(card, 0u);
    }

    ScratchFolder scratch;
    const std::vector<uint8_t> picture = sampleBytes(3000, 1);
    const std::vector<uint8_t> attachment = sampleBytes(5000, 2);
    // The id of the card that only Home.wlt holds when a test starts.
    uint64_t card = 0;
};

TEST_F(AttachedFilesOfAPair, TheMergeCarriesTheFilesThroughTheManagerItIsHanded)
{
    AttachedFileManager files;
    synctesting::RecordingLog log;
    LocalWalletView local(scratch.file("Home.wlt").c_str(), nullptr);
    FolderWalletView folder(scratch.file("Folder.wlt").c_str(), L"Folder");
    // SetUp() makes no last-sync file, so the pair has no earlier sync to compare with.
    LastSyncView base(TandrelSyncContext::instance(), scratch.file("Home.wlt.lastsync").c_str(), true);
    local.setPassword(L"secret");
    bool changed = false;
    folder.setPassword(L"secret");
    ASSERT_TRUE(syncWallets(local, folder, base, files, kSyncTwoWay, log, SyncQaLog::instance(), changed, nullptr));
    EXPECT_FALSE(log.hasErrors());
    // The picture and the attachment of the one card that was added.
    EXPECT_EQ(files.entryCount(), 2u);
    for (WalletView* view : std::initializer_list<WalletView*>{&local, &folder, &base})
        EXPECT_EQ(view->attachedFiles(), nullptr);
    // The views are finished before the checks below, which open Folder.wlt again by its path and
    // see only what the file holds.
    local.finish();
    folder.finish();
    base.finish();
    EXPECT_TRUE(holdsFileInSlot(scratch.file("Folder.wlt"), card, DDCardRec::SLOT_PICTURE));
    EXPECT_TRUE(holdsFileInSlot(scratch.file("Folder.wlt"), card, DDCardRec::SLOT_ATTACHMENT));
}

TEST_F(AttachedFilesOfAPair, AViewHandedNoManagerRefusesToReadACardRatherThanDropItsFiles)
{
    // The view is opened directly and not through syncWallets(), so no manager is ever handed to
    // it.
    LocalWalletView local(scratch.file("Home.wlt").c_str(), nullptr);
    local.setPassword(L"secret");
    local.open(kOpenReadWrite);
    ASSERT_TRUE(local.unlock(nullptr));
    BufferedCard read;
    // Reading without a manager has to fail loudly: a card returned without its files could be
    // written back later and lose them.
    EXPECT_STREQ(keyOf([&] { local.getCard(static_cast<int64_t>(card), read); }), IDS_SYNCEXCEPTION_BUFFEREDCARD);
    local.close(false);
}

TEST_F(AttachedFiles, AFileFirstReadFromACopyHoldingItsHeadOnlyTakesItsBytesFromTheWalletHoldingThem)
{
    // A last-sync copy keeps each file by reference: its record is the file's head alone.
    TestWallet headOnly{scratch.file("HeadOnly.wlt")};
    const uint64_t headOnlyCategory = headOnly.addCategory(L"Files");
    // Loaded by reference, so writing it stores no full copy of a file that the target wallet does
    // not hold.
    auto byReference = load(both, true);
    byReference->setCategoryId(static_cast<int64_t>(headOnlyCategory));
    ASSERT_EQ(headOnly.change([&] {
        byReference->writeFiles(headOnly.wallet, files);
        return headOnly.wallet.addCard(*byReference, true);
    }),
              0u);
    DDCardRec head, full;
    ASSERT_EQ(headOnly.getCard(both, head), 0u);
    ByteBuffer headRecord;
    ASSERT_EQ(head.GetEmbeddedFileRecord(headOnly.wallet, DDCardRec::SLOT_PICTURE, headRecord), 0u);
    // The rest of the test means something only if this copy really lacks the file's bytes, so
    // that is settled first.
    ASSERT_EQ(headRecord.size(), size_t(DDCardRec::EMBEDDED_HEAD));

    // A merge that meets the copy's card before the wallet's still carries the picture whole.
    headOnly.wallet.lock();
    // A new manager is needed, because the fixture's one already got the full picture when the
    // card was loaded from From.
    AttachedFileManager merge;
    // Read first on purpose: it makes the entries while only the heads are at hand. The card from
    // From then meets entries that already exist and has to supply the missing bytes.
    const BufferedCard base(&headOnly.wallet, head, &merge, true);
    ASSERT_EQ(from.getCard(both, full), 0u);
    BufferedCard mine(&from.wallet, full, &merge, false);
    // The same id shows that both cards share one entry, so the picture written below comes from
    // the entry that began with a head alone.
    EXPECT_EQ(mine.ShortFieldValue(BufferedCard::PICTURE_ID), base.ShortFieldValue(BufferedCard::PICTURE_ID));
    mine.setCategoryId(static_cast<int64_t>(toCategory));
    ASSERT_EQ(to.change([&] {
        mine.writeFiles(to.wallet, merge);
        return to.wallet.addCard(mine, true);
    }),
              0u);
    // Compares all 3000 bytes, so a picture written from the head alone would fail here.
    EXPECT_EQ(readSlot(to, both, DDCardRec::SLOT_PICTURE), picture);
    EXPECT_EQ(readSlot(to, both, DDCardRec::SLOT_ATTACHMENT), attachment);
}
