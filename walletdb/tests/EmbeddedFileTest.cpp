/*
 * Checks files embedded in a wallet's cards: how they are stored, shared, replaced, re-encrypted
 * and removed. A card holds only a section number and a name, while the section holds a head with
 * the plain length and MD5, followed by the data. Equal content is found through that head, so
 * several cards can point to one section, and it may go only when no card needs it. The tests
 * change cards inside wallet.change, which commits on code 0 and rolls back otherwise, and then
 * inspect both the stored cards and the sections in the file. Several of them break something on
 * purpose to show that data is kept when in doubt.
 */
#include "CardWalletFixture.h"

#include "walletcrypto/CryptorEx.h"
#include "walletcrypto/Md5.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace DBWallet;
using cardtest::CardWalletTest;
using cardtest::TemporaryFile;

namespace {

// Repeatable test data: the same size and seed give the same bytes, which sharing by content
// relies on. Each byte comes from bits 16 to 23, since the lowest bits of such a generator repeat
// after a few steps. For seed 0, x goes from 1 to 1103527590, and the first byte is 0xC6.
std::vector<uint8_t> pictureBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

class EmbeddedFileTest : public CardWalletTest {
protected:
    void SetUp() override
    {
        // The base class has to set up the wallet before a category can be added to it.
        CardWalletTest::SetUp();
        category = wallet.addCategory(L"Pictures");
    }

    // A new card whose picture embeds the file, stored and committed; the code of the first failure.
    uint32_t addCardWithPicture(const wchar_t* name, const std::wstring& path, uint64_t& id)
    {
        DDCardRec card;
        makeCard(card, name, category);
        // Set before the change starts, so the caller's id is overwritten even when storing fails.
        id = card.LongLongFieldValue(DDCardRec::CARD_ID);
        return wallet.change([&] {
            // The file comes first because it puts the section number into the card, which addCard
            // then stores. Both steps share one change, so a failure in either leaves neither a
            // card nor a section behind. Mode 2 embeds the file; mode 1, used further down, only
            // links it.
            if (uint32_t code = card.SetFileFromPath(wallet, DDCardRec::SLOT_PICTURE, path.c_str(), 2, nullptr))
                return code;
            return wallet.cards.addCard(card, true);
        });
    }

    // Loads the card from the wallet again, so it shows the stored reference and not that of a
    // card in memory. The result is 0 when nothing is embedded.
    uint16_t pictureSectionOf(uint64_t id)
    {
        DDCardRec card;
        EXPECT_EQ(wallet.cards.getCard(id, card), 0u);
        return card.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);
    }

    std::vector<uint8_t> readPicture(uint64_t id)
    {
        DDCardRec card;
        EXPECT_EQ(wallet.cards.getCard(id, card), 0u);
        EmbeddedFileBuffer file;
        EXPECT_EQ(card.ReadEmbeddedFile(wallet, DDCardRec::SLOT_PICTURE, file, true), 0u);
        // The bytes are copied out because the buffer ends with this function.
        return std::vector<uint8_t>(file.payload(), file.payload() + file.length());
    }

    bool sectionExists(uint32_t section) { return image().sections.count(section) != 0; }
    size_t blocksInUse() { return image().bitmap.size(); }

    uint64_t category = 0;
};

} // namespace

