/*
 * Exports the sample wallet, parses the result again and checks its structure with XPath. The
 * exported helper gives the parsed document, select gives node values and names gives node names,
 * so a test can check content and order separately. Encrypted mode is checked for attribute order
 * and for cipher blocks that match the records, plain mode for decoded files and for fields under
 * the right card. The expected values repeat what makeSampleWallet puts into the wallet, so the
 * two have to change together.
 */
#include "XmlWalletFixture.h"
#include "walletmodel/xml/tests/WltXmlTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/xml/Base64.h"
#include "walletmodel/xml/WltXmlWrapper.h"

#include <libxml/xpath.h>

#include <vector>

using DBWallet::DDCardRec;

namespace {

// The string values of the nodes the expression selects, in document order.
std::vector<std::string> select(xmlDoc* document, const char* expression)
{
    // Values are copied into strings because libxml2 allocates each one anew and it has to be
    // released with xmlFree. A faulty expression gives a null result, which fails the test and
    // returns an empty list.
    std::vector<std::string> values;
    xmlXPathContext* context = xmlXPathNewContext(document);
    xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST expression, context);
    EXPECT_TRUE(result) << expression;
    // An expression that matches nothing may leave the node set null, so both pointers are checked
    // before the loop.
    if (result && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* value = xmlXPathCastNodeToString(result->nodesetval->nodeTab[i]);
            values.emplace_back(reinterpret_cast<const char*>(value));
            xmlFree(value);
        }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return values;
}

// Parsing the text again also proves that it is well-formed. On failure the result is null, so
// callers assert on it before they query; plain mode needs the password, encrypted mode does not.
XmlDocPtr exported(const std::wstring& wallet, bool plainMode, const wchar_t* password = nullptr)
{
    int length = 0;
    XmlCharPtr text;
    EXPECT_EQ(converterMessage(
                  [&] { text = WltXmlConverter::exportToMemory(wallet.c_str(), length, plainMode, password, false); }),
              L"");
    return text ? parseDocument(std::string(reinterpret_cast<const char*>(text.get()), size_t(length))) : nullptr;
}

// Works like select but returns element or attribute names, which is what the order checks
// compare. The names belong to the document, so they are copied and not freed. A faulty expression
// gives an empty list with no report of its own.
std::vector<std::string> names(xmlDoc* document, const char* expression)
{
    std::vector<std::string> result;
    xmlXPathContext* context = xmlXPathNewContext(document);
    xmlXPathObject* nodes = xmlXPathEvalExpression(BAD_CAST expression, context);
    if (nodes && nodes->nodesetval)
        for (int i = 0; i < nodes->nodesetval->nodeNr; ++i)
            result.emplace_back(reinterpret_cast<const char*>(nodes->nodesetval->nodeTab[i]->name));
    xmlXPathFreeObject(nodes);
    xmlXPathFreeContext(context);
    return result;
}

} // namespace

TEST(WltXmlExport, RootAttributesAndChildrenInTheirOrder)
{
    ScratchFolder folder;
    const std::wstring wallet = folder.file(L"w.wlt");
    makeSampleWallet(wallet, L"Sesame");
    const XmlDocPtr document = exported(wallet, false);
    ASSERT_TRUE(document);

    // Compared as a whole list, so an added, missing or moved attribute fails. A new root
    // attribute in the exporter needs its place here too.
    const std::vector<std::string> expected = {"dataEncryptedInXml",
                                               "passwordHint",
                                               "isNoPassword",
                                               "turnOffNoPasswordNag",
                                               "passwordAttemptRetryCount",
                                               "passwordAttemptLockoutDurationInSeconds",
                                               "lockoutIfInactiveInSeconds",
                                               "closeOnTimeout",
                                               "cardUseFlexView",
                                               "cardShowBorder",
                                               "cardShowIcon",
                                               "cardCardCorner",
                                               "cardHiddenFieldsRemembered",
                                               "commitCount",
                                               "passwordSetTime",
                                               "backColor",
                                               "passwordHash"};
    EXPECT_EQ(names(document.get(), "/walletInfo/@*"), expected);
    // Parsing has undone the escaping by now, so the hint is compared with its bare ampersand and
    // angle brackets.
    EXPECT_EQ(select(document.get(), "/walletInfo/@passwordHint"), std::vector<std::string>{"Blue sky & <sea>"});
    EXPECT_EQ(select(document.get(), "/walletInfo/@passwordSetTime"), std::vector<std::string>{"0x5f000000"});
    EXPECT_EQ(select(document.get(), "/walletInfo/@backColor"), std::vector<std::string>{"0x336699"});
    const std::vector<std::string> hash = select(document.get(), "/walletInfo/@passwordHash");
    ASSERT_EQ(hash.size(), 1u);
    // 34 characters are the "0x" prefix and 32 hex digits, which makes 16 bytes. The digits
    // themselves are not compared.
    EXPECT_EQ(hash[0].size(), 34u);
    EXPECT_EQ(hash[0].substr(0, 2), "0x");
    EXPECT_EQ(names(document.get(), "/walletInfo/*"), (std::vector<std::string>{"categories", "embeddedFiles"}));
    // Each category holds its cards first, then its sub-categories.
    EXPECT_EQ(names(document.get(), "//category[@name='Banking']/*"), (std::vector<std::string>{"cards", "category"}));
    EXPECT_EQ(select(document.get(), "//category[@name='Banking']/@id"),
              std::vector<std::string>{"0x1000000000000001"});
}

