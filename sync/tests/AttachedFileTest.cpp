#include "base/testing/ScratchFolder.h"
#include "sync/AttachedFileManager.h"
#include "sync/BufferedCard.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "walletdb/EmbeddedFileBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sync;
using DBWallet::DDCardRec;
using synctesting::sampleBytes;
using synctesting::TestWallet;

namespace {

std::vector<uint8_t> readSlot(TestWallet& wallet, uint64_t id, int slot)
{
    DDCardRec card;
    EXPECT_EQ(wallet.getCard(id, card), 0u);
    DBWallet::EmbeddedFileBuffer file;
    EXPECT_EQ(card.ReadEmbeddedFile(wallet.wallet, slot, file, true), 0u);
    return std::vector<uint8_t>(file.payload(), file.payload() + file.length());
}

uint32_t embed(TestWallet& wallet, DDCardRec& card, int slot, const std::vector<uint8_t>& bytes, const wchar_t* name)
{
    return card.EmbedFileData(wallet.wallet, slot, bytes.data(), uint32_t(bytes.size()), name, true);
}

const wchar_t* keyOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SyncException& exception) {
        return exception.getKey();
    }
    return nullptr;
}

class AttachedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        category = from.addCategory(L"Files");
        both = from.addCard(L"Both", category, L"notes", [&](DDCardRec& r) {
            if (const uint32_t code = embed(from, r, DDCardRec::SLOT_PICTURE, picture, L"cat.png"))
                return code;
            return embed(from, r, DDCardRec::SLOT_ATTACHMENT, attachment, L"doc.pdf");
        });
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
        auto card = std::make_unique<BufferedCard>(&from.wallet, stored, true, byReference);
        card->setCategoryId(static_cast<int64_t>(toCategory));
        return card;
    }

    uint32_t write(BufferedCard& card)
    {
        return to.change([&] {
            card.writeFiles(to.wallet);
            return to.wallet.addCard(card, true);
        });
    }

    ScratchFolder scratch;
    TestWallet from{scratch.file("From.wlt")};
    TestWallet to{scratch.file("To.wlt")};
    AttachedFileManager::Scope files;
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
    EXPECT_EQ(card.ShortFieldValue(BufferedCard::PICTURE_ID), 0x8001);
    EXPECT_EQ(card.ShortFieldValue(BufferedCard::ATTACHMENT_ID), 0x8002);
    // Decrypted on the way in.
    EXPECT_FALSE(card.isEncrypted());

    // The same picture under the same name is one entry.
    const auto otherCard = load(samePicture, false);
    const BufferedCard& other = *otherCard;
    EXPECT_EQ(other.ShortFieldValue(BufferedCard::PICTURE_ID), 0x8001);
    EXPECT_EQ(other.GetFieldPtr(BufferedCard::ATTACHMENT_ID), nullptr);
    EXPECT_EQ(files.manager().entryCount(), 2u);
    EXPECT_EQ(files.manager().getEntry(0x8001).name, L"cat.png");
    EXPECT_NE(files.manager().getEmbeddedFile(0x8002), nullptr);
}

TEST_F(AttachedFiles, WrittenCardsGetTheSameFilesInTheOtherWallet)
{
    auto card = load(both, false);
    ASSERT_EQ(write(*card), 0u);
    EXPECT_EQ(readSlot(to, both, DDCardRec::SLOT_PICTURE), picture);
    EXPECT_EQ(readSlot(to, both, DDCardRec::SLOT_ATTACHMENT), attachment);

    // By reference the written card refers to the file the wallet already holds.
    auto byReference = load(samePicture, true);
    ASSERT_EQ(write(*byReference), 0u);
    DDCardRec first, second;
    ASSERT_EQ(to.getCard(both, first), 0u);
    ASSERT_EQ(to.getCard(samePicture, second), 0u);
    EXPECT_EQ(second.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE), first.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE));
    EXPECT_EQ(readSlot(to, samePicture, DDCardRec::SLOT_PICTURE), picture);
}

