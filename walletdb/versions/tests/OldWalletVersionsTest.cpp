// Wallet files of format versions 1 to 6, laid out byte by byte by the fixture builder, opened
// whole through the factory without a minimum version: the class of each version, its categories
// and cards, its password, and that nothing ever writes to such a file.
#include "base/testing/RecordWords.h"
#include "base/testing/WalletFileBuilder.h"
#include "walletdb/tests/WalletTestSupport.h"

#include "walletcrypto/CryptorEx.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/WalletDbOldVersions.h"
#include "walletdb/versions/WalletDbVersions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace DBWallet;
using namespace walletfixture;
using namespace wallettest;

namespace {

// Tells the reader that the settings hold a password hash; fixture() sets it together with the
// hash bytes.
constexpr uint16_t kFlagPasswordHash = 0x0001;
// MD5 of "secret" in UTF-16LE: the password hash of every fixture here.
const std::vector<uint8_t> kSecretHash{0x09, 0x43, 0x3E, 0x18, 0x53, 0x38, 0x52, 0x70,
                                       0xB5, 0x15, 0x11, 0x57, 0x1E, 0x35, 0xEE, 0xCA};

// Cards of these versions name their category by a 16-bit number, the old index or id, not by a
// 64-bit id. An id of 0 leaves the id field out altogether, which is how the fixtures of versions
// 1 and 2 are written.
std::vector<uint16_t> oldCard(uint16_t category, const char16_t* name, uint64_t id = 0)
{
    RecordWords card;
    card.shortField(0x0001, category).text(0x8002, name).shortField(0x0003, 4);
    if (id)
        card.int64Field(0xA006, id);
    return card.endMarker();
}

// A wallet of the version with the password "secret", two categories (a parent with a child from
// version 5 on) and a card in each card section.
WalletDescription fixture(uint16_t version)
{
    WalletDescription wallet(version);
    wallet.flags = kFlagPasswordHash;
    // The hash goes to byte 36 of the settings record. Without the flag above, or with the hash
    // elsewhere, the password checks would not test what they claim to.
    wallet.settingsBytes = {{36, kSecretHash}};
    if (version <= 4) {
        // The old indexes 1 and 2 are the numbers by which the cards below refer to their
        // categories.
        wallet.categories = {{.name = u"Cards", .oldIndex = 1, .flag = true}, {.name = u"Web", .oldIndex = 2}};
        if (version == 4)
            wallet.categories[0].templateName = u"Savings";
    } else {
        // Bank is a child of Cards with id 3, which makes the order of the tree walk visible: it
        // must come between Cards and Web.
        wallet.categories = {{.name = u"Cards", .id = 1, .children = {{.name = u"Bank", .id = 3}}},
                             {.name = u"Web", .id = 2}};
    }
    const bool ids = version >= 3;
    // Amex names category 3, which exists only from version 5 on. In the older fixtures it points
    // to no category, and listings are still expected to return it.
    wallet.cards = {oldCard(1, u"Visa", ids ? 0x1111 : 0), oldCard(3, u"Amex", ids ? 0x3333 : 0)};
    wallet.secondCards = {oldCard(2, u"Mail", ids ? 0x2222 : 0)};
    return wallet;
}

// Keeps the names in listing order, so comparing them also checks the order of the sections.
struct CardNames : DDCardRecLister {
    std::vector<std::wstring> names;
    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        names.push_back(recordText(card, DDCardRec::NAME));
        return RESULT_OK;
    }
};

// The names of the tree, depth first.
void collectNames(CategoryList* list, std::vector<std::wstring>& names)
{
    // A wallet without a tree gives no names, and the comparison fails instead of the test
    // crashing.
    if (!list)
        return;
    for (Category* category : *list) {
        names.push_back(category->getName());
        collectNames(&category->getChildList(), names);
    }
}

// A dynamic_cast also succeeds for a derived class, so versions 1, 3 and 5 additionally rule out
// another version's class that could pass the same cast. A null database or a version not listed
// gives false.
bool isClassOfVersion(WalletDatabase* db, uint32_t version)
{
    switch (version) {
    case 1: return dynamic_cast<WalletDb1*>(db) && !dynamic_cast<WalletDb2*>(db);
    case 2: return dynamic_cast<WalletDb2*>(db) != nullptr;
    case 3: return dynamic_cast<WalletDb3*>(db) && !dynamic_cast<WalletDb1*>(db);
    case 4: return dynamic_cast<WalletDb4*>(db) != nullptr;
    case 5: return dynamic_cast<WalletDb5*>(db) && !dynamic_cast<WalletDb6*>(db);
    case 6: return dynamic_cast<WalletDb6*>(db) != nullptr;
    case 8: return dynamic_cast<WalletDb8*>(db) != nullptr;
    case 9: return dynamic_cast<WalletDb9*>(db) != nullptr;
    default: return false;
    }
}