TEST(WltXmlExport, CardAttributesInTheirOrder)
{
    ScratchFolder folder;
    const std::wstring wallet = folder.file(L"w.wlt");
    makeSampleWallet(wallet, L"Sesame");
    const XmlDocPtr document = exported(wallet, false);
    ASSERT_TRUE(document);

    // This card has the display attributes set, so it shows the full order. The hash and the
    // cipher block come last, after the attributes that can be read without a password.
    const std::vector<std::string> visa = {
        "type",           "name",         "id",           "iconNumber",     "backColor",         "textColor",
        "enableFillgate", "templateName", "useFlexView",  "bitmapPosition", "showBorder",        "showIcon",
        "showScrollBars", "cardCorner",   "hiddenFields", "customIconName", "encryptedDataHash", "encryptedData"};
    EXPECT_EQ(names(document.get(), "//card[@id='0x2000000000000001']/@*"), visa);
    EXPECT_EQ(select(document.get(), "//card[@id='0x2000000000000001']/@backColor"),
              std::vector<std::string>{"0xff8000"});
    EXPECT_EQ(select(document.get(), "//card[@id='0x2000000000000001']/@textColor"),
              std::vector<std::string>{"0x000010"});
    EXPECT_EQ(select(document.get(), "//card[@id='0x2000000000000001']/@bitmapPosition"),
              std::vector<std::string>{"logo"});
    EXPECT_EQ(select(document.get(), "//card[@id='0x2000000000000001']/@hiddenFields"),
              std::vector<std::string>{"show"});
    EXPECT_EQ(select(document.get(), "//card[@id='0x2000000000000001']/@enableFillgate"),
              std::vector<std::string>{"false"});

    // A shortcut has its source id where a card has its type, and none of the display attributes,
    // yet it still carries a hash and an encrypted block of its own.
    const std::vector<std::string> shortcut = {"name", "shortcutSourceCardId", "id", "encryptedDataHash",
                                               "encryptedData"};
    EXPECT_EQ(names(document.get(), "//card[@shortcutSourceCardId]/@*"), shortcut);
    // Index 2 is the third place, where a card without a linked picture has its id.
    EXPECT_EQ(names(document.get(), "//card[@linkedGraphicsFilespec]/@*")[2], "linkedGraphicsFilespec");
    EXPECT_EQ(select(document.get(), "//card[@linkedGraphicsFilespec]/@type"), std::vector<std::string>{"28"});
}

TEST(WltXmlExport, TwoCardsShareOneFileElement)
{
    ScratchFolder folder;
    const std::wstring wallet = folder.file(L"w.wlt");
    makeSampleWallet(wallet, L"Sesame");
    const XmlDocPtr document = exported(wallet, true, L"Sesame");
    ASSERT_TRUE(document);

    // Two cards refer to pictures. Equal ids in both references and a single matching file element
    // mean that the bytes are written once and shared.
    const std::vector<std::string> pictures =
        select(document.get(), "//embeddedFile[@isGraphics='true']/@embeddedFileID");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(names(document.get(), ("//embeddedFiles/file[@id='" + pictures[0] + "']").c_str()).size(), 1u);
    // Counts the file elements of the whole wallet, so a second copy of the picture under another
    // id would be caught as well.
    EXPECT_EQ(names(document.get(), "/walletInfo/embeddedFiles/file").size(), 2u) << "the picture and the attachment";
    EXPECT_EQ(select(document.get(), "//embeddedFile[@isGraphics='true']/@filename"),
              (std::vector<std::string>{"same.png", "visa.png"}));

    // Plain mode writes the file's own bytes.
    const std::vector<std::string> data =
        select(document.get(), ("//embeddedFiles/file[@id='" + pictures[0] + "']/@data").c_str());
    ASSERT_EQ(data.size(), 1u);
    ByteBuffer bytes;
    ASSERT_TRUE(base64Decode(data[0].c_str(), bytes));
    // 70000 is more than 65535, so a length squeezed into 16 bits anywhere on the way would show
    // here.
    ASSERT_EQ(bytes.size(), 70000u);
    // Samples the fixture's byte pattern at both ends and in between. For i = 200 it is 3 + 6200 +
    // 1 = 6204, which is 60 in a byte; the shifted term keeps the pattern from simply repeating
    // every 256 bytes.
    for (uint32_t i : {0u, 1u, 200u, 69999u})
        EXPECT_EQ(bytes.data()[i], uint8_t(3 + i * 31 + (i >> 7))) << i;
}

