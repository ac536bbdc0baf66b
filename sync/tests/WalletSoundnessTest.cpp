// The soundness rules of what a sync takes from a wallet, on records built word by word from the
// record layout and on cards the engine makes.
#include "sync/views/WalletSoundness.h"
#include "base/testing/RecordWords.h"
#include "sync/contents/BufferedCard.h"
#include "sync/contents/SettingsFields.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/testing/MemoryWalletView.h"
#include "sync/views/RemoteIdentity.h"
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
    return std::make_shared<BufferedCard>(nullptr, record, nullptr, false);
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
    return std::make_shared<BufferedCard>(nullptr, record, nullptr, false);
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

// A card's fault as the messages word it.
std::wstring faultText(const wchar_t* key, const wchar_t* name = L"Visa")
{
    return formatText(resourceText(key).c_str(), (std::wstring(L"the card \"") + name + L"\"").c_str());
}

std::wstring categoryFaultText(const wchar_t* key, const wchar_t* name)
{
    return formatText(resourceText(key).c_str(), (std::wstring(L"the category \"") + name + L"\"").c_str());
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
         nullptr, resourceText(IDS_SYNCFAULT_CARDNAME)},
        {"a name with a control character", bufferedFrom(header(u"\x16isa")), nullptr,
         resourceText(IDS_SYNCFAULT_CARDNAME)},
        {"a name with a lone surrogate", bufferedFrom(header(u"V\xD800sa")), nullptr,
         resourceText(IDS_SYNCFAULT_CARDNAME)},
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
    EXPECT_EQ(categoryFault(categories), categoryFaultText(IDS_SYNCFAULT_CATEGORYPARENT, L"Lost"));
    EXPECT_EQ(categoryFault({{1, category(L"B\x01nk")}}), resourceText(IDS_SYNCFAULT_CATEGORYNAME));
    EXPECT_EQ(categoryFault({{0, category(L"Bank")}}), categoryFaultText(IDS_SYNCFAULT_CATEGORYNOID, L"Bank"));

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
    // A card or category without a name is named as one, never as "".
    CardIndex unnamed = sound;
    unnamed[15] = {7, 0, L""};
    EXPECT_EQ(cardIndexFault(unnamed, categories), L"a card without a name is in a category that does not exist");
    EXPECT_EQ(categoryFault({{4, category(L"", 99)}}),
              L"a category without a name is inside a category that does not exist");
    EXPECT_EQ(cardIndexFault(lost, categories), L"the card \"Amex\" is in a category that does not exist");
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

    // The copy of the folder's file the last sync wrote travels with the record; a record without
    // one (as older versions wrote it) has none.
    identity.copyMark = 0x1234abcd5678ef90ULL;
    identity.copyTime = 1700000000;
    const std::optional<RemoteIdentity> withCopy = RemoteIdentity::fromText(identity.toText());
    ASSERT_TRUE(withCopy);
    EXPECT_EQ(withCopy->copyMark, identity.copyMark);
    EXPECT_EQ(withCopy->copyTime, identity.copyTime);
    EXPECT_EQ(read->copyMark, 0u);

    // The base holds card 1 and category 5, and the pair's data key 100.
    synctesting::MemoryWalletView base, remote;
    base.open(3);
    remote.open(0);
    base.categories[5] = category(L"Bank");
    base.putCard(*plainCard());
    base.keyType = 2;
    base.keyId = 100;
    const RemoteIdentity recorded{"0a", 2, 100, L"Backup"};
    const RemoteIdentity sameKey{"0b", 2, 100, L"Elsewhere"};
    const RemoteIdentity sameFile{"0a", 1, 0, L"Backup"};
    const RemoteIdentity otherKey{"0b", 2, 101, L"Backup"};
    // The local wallet, with the pair's data key and a category of its own.
    synctesting::MemoryWalletView local;
    local.open(0);
    local.keyType = 2;
    local.keyId = 100;
    local.categories[9] = category(L"Mine");
    synctesting::MemoryWalletView empty;
    empty.open(3);
    synctesting::MemoryWalletView stranger;
    stranger.open(0);
    stranger.categories[8] = category(L"Elsewhere");

    // With a record, only what it says counts: the same file or the same data key.
    EXPECT_TRUE(isSameWallet(recorded, sameKey, local, base, false, remote));
    EXPECT_TRUE(isSameWallet(recorded, sameFile, local, base, false, remote));
    EXPECT_FALSE(isSameWallet(recorded, otherKey, local, base, false, remote));
    // A card or category in common proves nothing against it (a pasted card keeps its id), nor
    // does a copy that holds nothing.
    remote.categories[5] = category(L"Bank");
    remote.putCard(*plainCard());
    EXPECT_FALSE(isSameWallet(recorded, otherKey, local, base, false, remote));
    EXPECT_FALSE(isSameWallet(recorded, otherKey, local, empty, false, stranger));

    // Without a record (an older copy, or the record lost or damaged) the copy's own data key,
    // which every sync gives it from the pair, tells.
    EXPECT_TRUE(isSameWallet(std::nullopt, sameKey, local, base, false, remote));
    EXPECT_FALSE(isSameWallet(std::nullopt, otherKey, local, base, false, remote));
    // Wallets without a key ring have only their cards and categories in common.
    base.keyType = 1;
    const RemoteIdentity noRing{"0b", 1, 0, L"Backup"};
    EXPECT_TRUE(isSameWallet(std::nullopt, noRing, local, base, false, remote));
    EXPECT_FALSE(isSameWallet(std::nullopt, noRing, local, base, false, stranger));
    // A copy this sync just made: a first sync, nothing could be taken as deleted; but a remote
    // whose data key is not the local wallet's is another wallet, whose password would otherwise
    // become this one's. A local wallet that holds nothing yet was made to take the remote in.
    EXPECT_TRUE(isSameWallet(std::nullopt, sameKey, local, empty, true, stranger));
    EXPECT_FALSE(isSameWallet(std::nullopt, otherKey, local, empty, true, stranger));
    EXPECT_TRUE(isSameWallet(std::nullopt, noRing, local, empty, true, stranger));
    local.categories.clear();
    EXPECT_TRUE(isSameWallet(std::nullopt, otherKey, local, empty, true, stranger));
    // An empty copy an earlier sync kept proves nothing by being empty: its data key tells, and
    // without a key ring nothing in common makes the remote the same.
    EXPECT_FALSE(isSameWallet(std::nullopt, noRing, local, empty, false, stranger));
    empty.keyType = 2;
    empty.keyId = 100;
    EXPECT_TRUE(isSameWallet(std::nullopt, sameKey, local, empty, false, stranger));
    EXPECT_FALSE(isSameWallet(std::nullopt, otherKey, local, empty, false, stranger));
}

