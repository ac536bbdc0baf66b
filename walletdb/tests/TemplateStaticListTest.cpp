// The templates file and its list: a new file is a wallet without password, templates list
// sorted by code point, an index outside the list answers the first template, and a templates
// file that cannot be used is set aside, never deleted.
#include "base/testing/ScratchFolder.h"
#include "walletdb/upgrade/tests/UpgradeTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/RecordText.h"
#include "walletdb/TemplateStaticList.h"
#include "walletdb/TemplatesCategory.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/TemplateUpgrader.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace DBWallet;
using namespace upgradetest;

namespace {

// Replaces whatever the file held. The stream closes when the function returns, so the bytes are
// written out before a caller opens the path.
void writeBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Only name and card type vary; the display settings are fixed. The card goes straight into the
// list's wallet, so a test that wants it listed calls loadList afterwards.
uint32_t addPlainTemplate(TemplateStaticList& list, const wchar_t* name, uint32_t cardType)
{
    return list.wallet().addTemplate(name, cardType, true, false, true, true, 0, 0xFFFFFFFF, 0);
}

// The names of the folder's entries that hold a file set aside.
std::vector<std::string> asideFiles(const ScratchFolder& folder)
{
    std::vector<std::string> aside;
    for (const std::string& name : folder.names())
        if (name.rfind("template.wlt.unreadable-", 0) == 0)
            aside.push_back(name);
    return aside;
}

} // namespace

TEST(TemplateStaticList, ANewTemplatesFileIsAWalletWithoutPassword)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("template.wlt");
    {
        // The list lives in a block of its own so that it is gone before the same file is opened
        // again below; a wallet file that is still held open answers DBA_FILE_INUSE.
        TemplateStaticList list;
        bool created = false;
        ASSERT_EQ(list.open(path.c_str(), created), RESULT_OK);
        EXPECT_TRUE(created);
        EXPECT_EQ(list.loadList(), RESULT_OK);
        EXPECT_EQ(list.count(), 0u);
        // With no templates there is no first one to fall back on: the name is an empty text, not
        // null, and a copy reports that nothing was found.
        EXPECT_STREQ(list.name(0), L"");
        DDCardRec card;
        EXPECT_EQ(list.copyTemplateCard(0, card), DBW_RECORD_NOT_FOUND);
    }
    Wallet wallet;
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    EXPECT_TRUE(wallet.isNoPasswordWallet());
    EXPECT_TRUE(wallet.isUnlocked());

    // Opened again it is not made anew.
    TemplateStaticList again;
    // Starts as true, so the check below passes only if open itself sets it to false.
    bool created = true;
    // Has to come before the next open, which would otherwise find the file in use.
    wallet.close();
    ASSERT_EQ(again.open(path.c_str(), created), RESULT_OK);
    EXPECT_FALSE(created);
}

TEST(TemplateStaticList, TemplatesListSortedByCodePointAndOutOfRangeIndexesAnswerTheFirst)
{
    ScratchFolder folder;
    TemplateStaticList list;
    bool created = false;
    ASSERT_EQ(list.open(folder.file("template.wlt").c_str(), created), RESULT_OK);
    // Added in an order that is neither the sorted one nor its reverse. By code point 'Z' (0x5A)
    // comes before 'a' (0x61) and 'b' (0x62), so Zebra leads; an order that ignores case would put
    // it last.
    ASSERT_EQ(addPlainTemplate(list, L"bank", 1), RESULT_OK);
    ASSERT_EQ(addPlainTemplate(list, L"Zebra", 6), RESULT_OK);
    ASSERT_EQ(addPlainTemplate(list, L"apple", 23), RESULT_OK);

    ASSERT_EQ(list.loadList(), RESULT_OK);
    ASSERT_EQ(list.count(), 3u);
    const struct {
        const wchar_t* name;
        uint32_t cardType;
        uint16_t icon; // the card type's default icon: the cards have none of their own
    } expected[] = {{L"Zebra", 6, 9}, {L"apple", 23, 31}, {L"bank", 1, 4}};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(list.name(i), expected[i].name);
        EXPECT_EQ(list.cardType(i), expected[i].cardType);
        EXPECT_EQ(list.icon(i), expected[i].icon);
        EXPECT_NE(list.id(i), 0u);
    }
    // 3 is the first index past the end and 100 lies far beyond it; both fall back to entry 0.
    for (uint32_t outside : {3u, 100u}) {
        EXPECT_STREQ(list.name(outside), L"Zebra");
        EXPECT_EQ(list.cardType(outside), 6u);
        EXPECT_EQ(list.icon(outside), 9);
        EXPECT_EQ(list.id(outside), list.id(0));
    }

    // A copy of a template is a new card named after it.
    DDCardRec card;
    // Index 3 is outside the list as well, so the card copied is Zebra, the first template.
    ASSERT_EQ(list.copyTemplateCard(3, card), RESULT_OK);
    EXPECT_EQ(recordText(card, DDCardRec::NAME), L"Zebra");
    EXPECT_EQ(recordText(card, DDCardRec::TEMPLATE_NAME), L"Zebra");
    uint32_t type = 0;
    ASSERT_TRUE(card.GetCardType(type));
    EXPECT_EQ(type, 6u);
    EXPECT_FALSE(card.IsEncrypted());
}

