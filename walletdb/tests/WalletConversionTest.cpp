// Converting a wallet to another format version and back keeps every category with its
// properties, every card with every field (decrypted), and every embedded file.
#include "WalletTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace DBWallet;
using namespace wallettest;

namespace {

constexpr uint16_t kLoginCardType = 4;
constexpr uint16_t kUserName = 0x8017;
constexpr uint16_t kPasswordField = 0x8018;

// Fields a copy writes afresh: the random block and hash of the protected part, the end marker's
// cipher padding, and the section numbers of embedded files (their bytes are compared instead).
bool isRewrittenField(uint16_t id)
{
    // An id listed here drops out of both snapshots, so the equality checks no longer notice
    // changes to it. Add one only if a copy is free to change that field.
    return id == 0xC015 || id == 0xC008 || id == 0xCFFF || id == 0x0004 || id == 0x0005;
}

// Fields stay in record order as id and payload words, so a reordered, repeated or missing field
// makes two cards differ. An empty picture or attachment stands for a card without that file.
struct CardContent {
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> fields;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> attachment;
    bool operator==(const CardContent&) const = default;
};

// Cards are keyed by id, so their order in the wallet does not count but a changed id does.
// Categories are flattened to one line each in tree order.
struct WalletContent {
    std::vector<std::wstring> categories;
    std::map<uint64_t, CardContent> cards;
    bool operator==(const WalletContent&) const = default;
};

// Walks the tree depth first, parent before children. Two spaces of indent per level put the
// nesting into the text: category 101 below 100 gives a line starting "  101 ", so one moved to
// the root no longer matches.
void describeTree(CategoryList* list, const std::wstring& indent, std::vector<std::wstring>& out)
{
    if (!list)
        return;
    for (Category* c : *list) {
        const wchar_t* icon = c->getCustomIconName();
        out.push_back(indent + std::to_wstring(c->getId()) + L" " + c->getName() + L" icon " +
                      std::to_wstring(c->getIconNumber()) + L" type " + std::to_wstring(c->getDefaultCardType()) +
                      L" template " + c->getDefaultTemplateName() + L" custom " + (icon ? icon : L""));
        describeTree(&c->getChildList(), indent + L"  ", out);
    }
}

// Fetches the card afresh by id and reads the file in the given slot. A card without a section
// field for the slot gives an empty result, which is also what a zero-length file would give.
std::vector<uint8_t> embeddedFile(WalletDatabase& wallet, uint64_t id, int slot)
{
    DDCardRec card;
    EXPECT_EQ(wallet.getCard(id, card), RESULT_OK);
    uint16_t section = 0;
    if (!card.GetShortField(DDCardRec::sectionFieldOf(slot), section))
        return {};
    EmbeddedFileBuffer file;
    EXPECT_EQ(card.ReadEmbeddedFile(wallet, slot, file, true), RESULT_OK);
    return std::vector<uint8_t>(file.payload(), file.payload() + file.length());
}

WalletContent contentOf(Wallet& wallet)
{
    WalletContent content;
    EXPECT_EQ(wallet.loadCategories(), RESULT_OK);
    describeTree(wallet.getCategoryTree(), L"", content.categories);

    struct Fields : DDCardRecLister {
        std::map<uint64_t, CardContent>* cards = nullptr;
        bool wantsDecryptedCards() const override { return true; }
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            CardContent& out = (*cards)[card.LongLongFieldValue(DDCardRec::CARD_ID)];
            const uint16_t* words = card.GetRecord();
            // Word 0 of a record is its length, so the fields start at index 1. The walk stops at
            // the record's length or at a zero id, whichever comes first.
            for (uint32_t at = 1; at < card.GetLength() && words[at] != 0; at = card.nextRecordField(at)) {
                if (isRewrittenField(words[at]))
                    continue;
                out.fields.push_back(
                    {words[at], std::vector<uint16_t>(words + at + 1, words + card.nextRecordField(at))});
            }
            return RESULT_OK;
        }
    } fields;
    fields.cards = &content.cards;
    EXPECT_EQ(wallet.forEachCard(fields, false), RESULT_OK);
    // The files are read only after the enumeration is over, since embeddedFile looks up each card
    // in the wallet again by id.
    for (auto& [id, card] : content.cards) {
        card.picture = embeddedFile(wallet, id, DDCardRec::SLOT_PICTURE);
        card.attachment = embeddedFile(wallet, id, DDCardRec::SLOT_ATTACHMENT);
    }
    return content;
}

// Builds the login card and adds it in one change. The first step with a non-zero code ends the
// lambda before addCard. The id is already set once CreateCard succeeds, so it means something to
// callers only if the whole call returned RESULT_OK.
uint32_t addLogin(Wallet& wallet, uint64_t category, const wchar_t* name, uint64_t& id)
{
    return change(wallet, [&]() -> uint32_t {
        DDCardRec card;
        if (uint32_t code = card.CreateCard(name, category, kLoginCardType, ~uint64_t(0)))
            return code;
        id = card.LongLongFieldValue(DDCardRec::CARD_ID);
        if (uint32_t code = card.SetCharField(kUserName, L"anna"))
            return code;
        if (uint32_t code = card.SetCharField(kPasswordField, L"s3cr3t"))
            return code;
        if (uint32_t code = card.SetFieldLabel(kPasswordField, L"PIN"))
            return code;
        if (uint32_t code = card.SetCharField(DDCardRec::NOTES, L"line one\r\nline two"))
            return code;
        return wallet.addCard(card, true);
    });
}

} // namespace