TEST_F(EmbeddedFileTest, OnePictureInTwoCardsIsOneSectionUntilNoCardUsesIt)
{
    const std::vector<uint8_t> picture = pictureBytes(5000, 1);
    TemporaryFile file("cat.png", picture);
    const size_t sectionsBefore = image().sections.size();
    uint64_t first = 0, second = 0;
    ASSERT_EQ(addCardWithPicture(L"First", file.path(), first), 0u);
    ASSERT_EQ(addCardWithPicture(L"Second", file.path(), second), 0u);
    const uint16_t section = pictureSectionOf(first);
    ASSERT_NE(section, 0);
    EXPECT_EQ(pictureSectionOf(second), section);
    EXPECT_EQ(image().sections.size(), sectionsBefore + 1);

    // The head: plain length and MD5 of the plain data, then the random block and data encrypted
    // as one run with its padding.
    const std::vector<uint8_t> stored = sectionBytes(section);
    // The encrypted run is 16 + 5000 = 5016 bytes. The next multiple of 16 is 5024, hence 8 bytes
    // of padding, and with the 20 bytes of the head the section has 5044.
    ASSERT_EQ(stored.size(), 20u + 16 + 5000 + 8);
    EXPECT_EQ(getLE32(stored.data()), 5000u);
    uint8_t digest[16];
    computeMd5(digest, picture.data(), uint32_t(picture.size()));
    EXPECT_EQ(std::memcmp(stored.data() + 4, digest, 16), 0);
    EXPECT_EQ(std::search(stored.begin(), stored.end(), picture.begin(), picture.begin() + 64), stored.end())
        << "the data is not stored in the clear";
    EXPECT_EQ(readPicture(second), picture);

    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCard(first, card), 0u);
    const std::wstring path = file.path();
    // Only the part after the last slash is kept, so the folder of the source file does not end up
    // in the card.
    EXPECT_EQ(recordText(card, DDCardRec::PICTURE_PATH), path.substr(path.rfind(L'/') + 1));
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_EMBEDDED);

    // One card lets go: the other still holds the section.
    ASSERT_EQ(wallet.change([&] {
        // RemoveFile clears the reference in the card in memory. Without updateCard in the same
        // change, the stored card would go on naming the section.
        if (uint32_t code = card.RemoveFile(wallet, DDCardRec::SLOT_PICTURE))
            return code;
        return wallet.cards.updateCard(first, card, true);
    }),
              0u);
    EXPECT_EQ(pictureSectionOf(first), 0);
    EXPECT_TRUE(sectionExists(section));
    EXPECT_EQ(readPicture(second), picture);

    // The other card's reference goes without releasing the section: it is left unused.
    ASSERT_EQ(wallet.change([&] {
        DDCardRec other;
        uint32_t code = wallet.cards.getCard(second, other);
        if (!code)
            code = other.DeleteField(DDCardRec::PICTURE_SECTION);
        if (!code)
            code = other.DeleteField(DDCardRec::PICTURE_PATH);
        return code ? code : wallet.cards.updateCard(second, other, true);
    }),
              0u);
    ASSERT_TRUE(sectionExists(section));
    // Taken while the unused section still exists, so that the comparison below measures what its
    // removal gives back.
    const size_t usedBefore = blocksInUse();
    bool removed = false;
    ASSERT_EQ(wallet.change([&] { return wallet.files.RemoveUnusedFileSections(removed); }), 0u);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(sectionExists(section));
    EXPECT_LT(blocksInUse(), usedBefore) << "free space grows";
    // The flag is still true from the first run, so this also shows that each run sets it anew, to
    // false when there is nothing to remove.
    ASSERT_EQ(wallet.change([&] { return wallet.files.RemoveUnusedFileSections(removed); }), 0u);
    EXPECT_FALSE(removed);
}