TEST(TemplateStaticList, ATemplateCarriesItsDisplaySettings)
{
    ScratchFolder folder;
    TemplateStaticList list;
    bool created = false;
    ASSERT_EQ(list.open(folder.file("template.wlt").c_str(), created), RESULT_OK);
    // The two templates take opposite values for all four switches, so a switch stored in the
    // wrong place shows in at least one card.
    ASSERT_EQ(list.wallet().addTemplate(L"Visa", 0, false, true, false, true, 2, 0x00112233, 0x00445566), RESULT_OK);
    ASSERT_EQ(list.wallet().addTemplate(L"Amex", 0, true, false, true, false, 0, 0xFFFFFFFF, 0), RESULT_OK);

    Category* category = nullptr;
    ASSERT_EQ(list.wallet().findCategory(L"My Templates", category), RESULT_OK);
    // The first credit-card template names the category's template.
    EXPECT_EQ(category->getDefaultTemplateName(), L"Visa");
    DDCardRec visa, amex;
    ASSERT_EQ(list.wallet().getCardByName(category->getId(), L"Visa", visa, true), RESULT_OK);
    ASSERT_EQ(list.wallet().getCardByName(category->getId(), L"Amex", amex, true), RESULT_OK);
    // The flags add up to 0x00C4 here and to 0x0088 for Amex; only 0x0080 is common to both.
    EXPECT_EQ(visa.ShortFieldValue(DDCardRec::DISPLAY_FLAGS), 0x0080 | 0x0040 | 0x0004);
    EXPECT_EQ(visa.ShortFieldValue(DDCardRec::FLEXIBLE_VIEW), 2);
    EXPECT_EQ(visa.ShortFieldValue(0x0011), 1); // no gradient
    EXPECT_EQ(visa.LongFieldValue(DDCardRec::BACKGROUND_COLOUR), 0x00112233u);
    EXPECT_EQ(visa.LongFieldValue(DDCardRec::TEXT_COLOUR), 0x00445566u);
    EXPECT_EQ(amex.ShortFieldValue(DDCardRec::DISPLAY_FLAGS), 0x0080 | 0x0008);
    // A setting of 0 is stored by leaving the field out, so the test asks for its absence and not
    // for a value of 0.
    EXPECT_FALSE(amex.FindField(DDCardRec::FLEXIBLE_VIEW));
    EXPECT_FALSE(amex.FindField(0x0011));
    // 0xFFFFFFFF, in contrast, is written to the card like any other colour.
    EXPECT_EQ(amex.LongFieldValue(DDCardRec::BACKGROUND_COLOUR), 0xFFFFFFFFu);
}

TEST(TemplateStaticList, MyTemplatesIsMadeOnce)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("user.wlt");
    uint64_t id = 0;
    {
        Wallet wallet(13);
        ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
        Category* first = nullptr;
        ASSERT_EQ(getOrCreateTemplatesCategory(wallet, first), RESULT_OK);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getName(), L"My Templates");
        // The id is kept as a plain number because the wallet that the category came from ends
        // with this block.
        id = first->getId();
        Category* second = nullptr;
        // Asking again in the same wallet must find the category just made, not add a second one
        // of the same name.
        ASSERT_EQ(getOrCreateTemplatesCategory(wallet, second), RESULT_OK);
        EXPECT_EQ(second->getId(), id);
    }
    Wallet wallet(13);
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    uint32_t categories = 0;
    // Counted before the category is asked for again, so this is what the reopened file holds.
    ASSERT_EQ(wallet.getCategoryCount(categories), RESULT_OK);
    EXPECT_EQ(categories, 1u);
    Category* found = nullptr;
    ASSERT_EQ(getOrCreateTemplatesCategory(wallet, found), RESULT_OK);
    EXPECT_EQ(found->getId(), id);
}

