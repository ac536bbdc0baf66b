// The soundness rules of what a sync takes from a wallet, on records built word by word from the
// record layout and on cards the engine makes.
#include "sync/WalletSoundness.h"
#include "base/testing/RecordWords.h"
#include "sync/BufferedCard.h"
#include "sync/RemoteIdentity.h"
#include "sync/SyncStringKeys.h"
#include "sync/SyncTexts.h"
#include "sync/testing/MemoryWalletView.h"
#include "walletcrypto/Cryptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Sync;
using DBWallet::DDCardRec;
using DBWallet::DDRecord;
using walletfixture::RecordWords;

namespace {

constexpr int64_t kId = 0x6b1e1b90068b834bLL;
constexpr int64_t kCategory = 0x6b1e1b90052ebc16LL;

using Card = std::shared_ptr<BufferedCard>;

Card bufferedFrom(const std::vector<uint16_t>& words)
{
    DDCardRec record;
    EXPECT_EQ(record.DupRecord(words.data()), 0u);
    return std::make_shared<BufferedCard>(nullptr, record, false, false);
}

// The header of a sound card, up to its delimiter.
RecordWords header(const std::u16string& name = u"Visa")
{
    RecordWords words;
    words.int64Field(DDCardRec::PARENT_ID, kCategory).text(DDCardRec::NAME, name).shortField(DDCardRec::CARD_TYPE, 5);
    words.int64Field(DDCardRec::CARD_ID, kId);
    return words;
}

// A card the engine makes: plain, its checksum over its notes.
Card plainCard(const wchar_t* notes = L"4111")
{
    DDCardRec record;
    EXPECT_EQ(record.CreateCard(L"Visa", kCategory, 5, kId), 0u);
    record.setReadable(true);
    EXPECT_EQ(record.SetCharField(DDCardRec::NOTES, notes), 0u);
    EXPECT_EQ(record.UpdateProtectedHash(), 0u);
    return std::make_shared<BufferedCard>(nullptr, record, false, false);
}

std::unique_ptr<DBWallet::Cryptor> keyOf(uint8_t fill)
{
    auto key = std::make_unique<DBWallet::Cryptor>();
    key->setEncryptionType(DBWallet::kEncryptionTypeAes);
    uint8_t bytes[DBWallet::kCryptorKeySize];
    uint8_t identity[DBWallet::kKeyIdentityBlockSize] = {};
    std::fill(std::begin(bytes), std::end(bytes), fill);
    key->setKey(identity, bytes, 7);
    return key;
}

Card encrypted(Card card, DBWallet::Cryptor& key)
{
    EXPECT_EQ(card->EncryptCard(key), 0u);
    return card;
}

std::wstring faultText(const wchar_t* key, const wchar_t* name = L"Visa")
{
    return formatText(resourceText(key).c_str(), name);
}

CategoryEntry category(const wchar_t* name, int64_t parent = 0)
{
    CategoryEntry entry;
    entry.category.setName(name);
    entry.parentId = parent;
    return entry;
}

} // namespace