TEST_F(EmbeddedFileTest, AFileThatCannotBeReadLeavesTheOldOneInPlace)
{
    const std::vector<uint8_t> picture = pictureBytes(900, 8);
    TemporaryFile file("old.png", picture);
    uint64_t id = 0;
    ASSERT_EQ(addCardWithPicture(L"Holder", file.path(), id), 0u);
    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCard(id, card), 0u);
    const uint16_t section = card.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);
    ASSERT_EQ(wallet.change([&] {
        // The new file has to be read before the old one is let go. Otherwise a wrong path would
        // cost the card the picture it already has.
        const uint32_t code = card.SetFileFromPath(wallet, DDCardRec::SLOT_PICTURE, L"/no/such/new.png", 2, nullptr);
        EXPECT_EQ(code, DBA_FILE_OPEN);
        EXPECT_EQ(card.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE), section);
        // Turns the expected failure into 0 so that the change commits, which proves that the
        // failed step itself altered nothing. Should the call succeed, the 1 makes the assertion
        // fail.
        return code ? 0u : 1u; // the failed step is not the transaction's end
    }),
              0u);
    EXPECT_TRUE(sectionExists(section));
    EXPECT_EQ(readPicture(id), picture);

    // A reference to a section that holds no embedded file is dropped without deleting it.
    SettingsRecord settings;
    ASSERT_EQ(settings.read(wallet.file), 0u);
    const uint16_t cardSection = settings.get16(SettingsRecord::CARD_SECTION);
    // Plants a false reference: the attachment now names the section of the card table. If
    // RemoveFile deleted whatever section a card names, all cards would be lost.
    ASSERT_EQ(card.PutShortField(DDCardRec::ATTACHMENT_SECTION, cardSection), 0u);
    ASSERT_EQ(card.SetCharField(DDCardRec::ATTACHMENT_PATH, L"bogus"), 0u);
    ASSERT_EQ(wallet.change([&] { return card.RemoveFile(wallet, DDCardRec::SLOT_ATTACHMENT); }), 0u);
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_ATTACHMENT), DDCardRec::FILE_NONE);
    EXPECT_TRUE(sectionExists(cardSection));
}

TEST_F(EmbeddedFileTest, DeletingTheLastCardThatUsesAFileFreesIt)
{
    TemporaryFile file("dog.png", pictureBytes(700, 2));
    uint64_t first = 0, second = 0;
    ASSERT_EQ(addCardWithPicture(L"First", file.path(), first), 0u);
    ASSERT_EQ(addCardWithPicture(L"Second", file.path(), second), 0u);
    const uint16_t section = pictureSectionOf(first);
    // Unlike the deletion of bare fields in the first test, deleting a card releases its file. The
    // section stays while the second card uses it and goes with that card, without a separate
    // cleanup run.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(first, false, nullptr); }), 0u);
    EXPECT_TRUE(sectionExists(section));
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(second, false, nullptr); }), 0u);
    EXPECT_FALSE(sectionExists(section));
}

TEST_F(EmbeddedFileTest, WhatEmbedsAndWhatDoesNot)
{
    const std::vector<uint8_t> largest = pictureBytes(DDCardRec::MAX_EMBEDDED_FILE, 3);
    TemporaryFile fits("largest.bin", largest);
    std::vector<uint8_t> tooLarge = largest;
    // One byte over the limit, so the two files together pin down that a file of exactly
    // MAX_EMBEDDED_FILE bytes is still accepted.
    tooLarge.push_back(7);
    TemporaryFile over("too-large.bin", tooLarge);
    TemporaryFile empty("empty.bin", {});

    uint64_t id = 0;
    ASSERT_EQ(addCardWithPicture(L"Largest", fits.path(), id), 0u);
    EXPECT_EQ(readPicture(id), largest);

    // Counted after the largest file was stored, so that only the three failures below could
    // change the number.
    const size_t sections = image().sections.size();
    EXPECT_EQ(addCardWithPicture(L"Too large", over.path(), id), DCR_FILE_TOO_BIG_TO_EMBED);
    EXPECT_EQ(addCardWithPicture(L"Empty", empty.path(), id), DBA_ERR_SIZE_ZERO_FILE);
    EXPECT_EQ(addCardWithPicture(L"Missing", L"/no/such/file.png", id), DBA_FILE_OPEN);
    EXPECT_EQ(image().sections.size(), sections) << "nothing stored";

    DDCardRec card;
    makeCard(card, L"Linked", category);
    // Linking is offered for the picture only. An attachment is refused, and its slot stays empty.
    EXPECT_EQ(card.SetFileFromPath(wallet, DDCardRec::SLOT_ATTACHMENT, L"/docs/contract.pdf", 1, nullptr),
              DCR_OPTION_NOT_SUPPORTED);
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_ATTACHMENT), DDCardRec::FILE_NONE);
    // A link stores no data in the wallet, and the call succeeds for a path that this test never
    // creates.
    ASSERT_EQ(card.SetFileFromPath(wallet, DDCardRec::SLOT_PICTURE, L"/photos/holiday.jpg", 1, nullptr), 0u);
    EXPECT_EQ(card.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_LINKED);
    EXPECT_EQ(recordText(card, DDCardRec::PICTURE_PATH), L"holiday.jpg");
}

