#include "base/testing/RecordWords.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/DataRecordLister.h"
#include "walletdb/versions/CardData1.h"
#include "walletdb/versions/CardData3.h"
#include "walletdb/versions/tests/OldWalletTables.h"

#include <memory>
#include <string>
#include <vector>

using namespace DBWallet;
using walletfixture::RecordWords;
using walletfixture::SectionEncoding;
using walletfixture::WalletDescription;

namespace {

// Categories of the test's tree: P has its flag, C under P has not, Q at the top has not.
constexpr uint64_t P = 0x100, C = 0x200, Q = 0x300;

// Gives the stored words of one card. The same call builds the fixture and the expected record, so
// listings can be compared word for word.
std::vector<uint16_t> card(uint64_t parent, const char16_t* name, uint64_t id)
{
    return RecordWords().int64Field(0xA001, parent).text(0x8002, name).int64Field(0xA006, id).endMarker();
}

// Lookups within a category need this tree. Listing and counting also work without one, as
// SectionsAreDecodedAsTheFlagsSay shows.
void addTree(OldTablesDatabase& database)
{
    Category* p = database.addCategory(P, true);
    database.addCategory(C, false, p);
    database.addCategory(Q, false);
}

// The class follows the version read from the file's settings: 1 and 2 give a CardData1, later
// versions a CardData3. The table works on the wallet's database and file, so the wallet has to
// outlive it.
std::unique_ptr<CardData3> attached(OpenedOldWallet& wallet)
{
    std::unique_ptr<CardData3> table;
    if (wallet.settings.get16(SettingsRecord::VERSION) <= 2)
        table = std::make_unique<CardData1>(wallet.database, wallet.file);
    else
        table = std::make_unique<CardData3>(wallet.database, wallet.file);
    EXPECT_EQ(table->attach(wallet.settings), 0u);
    return table;
}

struct Listed {
    uint32_t index;
    std::wstring name;
};

class NameLister : public DDCardRecLister {
public:
    uint32_t listCard(uint32_t index, DDCardRec& card) override
    {
        wchar_t name[64];
        card.GetCharField(DDCardRec::NAME, name, 64);
        listed.push_back({index, name});
        return 0;
    }
    std::vector<Listed> listed;
};

class RecordCollector : public DataRecordLister {
public:
    uint32_t listRecord(const uint16_t* record, int32_t, const uint16_t*) override
    {
        // The first word of a record is its length in words, itself included, so this copies
        // exactly one record.
        records.emplace_back(record, record + record[0]);
        return 0;
    }
    std::vector<std::vector<uint16_t>> records;
};

// A card without a name gives a visible marker, so the unfilled buffer is not read.
std::wstring nameOf(const DDCardRec& card)
{
    wchar_t name[64];
    return card.GetCharField(DDCardRec::NAME, name, 64) ? name : L"<none>";
}

} // namespace