// The file opened as the factory opens it for use, any stored version taken.
Database openOld(const ScratchFile& file, uint32_t& code) { return openWallet(file, code, 0, 0); }

} // namespace

TEST(OldWalletVersions, EachVersionOpensAsItsClassWithItsCategoriesAndCards)
{
    for (uint16_t version : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        ScratchFile file("old-version");
        writeWalletFile(fixture(version), file.path());
        // Taken before the first opening, so the final comparison covers the refused attempt as
        // well.
        const std::vector<uint8_t> stored = fileBytes(file);

        uint32_t code = 0;
        // The last argument is the lowest version accepted. With 12 the factory returns no wallet
        // and says why, and the same file must still open afterwards.
        EXPECT_EQ(openWallet(file, code, 0, 12), nullptr);
        EXPECT_EQ(code, DBW_DATABASE_VERSION_OLD);

        Database wallet = openOld(file, code);
        ASSERT_EQ(code, RESULT_OK);
        EXPECT_TRUE(isClassOfVersion(wallet.get(), version));
        EXPECT_EQ(wallet->getDatabaseVersion(), version);
        // Opening does not unlock: the categories and cards below are read before a password is
        // given.
        EXPECT_FALSE(wallet->isUnlocked());

        std::vector<std::wstring> categories;
        collectNames(wallet->getCategoryTree(), categories);
        // Up to version 4 the tree is flat. From version 5 on, Bank follows its parent: depth
        // first, not level by level.
        const std::vector<std::wstring> expected = version <= 4 ? std::vector<std::wstring>{L"Cards", L"Web"}
                                                                : std::vector<std::wstring>{L"Cards", L"Bank", L"Web"};
        EXPECT_EQ(categories, expected);
        if (version == 4) {
            Category* cards = nullptr;
            // The fixture gives a template name to version 4 alone, so it is checked only there.
            ASSERT_EQ(wallet->findCategory(L"Cards", cards), RESULT_OK);
            EXPECT_EQ(cards->getDefaultTemplateName(), L"Savings");
        }

        // Both card sections, the first one first; readable while locked.
        CardNames names;
        ASSERT_EQ(wallet->forEachCard(names, false), RESULT_OK);
        EXPECT_EQ(names.names, (std::vector<std::wstring>{L"Visa", L"Amex", L"Mail"}));
        uint64_t count = 0;
        ASSERT_EQ(wallet->getCardCount(count), RESULT_OK);
        EXPECT_EQ(count, 3u);
        EXPECT_TRUE(wallet->hasCards());

        // A wrong password leaves the wallet locked and does not stop the right one from being
        // accepted next.
        EXPECT_EQ(wallet->providePassword(L"wrong"), DBW_INCORRECT_PASSWORD);
        EXPECT_FALSE(wallet->isUnlocked());
        EXPECT_EQ(wallet->providePassword(L"secret"), RESULT_OK);
        EXPECT_TRUE(wallet->isUnlocked());
        // Closing comes before the comparison so that a write made while closing would show too.
        EXPECT_EQ(wallet->close(), RESULT_OK);
        EXPECT_EQ(fileBytes(file), stored) << "reading an old wallet writes nothing";
    }
}