TEST_F(EmbeddedFileTest, ChangesWaitingOnACardAreAppliedWhenItIsStored)
{
    const std::vector<uint8_t> notes = pictureBytes(1234, 4);
    DDCardRec card;
    makeCard(card, L"With attachment", category);
    // A change can wait on the card in two forms: this one carries the bytes and a name, the next
    // one only a path to be read when the card is stored.
    auto embed = std::make_unique<CardFileChange>();
    embed->kind = CardFileChange::EMBED;
    embed->name = L"/home/me/notes.txt";
    embed->bytes = ByteBuffer(notes.data(), uint32_t(notes.size()));
    card.SetFileChange(DDCardRec::SLOT_ATTACHMENT, std::move(embed));
    auto missing = std::make_unique<CardFileChange>();
    missing->kind = CardFileChange::EMBED;
    missing->path = L"/no/such/picture.png";
    card.SetFileChange(DDCardRec::SLOT_PICTURE, std::move(missing));

    // A copy of the record's words while both changes are waiting, to compare with after the
    // failed attempt.
    const std::vector<uint16_t> words(card.GetRecord(), card.GetRecord() + card.GetLength());
    // The attachment could be embedded, but the picture's path cannot be opened. That one failure
    // fails the whole addCard, and the attachment's section must go too.
    EXPECT_EQ(wallet.change([&] { return wallet.cards.addCard(card, true); }), DBA_FILE_OPEN);
    // Starts at 9 so that the 0 expected below must come from countCards.
    uint64_t count = 9;
    ASSERT_EQ(wallet.cards.countCards(count), 0u);
    EXPECT_EQ(count, 0u) << "the transaction rolled back";
    // The card still holds both changes, and no reference to a file the roll back took away.
    EXPECT_EQ(std::vector<uint16_t>(card.GetRecord(), card.GetRecord() + card.GetLength()), words);
    EXPECT_NE(card.GetFileChange(DDCardRec::SLOT_ATTACHMENT), nullptr);
    EXPECT_NE(card.GetFileChange(DDCardRec::SLOT_PICTURE), nullptr);

    // A null change withdraws the waiting one, which leaves only the attachment to be applied.
    card.SetFileChange(DDCardRec::SLOT_PICTURE, nullptr);
    ASSERT_EQ(wallet.change([&] { return wallet.cards.addCard(card, true); }), 0u);
    // A change is used up once the card is stored. If it stayed, the next time the card is stored
    // would apply it again.
    EXPECT_EQ(card.GetFileChange(DDCardRec::SLOT_ATTACHMENT), nullptr);
    EXPECT_NE(card.GetEmbeddedFileId(DDCardRec::SLOT_ATTACHMENT), 0) << "the stored card's reference";
    DDCardRec stored;
    ASSERT_EQ(wallet.cards.getCard(card.LongLongFieldValue(DDCardRec::CARD_ID), stored), 0u);
    EXPECT_EQ(recordText(stored, DDCardRec::ATTACHMENT_PATH), L"notes.txt");
    EmbeddedFileBuffer file;
    ASSERT_EQ(stored.ReadEmbeddedFile(wallet, DDCardRec::SLOT_ATTACHMENT, file, true), 0u);
    EXPECT_EQ(std::vector<uint8_t>(file.payload(), file.payload() + file.length()), notes);

    // Wrong key: the read fails rather than hand out garbage.
    wallet.cryptor.setPassword(L"another password");
    EXPECT_EQ(stored.ReadEmbeddedFile(wallet, DDCardRec::SLOT_ATTACHMENT, file, true), DCR_CANT_DECRYPT);
    // The buffer still held 1234 bytes from the read before, so a failed read has to empty it and
    // not leave old content behind.
    EXPECT_EQ(file.length(), 0u);
}