TEST(OldCardTables, BothSectionsAnswerLookupsAndListings)
{
    WalletDescription description(5);
    // C appears in both sections on purpose: Visa is in the first and Gym in the second, which
    // shows which section a lookup really searched.
    description.cards = {card(C, u"Visa", 11), card(P, u"Amex", 12)};
    description.secondCards = {card(Q, u"Library", 21), card(C, u"Gym", 22)};
    description.secondCardEncoding = SectionEncoding::Plain;
    OpenedOldWallet wallet(description);
    addTree(wallet.database);
    auto table = attached(wallet);

    // In a category, the first section when the category or one above it has the flag.
    DDCardRec found;
    // C has no flag itself, but its parent P has, so the first section is searched. "VISA" finds
    // "Visa": case does not matter.
    ASSERT_EQ(table->getCardViewByName(L"VISA", C, found), 0u);
    EXPECT_EQ(found.LongLongFieldValue(DDCardRec::CARD_ID), 11u);
    // Neither Q nor a category above it has the flag, so this goes to the second section.
    ASSERT_EQ(table->getCardByName(Q, L"Library", found, false), 0u);
    EXPECT_EQ(found.LongLongFieldValue(DDCardRec::CARD_ID), 21u);
    // Gym does belong to C, but C leads to the first section and the lookup does not fall back to
    // the other one. By id the same card is found below.
    EXPECT_EQ(table->getCardViewByName(L"Gym", C, found), DBW_RECORD_NOT_FOUND);
    uint32_t position = 0;
    EXPECT_EQ(table->findCardByName(L"Amex", P, position), 0u);
    // A category missing from the tree has its own code, distinct from that of a missing card.
    EXPECT_EQ(table->getCardViewByName(L"Visa", 0x999, found), DBW_CATEGORY_NOT_PRESENT);
    // With no previous name the walk starts at the category's first card.
    ASSERT_EQ(table->nextCardByName(Q, nullptr, found, 0), 0u);
    EXPECT_EQ(nameOf(found), L"Library");

    // By id, both sections: a card only in the second is found.
    ASSERT_EQ(table->getCard(22, found), 0u);
    EXPECT_EQ(nameOf(found), L"Gym");
    bool exists = false;
    // An unknown id is no error here: the call succeeds and the answer is in the flag. getCard
    // reports the same case through its code.
    EXPECT_EQ(table->cardExists(21, exists), 0u);
    EXPECT_TRUE(exists);
    EXPECT_EQ(table->cardExists(99, exists), 0u);
    EXPECT_FALSE(exists);
    EXPECT_EQ(table->getCard(99, found), DBW_RECORD_NOT_FOUND);

    uint64_t count = 0;
    ASSERT_EQ(table->countCards(count), 0u);
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(table->hasCards());

    NameLister lister;
    ASSERT_EQ(table->forEachCard(lister, false), 0u);
    ASSERT_EQ(lister.listed.size(), 4u);
    // The first section comes before the second, each in stored order, and the index runs on
    // across the boundary: Library, first in its section, has index 2.
    const wchar_t* names[] = {L"Visa", L"Amex", L"Library", L"Gym"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lister.listed[i].index, i);
        EXPECT_EQ(lister.listed[i].name, names[i]);
    }

    RecordCollector collector;
    ASSERT_EQ(table->forEachLoadedCard(collector), 0u);
    EXPECT_EQ(collector.records, (std::vector<std::vector<uint16_t>>{card(C, u"Visa", 11), card(P, u"Amex", 12),
                                                                     card(Q, u"Library", 21), card(C, u"Gym", 22)}));
    // getCardIndex gives a record's offset in words within its own section. Gym directly follows
    // Library, so its offset is Library's length, without the first section's words.
    const uint16_t* second = table->recordTable(false).words();
    EXPECT_EQ(table->getCardIndex(second + card(Q, u"Library", 21).size()), card(Q, u"Library", 21).size());
}

TEST(OldCardTables, SectionsAreDecodedAsTheFlagsSay)
{
    // The four cases pair both encodings of the first section with both of the second, so decoding
    // one section by the other's flag fails in at least one case.
    const struct {
        uint16_t version;
        SectionEncoding first, second;
    } cases[] = {
        {2, SectionEncoding::Complemented, SectionEncoding::Plain},
        {3, SectionEncoding::Plain, SectionEncoding::Plain},
        {4, SectionEncoding::Complemented, SectionEncoding::Complemented},
        {6, SectionEncoding::Plain, SectionEncoding::Complemented},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        WalletDescription description(c.version);
        description.cards = {card(C, u"One", 1)};
        description.secondCards = {card(Q, u"Two", 2), card(Q, u"Three", 3)};
        description.cardEncoding = c.first;
        description.secondCardEncoding = c.second;
        OpenedOldWallet wallet(description);
        auto table = attached(wallet);
        RecordCollector collector;
        ASSERT_EQ(table->forEachLoadedCard(collector), 0u);
        EXPECT_EQ(collector.records,
                  (std::vector<std::vector<uint16_t>>{card(C, u"One", 1), card(Q, u"Two", 2), card(Q, u"Three", 3)}));
    }
}

