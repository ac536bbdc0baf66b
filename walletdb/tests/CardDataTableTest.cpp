/*
 * Checks how CardDataTable loads and saves card records, kept as 16-bit words that are stored
 * plain, complemented or encrypted as a whole. The tests build a WalletImage whose settings flags
 * tell the encoding, open it through StorageFixture and work on tables made from the file and a
 * section number. Saves that are to succeed run inside storage.commit, and the storage is reopened
 * where the result must come from the file.
 */
#include "walletdb/CardDataTable.h"
#include "StorageFixture.h"
#include "walletcrypto/Cryptor.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

using namespace DBWallet;

namespace {

// These numbers serve twice: imageWith creates the sections under them, and settingsWith writes
// them into the settings.
constexpr uint16_t kCardSection = 3;
constexpr uint16_t kSecondSection = 4;

// Two card records as their words.
const std::vector<uint16_t> kCards{4, 0x8002, 0x0041, 0x0000, 3, 0xA006, 0x1234};
// A record begins with its length in words, itself included. kCards holds a record of 4 words and
// one of 3, this list a single record of 2.
const std::vector<uint16_t> kSecondCards{2, 0x0777};

// Makes the 256-byte application area that holds the settings, so a test can choose the flags
// without saving through the engine first.
std::vector<uint8_t> settingsWith(uint16_t flags)
{
    std::vector<uint8_t> area(256, 0);
    area[0] = 168;
    area[2] = 7;
    // Low byte first: a flag of 0x0100 would leave byte 12 at 0 and set byte 13 to 1.
    area[12] = uint8_t(flags);
    area[13] = uint8_t(flags >> 8);
    area[22] = kCardSection;
    area[24] = kSecondSection;
    return area;
}

// The published RC4 cipher, written out here so the stored bytes do not come from our cryptor.
std::vector<uint8_t> rc4(const std::vector<uint8_t>& key, std::vector<uint8_t> data)
{
    uint8_t s[256];
    std::iota(s, s + 256, 0);
    // The key is repeated over the 256 steps, a 32-byte key eight times. It must not be empty,
    // because its size is the divisor.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    // The key stream is combined by exclusive or, so the same call encrypts and decrypts. It
    // starts anew with every call, so data must be passed in one piece.
    for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
    return data;
}

// Turns words into bytes, encrypts them and packs them back into words, which plainBlocks then
// lays out without a further encoding.
std::vector<WalletImage::Block> encryptedBlocks(const std::vector<uint8_t>& key, const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words)
        bytes.push_back(uint8_t(w)), bytes.push_back(uint8_t(w >> 8));
    // Encryption comes before the split into blocks, so the key stream runs on across them. With
    // 300 words the second block continues at byte 512 of the stream.
    bytes = rc4(key, bytes);
    std::vector<uint16_t> stored;
    // Each word gave two bytes, so the size is even and i + 1 stays in range.
    for (size_t i = 0; i < bytes.size(); i += 2)
        stored.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
    return WalletImage::plainBlocks(stored);
}

std::vector<uint16_t> loaded(CardDataTable& table)
{
    return std::vector<uint16_t>(table.words(), table.words() + table.used());
}

WalletImage imageWith(uint16_t flags, const std::vector<WalletImage::Block>& cards,
                      const std::vector<WalletImage::Block>& second)
{
    WalletImage image;
    image.setAppData(settingsWith(flags));
    // The fourth argument is the number of words in the section's last block, here all 7 because
    // the section has a single block.
    image.addSection(kCardSection, 3, 2, uint16_t(kCards.size()), cards);
    image.addSection(kSecondSection, 3, 2, uint16_t(kSecondCards.size()), second);
    return image;
}

} // namespace

TEST(CardDataTable, SectionsDecodeAsTheirFlagsSay)
{
    const struct {
        const char* what;
        uint16_t flags;
        bool cardsComplemented, secondComplemented;
    } cases[] = {
        {"plain", 0x0000, false, false},
        {"complemented", SettingsRecord::FLAG_CARDS_COMPLEMENTED, true, false},
        {"second complemented", SettingsRecord::FLAG_SECOND_CARDS_COMPLEMENTED, false, true},
        {"both", SettingsRecord::FLAG_CARDS_COMPLEMENTED | SettingsRecord::FLAG_SECOND_CARDS_COMPLEMENTED, true, true},
    };
    // Each flag governs its own section. The two single-flag cases would fail if one flag were
    // applied to both.
    for (const auto& c : cases) {
        StorageFixture storage("cards-flags");
        auto blocks = [](bool complemented, const std::vector<uint16_t>& words) {
            return complemented ? WalletImage::complementedBlocks(words) : WalletImage::plainBlocks(words);
        };
        ASSERT_EQ(storage.openImage(imageWith(c.flags, blocks(c.cardsComplemented, kCards),
                                              blocks(c.secondComplemented, kSecondCards))),
                  0u);
        // The table gets only the file and the section number, so it has to find the encoding in
        // the settings by itself.
        CardDataTable cards(storage.file, kCardSection);
        ASSERT_EQ(cards.load(), 0u) << c.what;
        EXPECT_EQ(loaded(cards), kCards) << c.what;
        CardDataTable second(storage.file, kSecondSection);
        ASSERT_EQ(second.load(), 0u) << c.what;
        EXPECT_EQ(loaded(second), kSecondCards) << c.what;
    }
}