TEST(WalletConversion, EveryCategoryCardFieldAndFileSurvivesTheWayTo12AndBack)
{
    ScratchFile file("convert-all");
    Wallet wallet;
    bool created = false;
    ASSERT_EQ(wallet.openFile(file.widePath().c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), RESULT_OK);
    ASSERT_TRUE(created);
    ASSERT_EQ(change(wallet, [&] { return wallet.setPassword(L"pass word"); }), RESULT_OK);

    // Top gets a value for every property describeTree prints, while Inner and Other set only name
    // and id, so both set and unset properties are compared. The cards below refer to the ids 100
    // to 102.
    auto* top = new Category;
    top->setName(L"Top");
    top->setId(100);
    top->setIconNumber(5);
    top->setDefaultCardType(kLoginCardType);
    top->setDefaultTemplateName(L"Tmpl");
    top->setCustomIconName(L"unicode:\U0001F600");
    auto* inner = new Category;
    inner->setName(L"Inner");
    inner->setId(101);
    top->addChild(inner);
    auto* other = new Category;
    other->setName(L"Other");
    other->setId(102);
    ASSERT_EQ(change(wallet, [&] { return wallet.appendCategory(top); }), RESULT_OK);
    ASSERT_EQ(change(wallet, [&] { return wallet.appendCategory(other); }), RESULT_OK);

    uint64_t login = 0;
    ASSERT_EQ(addLogin(wallet, 100, L"Login", login), RESULT_OK);
    // Neither size is a multiple of 512: 4100 is 8 * 512 + 4 and 700 is 512 + 188. The different
    // fill bytes make swapped slots show up.
    const std::vector<uint8_t> picture(4100, 0x17);
    const std::vector<uint8_t> attachment(700, 0xA5);
    ASSERT_EQ(change(wallet,
                     [&]() -> uint32_t {
                         DDCardRec card;
                         if (uint32_t code = card.CreateCard(L"Scan", 101, 0, ~uint64_t(0)))
                             return code;
                         if (uint32_t code = card.EmbedFileData(wallet, DDCardRec::SLOT_PICTURE, picture.data(),
                                                                uint32_t(picture.size()), L"scan.png", true))
                             return code;
                         if (uint32_t code = card.EmbedFileData(wallet, DDCardRec::SLOT_ATTACHMENT, attachment.data(),
                                                                uint32_t(attachment.size()), L"scan.pdf", true))
                             return code;
                         return wallet.addCard(card, true);
                     }),
              RESULT_OK);
    ASSERT_EQ(change(wallet,
                     [&]() -> uint32_t {
                         DDCardRec shortcut;
                         if (uint32_t code = shortcut.CreateShortcut(L"Login link", 102, login))
                             return code;
                         return wallet.addCard(shortcut, true);
                     }),
              RESULT_OK);

    const WalletContent before = contentOf(wallet);
    // Without these counts, two empty snapshots would compare equal and the test would prove
    // nothing. The three category lines include the nested Inner.
    ASSERT_EQ(before.cards.size(), 3u);
    ASSERT_EQ(before.categories.size(), 3u);
    // The protected fields are there, decrypted.
    const auto& loginFields = before.cards.at(login).fields;
    const auto userName =
        std::find_if(loginFields.begin(), loginFields.end(), [](const auto& f) { return f.first == kUserName; });
    ASSERT_NE(userName, loginFields.end());
    EXPECT_EQ(userName->second, (std::vector<uint16_t>{u'a', u'n', u'n', u'a', 0}));
    // Exactly one card may match: the login card and the shortcut have empty vectors in both
    // slots.
    EXPECT_EQ(std::count_if(before.cards.begin(), before.cards.end(),
                            [&](const auto& card) {
                                return card.second.picture == picture && card.second.attachment == attachment;
                            }),
              1);

    ASSERT_EQ(wallet.convertToVersion(12), RESULT_OK);
    EXPECT_EQ(wallet.getDatabaseVersion(), 12u);
    // Each later snapshot is compared with the very first one, so a loss on the way to 12 still
    // shows after the way back.
    EXPECT_EQ(contentOf(wallet), before);
    ASSERT_EQ(wallet.convertToVersion(13), RESULT_OK);
    EXPECT_EQ(wallet.getDatabaseVersion(), 13u);
    EXPECT_EQ(contentOf(wallet), before);
    wallet.close();

    Wallet reopened;
    ASSERT_EQ(reopened.openFile(file.widePath().c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), RESULT_OK);
    // The flag is still true from the first open, so a false here was set by this call.
    EXPECT_FALSE(created);
    ASSERT_EQ(reopened.providePassword(L"pass word"), RESULT_OK);
    EXPECT_EQ(contentOf(reopened), before);
}