TEST_F(AttachedFiles, ADecryptedFileIsNeverStoredPlainInALockedWallet)
{
    auto card = load(both, false);
    to.wallet.lock();
    std::vector<uint8_t> stored;
    const uint32_t code = to.change([&] {
        EXPECT_STREQ(keyOf([&] { card->writeFiles(to.wallet); }), IDS_SYNCEXCEPTION_UPDATEORADDEMBEDDED);
        DBWallet::EmbeddedFileBuffer file;
        if (card->ReadEmbeddedFile(to.wallet, DDCardRec::SLOT_PICTURE, file, false) == 0)
            stored.assign(file.payload(), file.payload() + file.length());
        return uint32_t(1);
    });
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(stored.empty()) << "the picture was stored in the clear";
}

TEST_F(AttachedFiles, LinkedFiles)
{
    DDCardRec linked;
    ASSERT_EQ(linked.CreateCard(L"Linked", toCategory, 0, ~uint64_t(0)), 0u);
    ASSERT_EQ(linked.SetCharField(DDCardRec::PICTURE_PATH, L"/pics/linked.png"), 0u);
    BufferedCard picture(&from.wallet, linked, true, false);
    EXPECT_EQ(files.manager().getEmbeddedFile(picture.ShortFieldValue(BufferedCard::PICTURE_ID)), nullptr);
    ASSERT_EQ(write(picture), 0u);
    DDCardRec stored;
    ASSERT_EQ(to.getCard(picture.getCardId(), stored), 0u);
    wchar_t path[64];
    ASSERT_TRUE(stored.GetCharField(DDCardRec::PICTURE_PATH, path, 64));
    EXPECT_EQ(std::wstring(path), L"/pics/linked.png");

    // A linked attachment cannot travel.
    ASSERT_EQ(linked.SetCharField(DDCardRec::ATTACHMENT_PATH, L"/docs/a.pdf"), 0u);
    BufferedCard attachment(&from.wallet, linked, true, false);
    EXPECT_EQ(attachment.ShortFieldValue(BufferedCard::ATTACHMENT_ID), 0x8002);
    EXPECT_STREQ(keyOf([&] { attachment.writeFiles(to.wallet); }), IDS_SYNCEXCEPTION_LINKEDATTACHMENT);
}

TEST_F(AttachedFiles, InvalidIdsAreRefused)
{
    load(both, false);
    EXPECT_STREQ(keyOf([&] { files.manager().getEntry(0x0001); }),
                 IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID_LEFTMOSTBIT);
    EXPECT_STREQ(keyOf([&] { files.manager().getEntry(0x8000); }), IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID);
    EXPECT_STREQ(keyOf([&] { files.manager().getEntry(0x8003); }), IDS_SYNCEXCEPTION_ATTACHEDFILEMANAGERINVALIDID);
    EXPECT_NO_THROW(files.manager().getEntry(0x8002));
}

TEST_F(AttachedFiles, CardsWithoutFilesOrCopiedWithoutThemHaveNoIds)
{
    DDCardRec plain;
    ASSERT_EQ(plain.CreateCard(L"Plain", toCategory, 0, ~uint64_t(0)), 0u);
    const BufferedCard card(&from.wallet, plain, true, false);
    EXPECT_EQ(card.GetFieldPtr(BufferedCard::PICTURE_ID), nullptr);
    EXPECT_EQ(card.GetFieldPtr(BufferedCard::ATTACHMENT_ID), nullptr);

    const auto loaded = load(both, false);
    const BufferedCard& withFiles = *loaded;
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
    for (uint32_t i = 0; i < AttachedFileManager::kMaxEntries; ++i) {
        ASSERT_EQ(card.SetCharField(DDCardRec::PICTURE_PATH, (L"/p/" + std::to_wstring(i)).c_str()), 0u);
        ASSERT_EQ(manager.getFileId(wallet.wallet, card, true), 0x8000 | (i + 1));
    }
    ASSERT_EQ(card.SetCharField(DDCardRec::PICTURE_PATH, L"/p/one too many"), 0u);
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
    EXPECT_EQ(manager.getFileId(wallet.wallet, card, true), 0x8008);
}