TEST(CardDataTable, ASectionEncryptedAsAWholeNeedsTheUnlockedCryptor)
{
    std::vector<uint8_t> key(32);
    std::iota(key.begin(), key.end(), 0x40);
    StorageFixture storage("cards-encrypted");
    // Both flags are set although the words are only encrypted. Loading must let the encryption
    // flag win; complementing as well would give wrong words.
    ASSERT_EQ(
        storage.openImage(imageWith(SettingsRecord::FLAG_CARDS_ENCRYPTED | SettingsRecord::FLAG_CARDS_COMPLEMENTED,
                                    encryptedBlocks(key, kCards), WalletImage::plainBlocks(kSecondCards))),
        0u);

    CardDataTable cards(storage.file, kCardSection);
    EXPECT_EQ(cards.load(), DBW_ENCRYPTION_NOT_INITIALIZED);
    // A failed load leaves the table unloaded but usable: the same object is tried again below.
    // Without a cryptor and with a cryptor lacking its key, the codes differ.
    EXPECT_FALSE(cards.isLoaded());
    Cryptor cryptor;
    cards.setCryptor(&cryptor);
    EXPECT_EQ(cards.load(), DBW_PASSWORD_NOT_GIVEN);

    const uint8_t identity[kKeyIdentityBlockSize] = {};
    cryptor.setKey(identity, key.data(), 0);
    cryptor.setEncryptionType(4); // RC4 over the 32-byte key
    ASSERT_EQ(cards.load(), 0u);
    EXPECT_EQ(loaded(cards), kCards);
}

TEST(CardDataTable, SavingStoresComplementedWordsAndSetsTheFlag)
{
    StorageFixture storage("cards-save");
    ASSERT_EQ(storage.openImage(imageWith(0, WalletImage::plainBlocks(kCards), WalletImage::plainBlocks(kSecondCards))),
              0u);
    CardDataTable cards(storage.file, kCardSection);
    ASSERT_EQ(cards.load(), 0u);
    const std::vector<uint16_t> added{3, 0x0003, 0x0011};
    // The lambda hands back the first failing code, so the outer assertion covers append, save and
    // the commit together.
    ASSERT_EQ(storage.commit([&] {
        if (uint32_t r = cards.append(added.data()))
            return r;
        return cards.save();
    }),
              0u);

    SettingsRecord settings;
    // Read anew from the file, because the save has to update the flag along with the words.
    ASSERT_EQ(settings.read(storage.file), 0u);
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_CARDS_COMPLEMENTED));
    std::vector<uint16_t> expected = kCards;
    expected.insert(expected.end(), added.begin(), added.end());
    const std::vector<uint8_t> stored = storage.block(kCardSection, 0);
    // The first word, 4, is stored as 0xFFFB. The cast matters: ~ works on int, so without it the
    // comparison would be with -5.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(le16(stored, 2 * i), uint16_t(~expected[i])) << i;

    // Loading after a reopen uses the new flag and the new words together. If only one of them had
    // been saved, the words would come out inverted.
    ASSERT_EQ(storage.reopen(), 0u);
    CardDataTable again(storage.file, kCardSection);
    ASSERT_EQ(again.load(), 0u);
    EXPECT_EQ(loaded(again), expected);
}