TEST(OldWalletVersions, FixturesOfVersions8And9OpenWithoutAMinimum)
{
    // What the upgrader starts from: one card section, the category document.
    for (uint16_t version : {8, 9}) {
        SCOPED_TRACE(version);
        WalletDescription description = fixture(version);
        // fixture() puts Mail in the second section, which is emptied here. Appending it to the
        // first keeps the order Visa, Amex, Mail, so the same list of names is expected as for the
        // older versions.
        description.cards.insert(description.cards.end(), description.secondCards.begin(),
                                 description.secondCards.end());
        description.secondCards.clear();
        ScratchFile file("old-version-8-9");
        writeWalletFile(description, file.path());
        const std::vector<uint8_t> stored = fileBytes(file);

        uint32_t code = 0;
        Database wallet = openOld(file, code);
        ASSERT_EQ(code, RESULT_OK);
        EXPECT_TRUE(isClassOfVersion(wallet.get(), version));

        std::vector<std::wstring> categories;
        collectNames(wallet->getCategoryTree(), categories);
        EXPECT_EQ(categories, (std::vector<std::wstring>{L"Cards", L"Bank", L"Web"}));
        CardNames names;
        ASSERT_EQ(wallet->forEachCard(names, false), RESULT_OK);
        EXPECT_EQ(names.names, (std::vector<std::wstring>{L"Visa", L"Amex", L"Mail"}));
        EXPECT_EQ(wallet->providePassword(L"secret"), RESULT_OK);
        EXPECT_EQ(wallet->close(), RESULT_OK);
        EXPECT_EQ(fileBytes(file), stored);
    }
}

TEST(OldWalletVersions, ACardOnlyInTheSecondSectionIsFoundById)
{
    // One version with flat category records and one with a category document. Versions 1 and 2
    // would not do, since their fixture cards have no ids.
    for (uint16_t version : {3, 5}) {
        SCOPED_TRACE(version);
        ScratchFile file("old-second-section");
        writeWalletFile(fixture(version), file.path());
        uint32_t code = 0;
        Database wallet = openOld(file, code);
        ASSERT_EQ(code, RESULT_OK);

        DDCardRec card;
        // Mail is in the second section and Amex in the first, so the search by id has to cover
        // both.
        ASSERT_EQ(wallet->getCard(0x2222, card), RESULT_OK);
        EXPECT_EQ(recordText(card, DDCardRec::NAME), L"Mail");
        ASSERT_EQ(wallet->getCard(0x3333, card), RESULT_OK);
        EXPECT_EQ(recordText(card, DDCardRec::NAME), L"Amex");
        bool exists = false;
        ASSERT_EQ(wallet->doesCardExist(0x2222, exists), RESULT_OK);
        EXPECT_TRUE(exists);
        // An absent card is a successful answer here; getCard below reports it as an error code.
        ASSERT_EQ(wallet->doesCardExist(0x4444, exists), RESULT_OK);
        EXPECT_FALSE(exists);
        EXPECT_EQ(wallet->getCard(0x4444, card), DBW_RECORD_NOT_FOUND);
    }
}

TEST(OldWalletVersions, ACategoryRecordSizeOtherThanTheVersionsIsRefused)
{
    // Version 2 keeps 80-byte category records; a settings record naming 208 does not open.
    WalletDescription description = fixture(2);
    description.categoryMarker = 208;
    ScratchFile file("old-record-size");
    writeWalletFile(description, file.path());
    const std::vector<uint8_t> stored = fileBytes(file);
    uint32_t code = 0;
    // The open as a whole fails: no wallet without its categories is handed out.
    EXPECT_EQ(openOld(file, code), nullptr);
    EXPECT_EQ(code, DBW_DATABASE_FORMAT);
    EXPECT_EQ(fileBytes(file), stored);
}