TEST(TemplateStaticList, AnOldTemplatesFileIsUpgradedWithEitherBuiltInPassword)
{
    for (const wchar_t* password :
         {TemplateUpgrader::kFirstTemplatePassword, TemplateUpgrader::kSecondTemplatePassword}) {
        // A new folder for each password, so the check of the folder's names at the end sees the
        // files of one pass only.
        ScratchFolder folder;
        const std::wstring path = folder.file("template.wlt");
        // Builds a version 11 file locked with the password. The ASSERTs inside return from the
        // lambda only: a failure there is recorded, but the test goes on to open the file.
        writeOlderCopy(folder.file("scratch.wlt"), path, 11, password, [](Wallet& wallet) {
            Category* category = nullptr;
            ASSERT_EQ(getOrCreateTemplatesCategory(wallet, category), RESULT_OK);
            // The extra field 0x8016 is there to be found again after the upgrade, as proof that
            // card contents are carried over.
            ASSERT_EQ(addCard(wallet, category->getId(), L"Old template", 4,
                              [](DDCardRec& card) { return card.SetCharField(0x8016, L"system"); }),
                      RESULT_OK);
        });

        TemplateStaticList list;
        bool created = true;
        ASSERT_EQ(list.open(path.c_str(), created), RESULT_OK);
        // The old file counts as kept, not as made anew, although its version goes from 11 to 13
        // and its password is dropped.
        EXPECT_FALSE(created);
        EXPECT_EQ(list.wallet().getDatabaseVersion(), 13u);
        EXPECT_TRUE(list.wallet().isNoPasswordWallet());
        ASSERT_EQ(list.loadList(), RESULT_OK);
        ASSERT_EQ(list.count(), 1u);
        DDCardRec card;
        ASSERT_EQ(list.copyTemplateCard(0, card), RESULT_OK);
        EXPECT_EQ(recordText(card, 0x8016), L"system");
        // The upgrade leaves no working copy, no backup and no file set aside next to the result.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"template.wlt"});
    }
}

TEST(TemplateStaticList, ATemplatesFileThatCannotBeUsedIsSetAsideAndANewOneMade)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("template.wlt");
    // Damaged: no wallet header at all.
    const std::vector<uint8_t> damaged(2048, 0x3C);
    // An old file locked with a password this program does not know.
    writeOlderCopy(folder.file("scratch.wlt"), folder.file("foreign.wlt"), 11, L"someone else's", [](Wallet&) {});
    // The file is read into memory and removed, so that the folder holds only the templates file
    // and what open puts beside it.
    const std::vector<uint8_t> foreign = bytesOf(folder.file("foreign.wlt"));
    std::filesystem::remove(folder.path() / "foreign.wlt");

    std::vector<std::vector<uint8_t>> setAside;
    // The second pass writes the foreign file over the new one made in the first pass, whose list
    // has ended by then.
    for (const auto& bytes : {damaged, foreign}) {
        writeBytes(path, bytes);
        TemplateStaticList list;
        bool created = false;
        // Setting a file aside is not reported as an error; the caller learns of it only through
        // created.
        ASSERT_EQ(list.open(path.c_str(), created), RESULT_OK);
        EXPECT_TRUE(created);
        EXPECT_TRUE(list.wallet().isNoPasswordWallet());
        EXPECT_EQ(list.wallet().getDatabaseVersion(), 13u);
        setAside.push_back(bytes);
    }
    // Both old files are kept, each under its own name, whole.
    const std::vector<std::string> aside = asideFiles(folder);
    // Two files prove that the second one did not take the name of the first and overwrite it.
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::vector<uint8_t>> kept;
    for (const std::string& name : aside)
        kept.push_back(bytesOf(folder.file(name.c_str())));
    // The names decide the order in which the files are listed, so either order of the two
    // contents is accepted.
    EXPECT_TRUE((kept == setAside) || (kept == std::vector<std::vector<uint8_t>>{setAside[1], setAside[0]}));
}

TEST(TemplateStaticList, ATemplatesFileInUseIsLeftAloneAndTheErrorReported)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("template.wlt");
    {
        TemplateStaticList list;
        bool created = false;
        ASSERT_EQ(list.open(path.c_str(), created), RESULT_OK);
        ASSERT_EQ(addPlainTemplate(list, L"Kept", 4), RESULT_OK);
    }
    // Taken before the holder opens the file, so the comparison at the end covers that opening
    // too.
    const std::vector<uint8_t> before = bytesOf(path);
    // Stays open until the test ends; this is what keeps the file in use.
    Wallet holder;
    ASSERT_EQ(openWalletFile(holder, path), RESULT_OK);

    TemplateStaticList list;
    bool created = false;
    // Unlike a damaged or foreign file, a busy one may be perfectly good, so open must fail
    // without renaming or replacing it.
    EXPECT_EQ(list.open(path.c_str(), created), DBA_FILE_INUSE);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"template.wlt"});
    EXPECT_EQ(bytesOf(path), before);
}

TEST(TemplateStaticList, TheDefaultFileIsInTheTemplatesFolder)
{
    const std::wstring path = getTemplatesFilePath();
    ASSERT_FALSE(path.empty());
    const std::wstring tail = L"/Templates/template.wlt";
    // Strictly longer, as a folder must come before the tail; it also keeps the subtraction below
    // from wrapping around.
    ASSERT_GT(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
}