TEST(CardDataTable, SavingASectionThatWasEncryptedLeavesItReadable)
{
    std::vector<uint8_t> key(32, 0x11);
    StorageFixture storage("cards-reencoded");
    ASSERT_EQ(storage.openImage(imageWith(SettingsRecord::FLAG_CARDS_ENCRYPTED, encryptedBlocks(key, kCards),
                                          WalletImage::plainBlocks(kSecondCards))),
              0u);
    Cryptor cryptor;
    const uint8_t identity[kKeyIdentityBlockSize] = {};
    cryptor.setKey(identity, key.data(), 0);
    cryptor.setEncryptionType(4);
    CardDataTable cards(storage.file, kCardSection);
    cards.setCryptor(&cryptor);
    CardDataTable second(storage.file, kSecondSection);
    ASSERT_EQ(storage.commit([&] {
        if (uint32_t r = cards.load())
            return r;
        // Takes out the whole first record, 4 words, so what remains is kCards from its fifth word
        // on.
        if (uint32_t r = cards.eraseAtIndex(0))
            return r;
        if (uint32_t r = cards.save())
            return r;
        // second is not loaded by hand first. The record must still be there twice in the end, so
        // append may not lose what the section already held.
        if (uint32_t r = second.append(kSecondCards.data()))
            return r;
        return second.save();
    }),
              0u);

    // Read back without a cryptor: the words are complemented now, and the flags say so.
    ASSERT_EQ(storage.reopen(), 0u);
    SettingsRecord settings;
    ASSERT_EQ(settings.read(storage.file), 0u);
    // If this flag stayed set, the load below would stop with DBW_ENCRYPTION_NOT_INITIALIZED, as
    // it has no cryptor.
    EXPECT_FALSE(settings.hasFlag(SettingsRecord::FLAG_CARDS_ENCRYPTED));
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_CARDS_COMPLEMENTED));
    // Set by the save of the second table; each section keeps its own flag.
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_SECOND_CARDS_COMPLEMENTED));
    CardDataTable again(storage.file, kCardSection);
    ASSERT_EQ(again.load(), 0u);
    EXPECT_EQ(loaded(again), std::vector<uint16_t>(kCards.begin() + 4, kCards.end()));
    CardDataTable secondAgain(storage.file, kSecondSection);
    ASSERT_EQ(secondAgain.load(), 0u);
    std::vector<uint16_t> twice = kSecondCards;
    twice.insert(twice.end(), kSecondCards.begin(), kSecondCards.end());
    EXPECT_EQ(loaded(secondAgain), twice);
}

TEST(CardDataTable, AReadOnlyTableRefusesToSave)
{
    StorageFixture storage("cards-readonly");
    ASSERT_EQ(storage.openImage(imageWith(0, WalletImage::plainBlocks(kCards), WalletImage::plainBlocks(kSecondCards))),
              0u);
    CardDataTable cards(storage.file, kCardSection);
    // Read-only concerns saving alone: the load that follows must still succeed.
    cards.setReadOnly(true);
    ASSERT_EQ(cards.load(), 0u);
    EXPECT_EQ(cards.save(), DBA_ERR_NOT_WRITE_ENABLED);
}

// One flag describes the whole section, so blocks in the old and the new encoding cannot stand
// side by side. Were only the changed second block written, the first would be complemented on
// loading though it was never stored that way.
TEST(CardDataTable, AFirstSaveRewritesEveryBlockOfASectionStoredTheOldWay)
{
    // Records enough for two blocks, so the added card lands in the second block only.
    std::vector<uint16_t> many;
    // 100 records of 3 words make exactly 300: 256 fill the first block and 44 go into the second,
    // where the added record brings them to 47.
    while (many.size() < 300)
        many.insert(many.end(), {3, 0x0003, uint16_t(many.size())});
    const std::vector<uint16_t> added{3, 0x0003, 0x0011};
    std::vector<uint16_t> expected = many;
    expected.insert(expected.end(), added.begin(), added.end());

    std::vector<uint8_t> key(32, 0x5A);
    const struct {
        const char* what;
        uint16_t flags;
        std::vector<WalletImage::Block> blocks;
    } cases[] = {
        {"plain", 0x0000, WalletImage::plainBlocks(many)},
        {"encrypted as a whole", SettingsRecord::FLAG_CARDS_ENCRYPTED, encryptedBlocks(key, many)},
    };
    for (const auto& c : cases) {
        StorageFixture storage("cards-old-encoding");
        WalletImage image;
        image.setAppData(settingsWith(c.flags));
        // 300 - 256 = 44 words are in use in the second block.
        image.addSection(kCardSection, 3, 2, uint16_t(many.size() - 256), c.blocks);
        ASSERT_EQ(storage.openImage(image), 0u) << c.what;
        Cryptor cryptor;
        const uint8_t identity[kKeyIdentityBlockSize] = {};
        cryptor.setKey(identity, key.data(), 0);
        cryptor.setEncryptionType(4);
        CardDataTable cards(storage.file, kCardSection);
        // The plain case gets the cryptor as well, which must make no difference to it.
        cards.setCryptor(&cryptor);
        ASSERT_EQ(storage.commit([&] {
            if (uint32_t r = cards.load())
                return r;
            if (uint32_t r = cards.append(added.data()))
                return r;
            return cards.save();
        }),
                  0u)
            << c.what;

        ASSERT_EQ(storage.reopen(), 0u);
        // This table has no cryptor, so for the encrypted case a successful load shows that both
        // blocks were stored anew.
        CardDataTable again(storage.file, kCardSection);
        ASSERT_EQ(again.load(), 0u) << c.what;
        EXPECT_EQ(loaded(again), expected) << c.what;
    }
}
