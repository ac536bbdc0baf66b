// A write keeps a digest of each card's picture and attachment, made from its stored record and the
// heads of the wallet's embedded files; a later sync compares it with the card as the pair's file
// manager reads it, in this wallet or another. Both must agree wherever the same file lies, and tell
// each change of a file.
#include "base/testing/ScratchFolder.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/contents/BufferedCard.h"
#include "sync/descent/StoredDigests.h"
#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using DBWallet::DDCardRec;
using Sync::StoredDigests;
using synctesting::sampleBytes;
using synctesting::TestWallet;

namespace {

struct FileIn {
    int slot;
    const std::vector<uint8_t>* bytes;
    const wchar_t* name;
};

uint64_t addWithFiles(TestWallet& wallet, const wchar_t* card, const std::vector<FileIn>& files)
{
    return wallet.addCard(card, wallet.addCategory(L"Files"), L"notes", [&](DDCardRec& record) {
        for (const FileIn& file : files)
            if (const uint32_t code = record.EmbedFileData(wallet.wallet, file.slot, file.bytes->data(),
                                                           uint32_t(file.bytes->size()), file.name, true))
                return code;
        return 0u;
    });
}

// The digest as a write keeps it, and as a sync reads the card through its file manager.
std::pair<std::optional<uint32_t>, uint32_t> digestsOf(TestWallet& wallet, uint64_t id,
                                                       Sync::AttachedFileManager& manager)
{
    DDCardRec record;
    EXPECT_EQ(wallet.getCard(id, record), 0u);
    const Sync::BufferedCard card(&wallet.wallet, record, &manager, false);
    return {StoredDigests::filesOf(wallet.wallet, record), card.storedFilesDigest(manager)};
}

} // namespace

TEST(StoredFilesDigest, AgreesWhereverTheSameFilesLieAndTellsEachChange)
{
    ScratchFolder scratch;
    TestWallet first{scratch.file("First.wlt")}, second{scratch.file("Second.wlt")};
    const std::vector<uint8_t> picture = sampleBytes(300, 7), other = sampleBytes(300, 8), doc = sampleBytes(90, 3);
    // A card before it in the first wallet: there its files lie in other sections.
    ASSERT_NE(addWithFiles(first, L"Before", {{DDCardRec::SLOT_PICTURE, &other, L"x.png"}}), 0u);
    const std::vector<FileIn> visaFiles{{DDCardRec::SLOT_PICTURE, &picture, L"cat.png"},
                                        {DDCardRec::SLOT_ATTACHMENT, &doc, L"doc.pdf"}};
    const uint64_t here = addWithFiles(first, L"Visa", visaFiles);
    const uint64_t there = addWithFiles(second, L"Visa", visaFiles);
    ASSERT_NE(here, 0u);
    ASSERT_NE(there, 0u);
    Sync::AttachedFileManager manager;
    const auto [hereStored, hereRead] = digestsOf(first, here, manager);
    const auto [thereStored, thereRead] = digestsOf(second, there, manager);
    ASSERT_TRUE(hereStored && thereStored);
    EXPECT_EQ(*hereStored, *thereStored);
    EXPECT_EQ(hereRead, *hereStored);
    EXPECT_EQ(thereRead, *thereStored);

    const struct {
        const char* change;
        std::vector<FileIn> files;
    } changes[] = {
        {"another picture", {{DDCardRec::SLOT_PICTURE, &other, L"cat.png"}, visaFiles[1]}},
        {"the picture renamed", {{DDCardRec::SLOT_PICTURE, &picture, L"dog.png"}, visaFiles[1]}},
        {"no picture", {visaFiles[1]}},
        {"no attachment", {visaFiles[0]}},
        {"the files swapped",
         {{DDCardRec::SLOT_PICTURE, &doc, L"doc.pdf"}, {DDCardRec::SLOT_ATTACHMENT, &picture, L"cat.png"}}},
        {"no files", {}},
    };
    for (const auto& [change, files] : changes) {
        const uint64_t id = addWithFiles(second, L"Changed", files);
        ASSERT_NE(id, 0u) << change;
        const auto [stored, read] = digestsOf(second, id, manager);
        ASSERT_TRUE(stored) << change;
        EXPECT_NE(*stored, *thereStored) << change;
        EXPECT_EQ(read, *stored) << change;
    }
}