TEST(RemoteIdentity, TheLocalWalletIsJudgedAsTheLocationsFileIs)
{
    // The wallet the last sync saw here: its own creation stamp and data key 100.
    auto wallet = [](uint8_t stamp, uint32_t keyType, uint64_t keyId) {
        auto view = std::make_unique<synctesting::MemoryWalletView>();
        view->open(0);
        view->settings[SettingsFields::kCreationStamp] = stamp;
        view->keyType = keyType;
        view->keyId = keyId;
        return view;
    };
    const auto linked = wallet(0x0a, 2, 100);
    synctesting::MemoryWalletView remote;
    remote.open(0);
    RemoteIdentity recorded = RemoteIdentity::of(remote);
    recorded.noteLocal(*linked);
    const std::optional<RemoteIdentity> read = RemoteIdentity::fromText(recorded.toText());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->knowsLocal);
    EXPECT_EQ(read->localFileStamp, recorded.localFileStamp);
    EXPECT_EQ(read->localKeyId, 100u);
    // A record that names no local wallet, or only part of one (cut short), tells nothing of it.
    std::string cut = recorded.toText();
    cut.erase(cut.find("local-key-id"));
    EXPECT_FALSE(RemoteIdentity::fromText(cut)->knowsLocal);
    EXPECT_TRUE(RemoteIdentity::fromText(cut)->localFileStamp.empty());
    const RemoteIdentity older = RemoteIdentity::of(remote);

    const auto base = wallet(0x01, 2, 100);
    const auto formatTwelveBase = wallet(0x01, 1, 0);
    struct Case {
        const char* what;
        std::optional<RemoteIdentity> record;
        std::unique_ptr<synctesting::MemoryWalletView> local;
        synctesting::MemoryWalletView& base;
        bool baseIsNew, heldLastWrite, same;
    };
    Case cases[] = {
        {"the same file", read, wallet(0x0a, 2, 101), *base, false, false, true},
        {"another file of the same data key (a copy made by a sync)", read, wallet(0x0b, 2, 100), *base, false, false,
         true},
        {"another wallet", read, wallet(0x0b, 2, 101), *base, false, false, false},
        {"another wallet without a key ring", read, wallet(0x0b, 1, 0), *base, false, false, false},
        {"another stamp, but its marks hold the last sync's write", read, wallet(0x0b, 1, 0), *base, false, true, true},
        {"a first sync", read, wallet(0x0b, 2, 101), *base, true, false, true},
        // Without the local part, the copy's data key, which every sync gives it from the pair.
        {"no local part, the pair's data key", older, wallet(0x0b, 2, 100), *base, false, false, true},
        {"no local part, another data key", older, wallet(0x0b, 2, 101), *base, false, false, false},
        {"no local part, no key ring to tell", older, wallet(0x0b, 2, 101), *formatTwelveBase, false, false, true},
        {"no record, another data key", std::nullopt, wallet(0x0b, 2, 101), *base, false, false, false},
    };
    for (Case& c : cases)
        EXPECT_EQ(isSameLocalWallet(c.record, *c.local, c.base, c.baseIsNew, c.heldLastWrite), c.same) << c.what;
}