TEST(WalletSoundness, CardRecords)
{
    const auto key = keyOf(0x5a);
    const auto otherKey = keyOf(0x33);
    const Card changedAfterChecksum = plainCard();
    changedAfterChecksum->setReadable(true);
    ASSERT_EQ(changedAfterChecksum->SetCharField(DDCardRec::NOTES, L"4112"), 0u);

    struct Case {
        const char* what;
        Card card;
        DBWallet::Cryptor* key;
        std::wstring fault;
    };
    const Case cases[] = {
        {"a plain card", plainCard(), nullptr, L""},
        {"an encrypted card, with its key", encrypted(plainCard(), *key), key.get(), L""},
        {"an encrypted card, no key at hand", encrypted(plainCard(), *key), nullptr, L""},
        {"an encrypted card, another key", encrypted(plainCard(), *key), otherKey.get(),
         faultText(IDS_SYNCFAULT_PROTECTEDUNREADABLE)},
        {"notes changed after the checksum", changedAfterChecksum, nullptr, faultText(IDS_SYNCFAULT_PROTECTEDPART)},
        {"zeros pad the end", bufferedFrom(header().raw({0, 0, 0})), nullptr, L""},
        {"a field after a zero", bufferedFrom(header().raw({0, 0x0008, 1})), nullptr,
         faultText(IDS_SYNCFAULT_CARDFIELDS)},
        {"a text without its end", bufferedFrom(header().raw({0x8010, u'a', u'b'})), nullptr,
         faultText(IDS_SYNCFAULT_CARDFIELDS)},
        {"a binary field of no length", bufferedFrom(header().raw({0xC010, 0})), nullptr,
         faultText(IDS_SYNCFAULT_CARDFIELDS)},
        {"a binary field longer than the record", bufferedFrom(header().raw({0xC010, 9, 1})), nullptr,
         faultText(IDS_SYNCFAULT_CARDFIELDS)},
        {"a field of no known type", bufferedFrom(header().raw({0x2010, 1})), nullptr,
         faultText(IDS_SYNCFAULT_CARDFIELDS)},
        {"a field twice", bufferedFrom(header().shortField(0x0008, 1).shortField(0x0008, 2)), nullptr,
         faultText(IDS_SYNCFAULT_CARDFIELDS)},
        {"another card's identifier",
         bufferedFrom(RecordWords()
                          .int64Field(DDCardRec::PARENT_ID, kCategory)
                          .text(DDCardRec::NAME, u"Visa")
                          .shortField(DDCardRec::CARD_TYPE, 5)
                          .int64Field(DDCardRec::CARD_ID, kId + 1)),
         nullptr, faultText(IDS_SYNCFAULT_CARDID)},
        {"no name",
         bufferedFrom(RecordWords()
                          .int64Field(DDCardRec::PARENT_ID, kCategory)
                          .shortField(DDCardRec::CARD_TYPE, 5)
                          .int64Field(DDCardRec::CARD_ID, kId)),
         nullptr, faultText(IDS_SYNCFAULT_CARDNAME)},
        {"a name with a control character", bufferedFrom(header(u"\x16isa")), nullptr,
         faultText(IDS_SYNCFAULT_CARDNAME)},
        {"a name with a lone surrogate", bufferedFrom(header(u"V\xD800sa")), nullptr,
         faultText(IDS_SYNCFAULT_CARDNAME)},
        {"a name in another script", bufferedFrom(header(u"\x8056isa")), nullptr, L""},
        {"no card type",
         bufferedFrom(RecordWords()
                          .int64Field(DDCardRec::PARENT_ID, kCategory)
                          .text(DDCardRec::NAME, u"Visa")
                          .int64Field(DDCardRec::CARD_ID, kId)),
         nullptr, faultText(IDS_SYNCFAULT_CARDTYPE)},
        {"no category",
         bufferedFrom(RecordWords()
                          .text(DDCardRec::NAME, u"Visa")
                          .shortField(DDCardRec::CARD_TYPE, 5)
                          .int64Field(DDCardRec::CARD_ID, kId)),
         nullptr, faultText(IDS_SYNCFAULT_CARDCATEGORY)},
        {"a protected part without checksum",
         bufferedFrom(header().delimiter(DDCardRec::DELIMITER, 0).text(DDCardRec::NOTES, u"4111").endMarker()), nullptr,
         faultText(IDS_SYNCFAULT_NOCHECKSUM)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardRecordFault(kId, *c.card, c.key), c.fault) << c.what;
}

TEST(WalletSoundness, CategoriesAndTheCardIndex)
{
    CategoryMap categories{{1, category(L"Bank")}, {2, category(L"Cards", 1)}};
    EXPECT_EQ(categoryFault(categories), L"");
    categories[3] = category(L"Lost", 99);
    EXPECT_EQ(categoryFault(categories), faultText(IDS_SYNCFAULT_CATEGORYPARENT, L"Lost"));
    EXPECT_EQ(categoryFault({{1, category(L"B\x01nk")}}), faultText(IDS_SYNCFAULT_CATEGORYNAME));
    EXPECT_EQ(categoryFault({{0, category(L"Bank")}}), faultText(IDS_SYNCFAULT_CATEGORYNOID, L"Bank"));

    categories.erase(3);
    const CardIndex sound{{10, {1, 0, L"Visa"}}, {11, {0, 0, L"On top"}}, {12, {2, 10, L"Visa - Shortcut"}}};
    EXPECT_EQ(cardIndexFault(sound, categories), L"");
    CardIndex lost = sound;
    lost[13] = {7, 0, L"Amex"};
    EXPECT_EQ(cardIndexFault(lost, categories), faultText(IDS_SYNCFAULT_CARDCATEGORY, L"Amex"));
    EXPECT_EQ(cardIndexFault(lost, categories, {13}), L"");
    CardIndex toNothing = sound;
    toNothing[12].shortcutSourceId = 77;
    EXPECT_EQ(cardIndexFault(toNothing, categories), faultText(IDS_SYNCFAULT_SHORTCUTSOURCE, L"Visa - Shortcut"));
    CardIndex toShortcut = sound;
    toShortcut[14] = {2, 12, L"Shortcut of a shortcut"};
    EXPECT_EQ(cardIndexFault(toShortcut, categories),
              faultText(IDS_SYNCFAULT_SHORTCUTSOURCE, L"Shortcut of a shortcut"));
}

TEST(RemoteIdentity, ItsTextAndWhatItProves)
{
    RemoteIdentity identity{"00e807190000000048d2a7c1", 2, 0x6b1e1b90068b834bULL, L"Backup \x00e9t\x00e9"};
    const std::optional<RemoteIdentity> read = RemoteIdentity::fromText(identity.toText());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileStamp, identity.fileStamp);
    EXPECT_EQ(read->keyType, 2u);
    EXPECT_EQ(read->keyId, identity.keyId);
    EXPECT_EQ(read->location, identity.location);
    EXPECT_FALSE(RemoteIdentity::fromText("key-type=2\nkey-id=1\n"));
    EXPECT_FALSE(RemoteIdentity::fromText(""));

    // The base holds card 1 and category 5.
    synctesting::MemoryWalletView base, remote;
    base.open(3);
    remote.open(0);
    base.categories[5] = category(L"Bank");
    base.putCard(*plainCard());
    const RemoteIdentity recorded{"0a", 2, 100, L"Backup"};
    const RemoteIdentity sameKey{"0b", 2, 100, L"Elsewhere"};
    const RemoteIdentity sameFile{"0a", 1, 0, L"Backup"};
    const RemoteIdentity otherKey{"0b", 2, 101, L"Backup"};
    // The same file, or the same data key, is the same wallet, whatever it holds now.
    EXPECT_TRUE(isSameWallet(recorded, sameKey, base, remote));
    EXPECT_TRUE(isSameWallet(recorded, sameFile, base, remote));
    // Another key and nothing in common: another wallet, also when the copy's identity is unknown.
    EXPECT_FALSE(isSameWallet(recorded, otherKey, base, remote));
    EXPECT_FALSE(isSameWallet(std::nullopt, otherKey, base, remote));
    // A category or card in common: the same wallet, re-keyed.
    remote.categories[5] = category(L"Bank");
    EXPECT_TRUE(isSameWallet(recorded, otherKey, base, remote));
    remote.categories.clear();
    remote.putCard(*plainCard());
    EXPECT_TRUE(isSameWallet(std::nullopt, otherKey, base, remote));
    // A copy that holds nothing cannot take anything as deleted.
    synctesting::MemoryWalletView empty;
    empty.open(3);
    synctesting::MemoryWalletView stranger;
    stranger.open(0);
    stranger.categories[8] = category(L"Elsewhere");
    EXPECT_TRUE(isSameWallet(recorded, otherKey, empty, stranger));
}