TEST(OldCardTables, AVersion1SectionEncryptedWholeNeedsTheKey)
{
    // Writer and reader need the same encryption type, identity and key, otherwise the section
    // does not decrypt.
    const uint8_t identity[kKeyIdentityBlockSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t key[kCryptorKeySize] = {0x42, 0x43, 0x44};
    CryptorEx writer;
    writer.setEncryptionType(4); // RC4: the stored words keep their count
    writer.setKey(identity, key, 0);

    WalletDescription description(1);
    description.cards = {card(P, u"Secret", 7)};
    description.cardEncoding = SectionEncoding::EncryptedWhole;
    description.wholeSectionCipher = [&](const std::vector<uint16_t>& words) {
        std::vector<uint8_t> bytes;
        // Words become bytes low byte first, so 0x8002 is stored as 02 80. The loop further down
        // joins them in the same order.
        for (uint16_t w : words)
            bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
        // Encrypts in place. RC4 adds no padding, so the capacity can equal the length.
        EXPECT_TRUE(writer.encrypt(bytes.data(), bytes.data(), int64_t(bytes.size()), int64_t(bytes.size())));
        std::vector<uint16_t> stored;
        for (size_t i = 0; i < bytes.size(); i += 2)
            stored.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
        return stored;
    };
    OpenedOldWallet wallet(description);
    addTree(wallet.database);
    auto table = attached(wallet);

    NameLister lister;
    // Attaching succeeded without a key; the missing key shows only when the cards are needed.
    EXPECT_EQ(table->forEachCard(lister, false), DBW_PASSWORD_NOT_GIVEN) << "locked";
    // The key arrives after a failed listing on the same table, so that failure must not leave the
    // section marked as loaded.
    wallet.database.cryptor.setEncryptionType(4);
    wallet.database.cryptor.setKey(identity, key, 0);
    ASSERT_EQ(table->forEachCard(lister, false), 0u);
    ASSERT_EQ(lister.listed.size(), 1u);
    EXPECT_EQ(lister.listed[0].name, L"Secret");
}

TEST(OldCardTables, HasCardsLooksAtTheFirstSectionInVersions1And2)
{
    for (uint16_t version : {1, 2, 3, 6}) {
        SCOPED_TRACE(version);
        WalletDescription onlySecond(version);
        onlySecond.secondCards = {card(Q, u"Two", 2)};
        OpenedOldWallet wallet(onlySecond);
        // The only card is in the second section, so versions 1 and 2 answer false although a card
        // exists.
        EXPECT_EQ(attached(wallet)->hasCards(), version >= 3);

        WalletDescription none(version);
        OpenedOldWallet empty(none);
        EXPECT_FALSE(attached(empty)->hasCards());
        // Starts at 1 so that the expected 0 has to come from countCards.
        uint64_t count = 1;
        EXPECT_EQ(attached(empty)->countCards(count), 0u);
        EXPECT_EQ(count, 0u);
    }
}

TEST(OldCardTables, OldTablesAreNeverWritten)
{
    WalletDescription description(4);
    description.cards = {card(P, u"Visa", 11)};
    description.secondCards = {card(Q, u"Library", 21)};
    OpenedOldWallet wallet(description);
    addTree(wallet.database);
    const std::vector<uint8_t> before = wallet.bytes();
    auto table = attached(wallet);

    // create gets a copy, which keeps the wallet's own settings out of its reach.
    SettingsRecord settings = wallet.settings;
    EXPECT_EQ(table->create(settings), DBW_FUNCTION_NOT_SUPPORTED);
    DDCardRec newCard;
    // The new card is a complete record, so the refusals below cannot be blamed on its content.
    ASSERT_EQ(newCard.DupRecord(card(P, u"New", 31).data()), 0u);
    EXPECT_EQ(table->addCard(newCard, true), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->updateCard(11, newCard, true), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->replaceCardByName(P, L"Visa", newCard, true), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->renameCard(P, L"Visa", L"Card"), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->moveCard(P, L"Visa", Q), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->deleteCard(11, true, nullptr), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->clearCategory(Q, nullptr), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->deleteOrphanedShortcuts(), DBA_ERR_NOT_WRITE_ENABLED);
    // Both sections refuse to be saved, also when asked directly and not through a card change.
    EXPECT_EQ(table->recordTable(true).save(), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(table->recordTable(false).save(), DBA_ERR_NOT_WRITE_ENABLED);

    // The refused calls must leave the loaded cards alone too, not just the file.
    uint64_t count = 0;
    ASSERT_EQ(table->countCards(count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(wallet.bytes(), before);
}