TEST(WltXmlExport, EncryptedDataIsTheCardsBlockWithoutTheDelimiter)
{
    ScratchFolder folder;
    const std::wstring path = folder.file(L"w.wlt");
    const SampleIds ids = makeSampleWallet(path, L"Sesame");
    const XmlDocPtr document = exported(path, false);
    ASSERT_TRUE(document);
    const std::vector<std::string> data = select(document.get(), "//card[@id='0x2000000000000001']/@encryptedData");
    ASSERT_EQ(data.size(), 1u);
    ByteBuffer bytes;
    ASSERT_TRUE(base64Decode(data[0].c_str(), bytes));

    // The wallet is opened without its password on purpose: getCard then still hands out the
    // cipher block, which is what the export has to match.
    auto wallet = openWallet(path);
    DDCardRec card;
    ASSERT_EQ(wallet->getCard(ids.visa, card), 0u);
    const uint16_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(card.GetEncryptedPart(block, length));
    ASSERT_EQ(block[0], DDCardRec::DELIMITER);
    // Masks out the flag in question, so other bits in the word after the delimiter do not matter.
    ASSERT_EQ(block[1] & DDCardRec::DELIMITER_OPAQUE, DDCardRec::DELIMITER_OPAQUE);
    // The length counts words and includes the delimiter and its flag word, which the export
    // leaves out. A part of 18 words gives 2 * 16 = 32 bytes.
    ASSERT_EQ(bytes.size(), 2 * (length - 2));
    // Rebuilds each word from two bytes, low byte first, so 01 00 is 1. The card reader takes the
    // bytes in the same order, which is what lets an exported block be imported unchanged.
    for (uint32_t i = 2; i < length; ++i)
        ASSERT_EQ(bytes.data()[2 * (i - 2)] | bytes.data()[2 * (i - 2) + 1] << 8, block[i]) << "word " << i;
}

// Each card's fields are written into that card's own element.
TEST(WltXmlExport, PlainModeKeepsTheFieldsOfEachCardApart)
{
    ScratchFolder folder;
    const std::wstring wallet = folder.file(L"w.wlt");
    makeSampleWallet(wallet, L"Sesame");
    const XmlDocPtr document = exported(wallet, true, L"Sesame");
    ASSERT_TRUE(document);

    // Asking for a type attribute leaves out a shortcut of the same name, since shortcuts are
    // written without one. The exact list would also show fields that had strayed in from another
    // card.
    EXPECT_EQ(select(document.get(), "//card[@name='Visa' and @type]/fields/field/@number"),
              (std::vector<std::string>{"0x016", "0x017", "0x018", "0x064"}));
    EXPECT_EQ(select(document.get(), "//card[@name='Visa' and @type]/fields/field[@number='0x016']/@text"),
              std::vector<std::string>{"4111 1111 1111 1111"});
    EXPECT_EQ(select(document.get(), "//card[@type='28']/fields/field/@number"), std::vector<std::string>{"0x016"});
    EXPECT_EQ(select(document.get(), "//card[@type='28']/fields/field/@text"), std::vector<std::string>{"12-34-56"});
    EXPECT_EQ(select(document.get(), "//card[@name='Visa copy']/fields/field/@number"),
              std::vector<std::string>{"0x019"});
    // Searches the whole document, so a second field with this number under another card would
    // make the list too long.
    EXPECT_EQ(select(document.get(), "//field[@number='0x017']/@label"), std::vector<std::string>{"Holder"});
    EXPECT_EQ(select(document.get(), "//field[@number='0x018']/@type"), std::vector<std::string>{"date"});
    // Line ends are a single LF in the document, while the reader turns them into CR LF for the
    // record. That they and the tab survive parsing means they were written as character
    // references; raw ones would have become spaces.
    EXPECT_EQ(select(document.get(), "//field[@number='0x064']/@text"),
              std::vector<std::string>{"Line one\nLine \"two\" & <three>\n\ttabbed"});
    // Looks through the whole document, shortcuts and files included: a plain export must not mix
    // in cipher blocks.
    EXPECT_TRUE(select(document.get(), "//@encryptedData").empty());
}
