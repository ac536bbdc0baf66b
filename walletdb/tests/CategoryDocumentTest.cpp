/*
 * Checks how the category tree is written to its section and read back, byte by byte. Documents
 * are put together by hand from a header, element bytes and fields, then either compared with the
 * stored section or written in its place. The tree that comes out is flattened into one line of
 * text for comparison. Writing a document by hand goes past the category table, so the wallet has
 * to be reopened before the table can see it.
 */
#include "CardWalletFixture.h"

#include "base/UserLanguage.h"
#include "walletdb/blockfile/SectionContent.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace DBWallet;
using cardtest::CardWalletTest;
using Bytes = std::vector<uint8_t>;

namespace {

const Bytes kHeader = {0x03, 0x00, 0x6A, 0x00, 0x00};

// The left side is taken by value, so a chain that starts with kHeader extends a copy and leaves
// the constant as it is.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A field of the document: tag, 0x03, the bytes, 0x00.
Bytes field(uint8_t tag, const std::string& text)
{
    // field(6, "5") gives 06 03 35 00. The zero ends the text, so the text itself cannot contain
    // one.
    Bytes bytes{tag, 0x03};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0x00);
    return bytes;
}

// One category becomes name#id(icon,card type,template,icon name); with its children in brackets
// before the semicolon, as in Top#1(1,17,,-)[Kid#5(2,0,,-);];. An empty template leaves a gap
// between the commas, and a null icon name shows as a dash.
std::wstring dump(const CategoryList& list)
{
    std::wstring text;
    for (const Category* c : list) {
        text += c->getName() + L"#" + std::to_wstring(c->getId()) + L"(" + std::to_wstring(c->getIconNumber()) + L"," +
                std::to_wstring(c->getDefaultCardType()) + L"," + c->getDefaultTemplateName() + L"," +
                (c->getCustomIconName() ? c->getCustomIconName() : L"-") + L")";
        if (c->getChildList().count())
            text += L"[" + dump(c->getChildList()) + L"]";
        text += L";";
    }
    return text;
}

Category* newCategory(const wchar_t* name, uint64_t id, int16_t icon = 1, int16_t type = 17)
{
    auto* category = new Category;
    category->setName(name);
    category->setId(id);
    category->setIconNumber(icon);
    category->setDefaultCardType(type);
    return category;
}

class CategoryDocumentTest : public CardWalletTest {
protected:
    uint32_t section()
    {
        // The settings are read from the file at each call, so the section number does not depend
        // on what the category table has loaded.
        SettingsRecord settings;
        EXPECT_EQ(settings.read(wallet.file), 0u);
        return settings.get16(SettingsRecord::CATEGORY_SECTION);
    }

    // The document as stored, read from the file by its layout alone.
    Bytes stored() { return sectionBytes(section()); }

    uint32_t storeDocument(const Bytes& document)
    {
        // Goes straight to the section. A tree already loaded does not notice, and saving it
        // afterwards would write over this document.
        return wallet.change(
            [&] { return replaceSectionContent(wallet.file, section(), document.data(), uint32_t(document.size())); });
    }

    uint32_t appendAndSave(Category* category)
    {
        return wallet.change([&] { return wallet.categories.appendCategory(category); });
    }

    std::wstring reloaded()
    {
        EXPECT_EQ(wallet.reopen(), 0u);
        EXPECT_EQ(wallet.categories.load(), 0u);
        return wallet.categories.rootList() ? dump(*wallet.categories.rootList()) : L"<none>";
    }
};

} // namespace

TEST_F(CategoryDocumentTest, OneCategoryIsWrittenByteForByte)
{
    ASSERT_EQ(appendAndSave(newCategory(L"A", 5, 1, 17)), 0u);
    // Numbers are written as hexadecimal text: the card type 17 appears as "11" in field 9. The
    // fields stand in the order 6, 5, 7, 8, 9, which is not the order of their tags.
    const Bytes golden = kHeader + Bytes{0x46, 0x87} + field(6, "5") + field(5, "A") + field(7, "1") + field(8, "1") +
                         field(9, "11") + Bytes{0x01, 0x01};
    EXPECT_EQ(stored(), golden);
}