TEST_F(EmbeddedFileTest, PlainRecordsAndBareDescriptorsAreSharedByContent)
{
    const std::vector<uint8_t> data = pictureBytes(300, 5);
    DDCardRec card;
    makeCard(card, L"Plain", category);
    ASSERT_EQ(wallet.change([&] {
        // The last argument, false, stores the data without encryption.
        if (uint32_t code = card.EmbedFileData(wallet, DDCardRec::SLOT_PICTURE, data.data(), uint32_t(data.size()),
                                               L"plain.bin", false))
            return code;
        return wallet.cards.addCard(card, true);
    }),
              0u);
    const uint16_t section = card.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);
    std::vector<uint8_t> stored = sectionBytes(section);
    // A plain section is just the 20 byte head and the 300 data bytes, with neither random block
    // nor padding.
    ASSERT_EQ(stored.size(), 320u);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 20, stored.end()), data);
    EmbeddedFileBuffer file;
    // The flag has to match the way the file was stored; here the bytes are taken as they are.
    ASSERT_EQ(card.ReadEmbeddedFile(wallet, DDCardRec::SLOT_PICTURE, file, false), 0u);
    EXPECT_EQ(std::vector<uint8_t>(file.payload(), file.payload() + file.length()), data);

    DDCardRec other;
    makeCard(other, L"Descriptor", category);
    uint8_t descriptor[20];
    std::memcpy(descriptor, stored.data(), 20);
    // A head that matches nothing stored: length 4, low byte first, and a digest of 1, 2, 3
    // followed by zeros.
    uint8_t unknown[20] = {4, 0, 0, 0, 1, 2, 3};
    ASSERT_EQ(wallet.change([&] {
        // Only a head is passed here, without data. If its length and digest match a stored file,
        // the card gets that section's number; if not, a new section is made that holds just these
        // 20 bytes.
        if (uint32_t code = other.AttachEmbeddedRecord(wallet, DDCardRec::SLOT_PICTURE, descriptor, L"same.bin"))
            return code;
        return other.AttachEmbeddedRecord(wallet, DDCardRec::SLOT_ATTACHMENT, unknown, L"unknown.bin");
    }),
              0u);
    EXPECT_EQ(other.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE), section);
    const uint16_t added = other.GetEmbeddedFileId(DDCardRec::SLOT_ATTACHMENT);
    EXPECT_NE(added, section);
    EXPECT_EQ(sectionBytes(added), std::vector<uint8_t>(unknown, unknown + 20));
}

TEST_F(EmbeddedFileTest, AFailingCardListingDeletesNothing)
{
    uint32_t orphan = 0;
    const uint8_t head[20] = {1, 0, 0, 0};
    // Stored directly, without a card that refers to it. With a complete listing the cleanup would
    // remove this section, so its survival below is due to the failed listing alone.
    ASSERT_EQ(wallet.change([&] { return wallet.files.storeFile(head, sizeof head, orphan); }), 0u);
    addCard(L"Someone", category);
    // Replaces the wallet's way of listing cards for the rest of this test.
    wallet.listing = [&](DDCardRecLister& lister, bool decrypt) {
        // Lists the first card, then finds the table broken.
        struct FirstOnly : DDCardRecLister {
            explicit FirstOnly(DDCardRecLister& inner) : inner(inner) {}
            uint32_t listCard(uint32_t index, DDCardRec& card) override
            {
                (void)inner.listCard(index, card);
                // The first card has already been passed on when the error comes. A cleanup that
                // trusted such a partial list would take the files of the remaining cards for
                // unused.
                return DBW_INVALID_RECORD_LENGTH;
            }
            DDCardRecLister& inner;
        } firstOnly(lister);
        return wallet.cards.forEachCard(firstOnly, decrypt);
    };
    // Set to true beforehand, so the call has to reset it even when it fails.
    bool removed = true;
    EXPECT_EQ(wallet.change([&] { return wallet.files.RemoveUnusedFileSections(removed); }), DBW_INVALID_RECORD_LENGTH);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(sectionExists(orphan));
}