TEST(OldWalletVersions, OldVersionsAreNeverCreatedOrChanged)
{
    for (uint32_t version = 1; version <= 6; ++version) {
        SCOPED_TRACE(version);
        ScratchFile missing("old-create");
        uint32_t code = 0;
        // The third argument asks for a new file of that version. The refusal must also clean up,
        // hence the check of the path below.
        EXPECT_EQ(openWallet(missing, code, version), nullptr);
        EXPECT_EQ(code, DBW_FUNCTION_NOT_SUPPORTED);
        EXPECT_FALSE(std::filesystem::exists(missing.path())) << "no half-made file is left";
    }

    // One version with short category records, one with long ones and one with a category
    // document.
    for (uint16_t version : {2, 4, 6}) {
        SCOPED_TRACE(version);
        ScratchFile file("old-change");
        writeWalletFile(fixture(version), file.path());
        const std::vector<uint8_t> stored = fileBytes(file);
        uint32_t code = 0;
        Database wallet = openOld(file, code);
        ASSERT_EQ(code, RESULT_OK);
        // Unlocked first, so that the refusals below come from the age of the format and not from
        // a missing password.
        ASSERT_EQ(wallet->providePassword(L"secret"), RESULT_OK);

        EXPECT_EQ(change(*wallet, [&] { return wallet->saveCategories(); }), DBW_FUNCTION_NOT_SUPPORTED);
        auto* category = new Category;
        category->setName(L"New");
        category->setId(77);
        EXPECT_EQ(change(*wallet, [&] { return wallet->appendCategory(category); }), DBW_FUNCTION_NOT_SUPPORTED);
        Category* web = nullptr;
        // Looked up by name because the id cannot be taken from the fixture: loading gives
        // categories new ids.
        ASSERT_EQ(wallet->findCategory(L"Web", web), RESULT_OK);
        const uint64_t webId = web->getId();
        EXPECT_EQ(change(*wallet, [&] { return wallet->renameCategory(webId, L"X"); }), DBW_FUNCTION_NOT_SUPPORTED);
        DDCardRec card;
        ASSERT_EQ(card.CreateCard(L"Added", 1, 4, ~uint64_t(0)), RESULT_OK);
        // Only failure is required of adding a card and setting a password; the exact code is left
        // open, unlike for the category changes above.
        EXPECT_NE(change(*wallet, [&] { return wallet->addCard(card, true); }), RESULT_OK);
        EXPECT_NE(change(*wallet, [&] { return wallet->setPassword(L"other"); }), RESULT_OK);

        // The tree read again from the file is the old one.
        ASSERT_EQ(wallet->loadCategories(), RESULT_OK);
        std::vector<std::wstring> categories;
        collectNames(wallet->getCategoryTree(), categories);
        // Checks that the refused append left no "New" behind once the tree has been read again.
        EXPECT_EQ(categories.front(), L"Cards");
        EXPECT_EQ(std::count(categories.begin(), categories.end(), L"New"), 0);
        // Closed first, so the byte comparison also covers whatever closing might write.
        EXPECT_EQ(wallet->close(), RESULT_OK);
        EXPECT_EQ(fileBytes(file), stored);
    }
}

TEST(OldWalletVersions, AVersion1CardSectionEncryptedWholeOpensWithThePassword)
{
    WalletDescription description = fixture(1);
    // Only the first card section is encrypted as a whole; Mail in the second one keeps its usual
    // encoding.
    description.cardEncoding = SectionEncoding::EncryptedWhole;
    description.wholeSectionCipher = [](const std::vector<uint16_t>& words) {
        CryptorEx cryptor;
        // The key comes from the password itself, so the wallet can decrypt the section once
        // providePassword gets the same "secret".
        cryptor.setPassword(L"secret");
        cryptor.setEncryptionType(kEncryptionTypeAes);
        // Encryption works in place and its result is longer than the text, so the buffer has
        // extra room from the start.
        std::vector<uint8_t> bytes(words.size() * 2 + cryptor.blockOverhead());
        for (size_t i = 0; i < words.size(); ++i) {
            bytes[2 * i] = uint8_t(words[i]);
            bytes[2 * i + 1] = uint8_t(words[i] >> 8);
        }
        // Counts the words alone, not the spare room. The size kept below follows from it: 40
        // bytes give (40 / 16 + 1) * 16 = 48, and 32 bytes also give 48, because a full last block
        // is followed by a whole block of padding.
        const int64_t length = int64_t(words.size() * 2);
        EXPECT_TRUE(cryptor.encrypt(bytes.data(), bytes.data(), length, int64_t(bytes.size())));
        // AES pads to whole 16-byte blocks.
        bytes.resize(size_t((length / 16 + 1) * 16));
        // The padded size is a multiple of 16, so it always divides evenly into words. They are
        // joined low byte first, just as they were split.
        std::vector<uint16_t> stored(bytes.size() / 2);
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return stored;
    };
    ScratchFile file("old-encrypted");
    writeWalletFile(description, file.path());

    uint32_t code = 0;
    Database wallet = openOld(file, code);
    // Opening succeeds although the cards cannot be read yet; only the listing needs the password.
    ASSERT_EQ(code, RESULT_OK);
    CardNames locked;
    EXPECT_EQ(wallet->forEachCard(locked, false), DBW_PASSWORD_NOT_GIVEN);
    ASSERT_EQ(wallet->providePassword(L"secret"), RESULT_OK);
    CardNames names;
    // The same wallet lists its cards after unlocking, without being opened again, so the earlier
    // failure must not stick.
    ASSERT_EQ(wallet->forEachCard(names, false), RESULT_OK);
    EXPECT_EQ(names.names, (std::vector<std::wstring>{L"Visa", L"Amex", L"Mail"}));
}