TEST_F(CategoryDocumentTest, AHandWrittenDocumentReadsAndWritesBackUnchanged)
{
    const Bytes child =
        Bytes{0x87} + field(6, "5") + field(5, "Kid") + field(7, "2") + field(8, "1") + field(9, "0") + Bytes{0x01};
    const Bytes unknownElement = Bytes{0xA9} + field(5, "z") + Bytes{0x01};
    const Bytes document = kHeader + Bytes{0x46, 0xC7} + field(6, "100000001") + field(10, "unicode:&#128512;&#38;x") +
                           field(5, "Top") + field(7, "ffffffff") + field(8, "1") + field(9, "1b") + field(29, "Tmpl") +
                           field(40, "future") + Bytes{0x01} + unknownElement + Bytes{0x46} + child +
                           Bytes{0x01, 0x01, 0x01};
    ASSERT_EQ(storeDocument(document), 0u);
    // The values show how the text is read: hexadecimal 100000001 is 4294967297, which needs more
    // than 32 bits, ffffffff becomes the icon number -1, and 1b is 27. The references &#128512;
    // and &#38; become U+1F600 and an ampersand.
    EXPECT_EQ(reloaded(), L"Top#4294967297(-1,27,Tmpl,unicode:\U0001F600&x)[Kid#5(2,0,,-);];");
    Category* kid = nullptr;
    ASSERT_EQ(wallet.categories.findByName(L"Kid", kid), 0u);
    ASSERT_NE(kid->getParent(), nullptr);
    EXPECT_EQ(kid->getParent()->getName(), L"Top");

    // Nothing was changed, so the save has to produce the same bytes, including field 40 and the
    // element 0xA9, which the tree has to carry along without knowing them.
    ASSERT_EQ(wallet.change([&] { return wallet.categories.save(); }), 0u);
    EXPECT_EQ(stored(), document) << "unknown field after the known ones, unknown element before the children";
}

TEST_F(CategoryDocumentTest, AThreeLevelTreeSurvivesSaveClearAndReload)
{
    Category* a = newCategory(L"Accounts", 0x10, 3, 1);
    Category* a1 = newCategory(L"Banks", 0x11, 4, 1);
    a1->addChild(newCategory(L"Savings", 0x111, 5, 1));
    // An id that fills 64 bits and a negative icon number, both of which have to survive being
    // written as hexadecimal text.
    Category* checking = newCategory(L"Checking", 0x1122334455667788, -7, 0);
    checking->setDefaultTemplateName(L"My bank template");
    a1->addChild(checking);
    a->addChild(a1);
    a->addChild(newCategory(L"Cards", 0x12));
    Category* b = newCategory(L"Web", 0x20, 31, 23);
    b->setCustomIconName(L"globe.png");
    ASSERT_EQ(appendAndSave(a), 0u);
    ASSERT_EQ(appendAndSave(b), 0u);
    ASSERT_EQ(appendAndSave(newCategory(L"Line one\r\nline two", 0x30)), 0u);
    const std::wstring before = dump(*wallet.categories.rootList());
    const Bytes document = stored();

    wallet.categories.clear();
    EXPECT_EQ(wallet.categories.rootList(), nullptr);
    EXPECT_EQ(reloaded(), before);
    // Saving the reloaded tree must give the same bytes as the first save, so loading and saving
    // again does not change the document.
    ASSERT_EQ(wallet.change([&] { return wallet.categories.save(); }), 0u);
    EXPECT_EQ(stored(), document);
}

TEST_F(CategoryDocumentTest, AnEmptyTreeIsAnEmptyRootElement)
{
    // A new wallet has no bytes at all in the section, and that too reads as an empty tree. Only a
    // save writes the header and the root, which without children is 06 and not 46.
    EXPECT_EQ(stored(), Bytes{});
    EXPECT_EQ(reloaded(), L"");
    ASSERT_EQ(wallet.change([&] { return wallet.categories.save(); }), 0u);
    EXPECT_EQ(stored(), kHeader + Bytes{0x06});
    EXPECT_EQ(reloaded(), L"");
}