TEST_F(EmbeddedFileTest, OnlyFileSectionsAreEmbeddedFiles)
{
    // Starts with an unlikely value to show that a failed search overwrites it with 0xFFFF instead
    // of leaving the caller a number that could pass for a section.
    uint32_t section = 7;
    const uint8_t digest[16] = {};
    EXPECT_EQ(wallet.files.findFileSection(0, digest, section), DBW_ERR_SXN_NOT_FOUND);
    EXPECT_EQ(section, 0xFFFFu);
    SettingsRecord settings;
    ASSERT_EQ(settings.read(wallet.file), 0u);
    // Sections that belong to the wallet's own tables. They must be neither recognised nor deleted
    // as files, because no card refers to them and a cleanup would otherwise sweep them away.
    for (uint32_t table : {0u, 1u, uint32_t(settings.get16(SettingsRecord::CATEGORY_SECTION)),
                           uint32_t(settings.get16(SettingsRecord::CARD_SECTION)),
                           uint32_t(settings.get16(SettingsRecord::SECOND_CARD_SECTION))}) {
        EXPECT_FALSE(wallet.files.isEmbeddedFileSection(table)) << table;
        EXPECT_EQ(wallet.change([&] { return wallet.files.deleteFileSection(table); }), DBA_SECTION_NUMBER) << table;
    }
    const size_t sections = image().sections.size();
    bool removed = true;
    ASSERT_EQ(wallet.change([&] { return wallet.files.RemoveUnusedFileSections(removed); }), 0u);
    EXPECT_FALSE(removed);
    EXPECT_EQ(image().sections.size(), sections);
}

TEST_F(EmbeddedFileTest, ReencryptionRewritesASharedSectionInPlace)
{
    const std::vector<uint8_t> picture = pictureBytes(2000, 6);
    TemporaryFile file("shared.png", picture);
    uint64_t first = 0, second = 0;
    ASSERT_EQ(addCardWithPicture(L"First", file.path(), first), 0u);
    ASSERT_EQ(addCardWithPicture(L"Second", file.path(), second), 0u);
    const uint16_t section = pictureSectionOf(first);

    CryptorEx oldKey;
    // The old key is copied because wallet.cryptor itself is switched to the new key further down.
    oldKey.copyFrom(wallet.cryptor);
    CryptorEx newKey;
    newKey.setPassword(L"a new password");
    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCard(first, card), 0u);
    // The section keeps its number, so neither card has to be stored again. One call serves every
    // card that shares the file.
    ASSERT_EQ(
        wallet.change([&] { return card.ReencryptEmbeddedFile(wallet, oldKey, newKey, DDCardRec::SLOT_PICTURE); }), 0u);
    // Whoever re-encrypts card by card meets a shared section a second time. The call then fails
    // with this code instead of encrypting the data twice.
    EXPECT_EQ(
        wallet.change([&] { return card.ReencryptEmbeddedFile(wallet, oldKey, newKey, DDCardRec::SLOT_PICTURE); }),
        DCR_CANT_DECRYPT)
        << "the old key no longer fits";

    // Reading goes through the wallet's own key, so it must change over before the second card can
    // be read.
    wallet.cryptor.copyFrom(newKey);
    EXPECT_EQ(pictureSectionOf(second), section);
    EXPECT_EQ(readPicture(second), picture) << "the other card reads it with the new key";
    // Length and digest describe the plain data and do not depend on the key, so the file can
    // still be found by its content.
    EXPECT_EQ(getLE32(sectionBytes(section).data()), 2000u) << "the head stays";
}