TEST_F(CategoryDocumentTest, ADocumentThatCannotBeReadGives44)
{
    const Bytes sound = kHeader + Bytes{0x46, 0x87} + field(6, "5") + Bytes{0x01, 0x01};
    const std::vector<Bytes> damaged = {
        Bytes{0x03, 0x00, 0x6A, 0x00, 0x01, 0x06},         // another header
        kHeader,                                           // no root element
        kHeader + Bytes{0x07},                             // a root of another tag
        Bytes(sound.begin(), sound.end() - 3),             // cut short
        kHeader + Bytes{0x46, 0x87} + Bytes{6, 0x03, '5'}, // a field without its end
    };
    for (const Bytes& document : damaged) {
        ASSERT_EQ(storeDocument(document), 0u);
        // Makes the table forget the previous round's state, so that load really reads the
        // document just stored.
        ASSERT_EQ(wallet.reopen(), 0u);
        EXPECT_EQ(wallet.categories.load(), DBW_CATEGORIES_NOT_OPEN);
        // A failed load leaves an empty list, unlike clear, after which rootList is null.
        ASSERT_NE(wallet.categories.rootList(), nullptr);
        EXPECT_EQ(wallet.categories.rootList()->count(), 0u);
        // Still unloaded: nothing is written over the stored document.
        ASSERT_EQ(wallet.change([&] { return wallet.categories.save(); }), 0u);
        EXPECT_EQ(stored(), document);
    }
    ASSERT_EQ(storeDocument(sound), 0u);
    // The category holds an id and no other field. The name and template then read as empty, the
    // icon number as 1 and the card type as 0.
    EXPECT_EQ(reloaded(), L"#5(1,0,,-);");
}

TEST_F(CategoryDocumentTest, TextsTheCodePageLacksAreStoredAsReferences)
{
    // The user's language decides the code page; English is Windows Latin 1.
    setenv("LANG", "en_US.UTF-8", 1);
    // These variables can take precedence over LANG, so they are removed for it to decide. The
    // language is settled once per process, which is why the ASSERT below stops the test if
    // something asked for it earlier.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    ASSERT_EQ(userLanguage().substr(0, 2), "en") << "the language was fixed earlier in this process";

    Category* cyrillic = newCategory(L"Банк & Co", 1);
    cyrillic->setDefaultTemplateName(L"Шаблон");
    Category* latin = newCategory(L"Café & Bar", 2);
    Category* literal = newCategory(L"AT&#38;T", 3);
    Category* emoji = newCategory(L"Fun", 4);
    emoji->setCustomIconName(L"unicode:\U0001F3B2");
    for (Category* category : {cyrillic, latin, literal, emoji})
        ASSERT_EQ(appendAndSave(category), 0u);
    const std::wstring before = dump(*wallet.categories.rootList());

    const Bytes document = stored();
    const std::string text(document.begin(), document.end());
    // Once a text has a character that the code page lacks, its ampersand is written as a
    // reference too. The tag bytes stand in a literal of their own because a hexadecimal escape
    // would swallow following letters such as the "Caf" below. The zero at the end makes the match
    // cover the field to its end.
    EXPECT_NE(text.find(std::string("\x05\x03") + "&#1041;&#1072;&#1085;&#1082; &#38; Co" + '\0'), std::string::npos);
    EXPECT_NE(text.find(std::string("\x1D\x03") + "&#1064;&#1072;&#1073;&#1083;&#1086;&#1085;" + '\0'),
              std::string::npos);
    EXPECT_NE(text.find(std::string("\x05\x03") + "Caf\xE9 & Bar" + '\0'), std::string::npos)
        << "a text the code page holds is stored as it is";
    // This name itself contains text that looks like a reference. Its ampersand is written as
    // &#38;, so that reading gives back AT&#38;T and not AT&T.
    EXPECT_NE(text.find(std::string("\x05\x03") + "AT&#38;#38;T" + '\0'), std::string::npos);
    // The emoji becomes one reference with its whole code point: 0x1F3B2 is 127922.
    EXPECT_NE(text.find(std::string("\x0A\x03") + "unicode:&#127922;" + '\0'), std::string::npos);

    EXPECT_EQ(reloaded(), before);
}