TEST_F(EmbeddedFileTest, NoWrongOldKeyRewritesAnEmbeddedFile)
{
    // AES rejects most wrong keys by their padding only (about one in 256 passes), RC4 none: the
    // file's own digest must be what turns them away. Enough AES keys that a padding-only check
    // would let one through all but a few times in a thousand runs.
    const struct {
        uint32_t type;
        // For AES, 1500 wrong keys at about one chance in 256 mean some six that pass the padding
        // check. The chance of none at all is (255/256)^1500, about 0.3 percent.
        int wrongKeys;
    } cases[] = {{kEncryptionTypeAes, 1500}, {0, 3}, {4, 3}};
    uint8_t seed = 20;
    for (const auto& c : cases) {
        wallet.cryptor.setEncryptionType(c.type);
        // Each round needs new content. The cards of earlier rounds are still in the wallet, and
        // an equal length and digest would lead to their section, which is encrypted with another
        // type.
        const std::vector<uint8_t> picture = pictureBytes(64, ++seed);
        TemporaryFile file("keyed.png", picture);
        uint64_t id = 0;
        ASSERT_EQ(addCardWithPicture((L"Keyed " + std::to_wstring(c.type)).c_str(), file.path(), id), 0u) << c.type;
        DDCardRec card;
        ASSERT_EQ(wallet.cards.getCard(id, card), 0u);
        const uint16_t section = card.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);
        // The section as stored, to show after the loop that no wrong key changed a single byte.
        const std::vector<uint8_t> stored = sectionBytes(section);

        CryptorEx newKey;
        newKey.setEncryptionType(c.type);
        newKey.setPassword(L"the new password");
        for (int i = 0; i < c.wrongKeys; ++i) {
            CryptorEx wrongKey;
            wrongKey.setEncryptionType(c.type);
            wrongKey.setPassword((L"wrong " + std::to_wstring(i)).c_str());
            // Called outside wallet.change, as each attempt must be turned away before it writes
            // anything.
            ASSERT_EQ(card.ReencryptEmbeddedFile(wallet, wrongKey, newKey, DDCardRec::SLOT_PICTURE), DCR_CANT_DECRYPT)
                << "type " << c.type << ", wrong key " << i;
        }
        EXPECT_EQ(sectionBytes(section), stored) << c.type;
        EXPECT_EQ(readPicture(id), picture) << c.type;

        // The counterpart to the loop: the right old key is accepted, so the refusals above were
        // due to the keys and not to the file or the call.
        ASSERT_EQ(wallet.change([&] {
            return card.ReencryptEmbeddedFile(wallet, wallet.cryptor, newKey, DDCardRec::SLOT_PICTURE);
        }),
                  0u)
            << c.type;
        wallet.cryptor.copyFrom(newKey);
        EXPECT_EQ(readPicture(id), picture) << c.type;
        // copyFrom brought in the new password, so the fixture's own is put back and each round
        // starts from the same one.
        wallet.cryptor.setPassword(cardtest::kPassword);
    }
}

TEST_F(EmbeddedFileTest, AFileIsKeptWhenTheCardsCannotBeRead)
{
    TemporaryFile file("kept.png", pictureBytes(100, 7));
    uint64_t id = 0;
    ASSERT_EQ(addCardWithPicture(L"Holder", file.path(), id), 0u);
    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCard(id, card), 0u);
    // Card and section number are fetched while the table can still be read.
    const uint16_t section = card.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);

    // A table whose first record has the length 0 cannot be walked.
    std::unique_ptr<uint16_t[]> broken(new uint16_t[256]());
    // The empty parentheses above fill the array with zeros, so the first record has the length 0
    // and a walk through the table could not move past it.
    wallet.cards.table().adoptRecords(std::move(broken), 4, 256);
    // When the cards cannot be read, the answer is "shared", the choice that loses nothing: a
    // section kept needlessly only takes up space, while one deleted too early is gone for the
    // cards that use it.
    EXPECT_TRUE(wallet.cards.isEmbeddedFileShared(section, id));
    // RemoveFile still succeeds, but it leaves the section in place because it may be in use
    // elsewhere.
    ASSERT_EQ(wallet.change([&] { return card.RemoveFile(wallet, DDCardRec::SLOT_PICTURE); }), 0u);
    EXPECT_TRUE(sectionExists(section));
}
