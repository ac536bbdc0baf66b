/*
 * Feeds hand-written XML documents to WltXmlWrapper and checks either the wallet file that results
 * or the error that comes back. A document is put together by wallet(), imported into a scratch
 * folder by wltImportMessage(), and the target is then opened again through openWallet(), so that
 * the checks see what reached the file and not the importer's own state. A wallet must be unlocked
 * before its cards are read. Failing imports are judged twice: by the exact message, and by what
 * the folder holds afterwards.
 */
#include "XmlWalletFixture.h"
#include "walletmodel/xml/tests/WltXmlTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/xml/WltXmlWrapper.h"

#include <fstream>
#include <iterator>

using DBWallet::DDCardRec;

namespace {

// Without dataEncryptedInXml or isNoPassword in the root element the importer asks for a
// passwordHash. Documents that carry this attribute get past that check, so their cases reach the
// later fault they are about.
const char* const kHash = "passwordHash='0x00000000000000000000000000000000'";

// Both parts are pasted in unescaped. Callers write their own character references and keep to
// single quotes around attribute values.
std::string wallet(const std::string& rootAttributes, const std::string& content)
{
    return "<?xml version='1.0' encoding='UTF-8'?><walletInfo " + rootAttributes + ">" + content + "</walletInfo>";
}

// The wrapper's description of the failure, or empty on success.
QString wltImportMessage(const std::string& xml, const std::wstring& target)
{
    // Success and failure share one return value: success gives a null QString, which the tests
    // compare with QString(). The domain and code are checked only on failure, and code 1 is
    // expected, so failures with code 2 need a test that calls the wrapper directly.
    ErrorObject error;
    if (WltXmlWrapper::ConvertXmlString(QString::fromStdString(xml), QString::fromStdWString(target), false, &error))
        return QString();
    EXPECT_EQ(error.domain(), WltXmlWrapper::errorDomain);
    EXPECT_EQ(error.code(), 1);
    return error.localizedDescription();
}

// The path is narrowed character by character, which suits the plain ASCII names used here. A file
// that cannot be opened gives an empty vector, so a caller comparing two readings has to make sure
// that the first was not empty.
std::vector<char> wltFileContent(const std::wstring& path)
{
    std::ifstream file(std::string(path.begin(), path.end()), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The first card of the wallet.
struct FirstCard : DBWallet::DDCardRecLister {
    // Outlives the enumeration, so the test can read the card after forEachCard has returned. It
    // stays a default record when the wallet lists no card.
    DDCardRec card;
    uint32_t listCard(uint32_t, DDCardRec& listed) override
    {
        // The listed record is duplicated here because the test looks at it only after the
        // enumeration; the return value then ends the listing, so a second card cannot replace the
        // first.
        EXPECT_EQ(card.DupRecord(listed.GetRecord()), 0u);
        return DBWallet::DDR_ENUMERATION_STOPPED;
    }
};

} // namespace

// A document of the sibling product's kind, written by hand: plain mode, no password.
TEST(WltXmlImport, MinimalPlainDocumentMakesAWalletWithoutPassword)
{
    ScratchFolder folder;
    const std::wstring target = folder.file(L"new.wlt");
    // The line break in the notes is written as &#10; because an XML parser turns a literal line
    // break inside an attribute value into a space.
    const std::string xml =
        wallet("dataEncryptedInXml='false'", "<categories><category name='Personal' id='0x10'><cards>"
                                             "<card type='0' name='Visa'><fields>"
                                             "<field number='0x016' text='4111' label='Number'/>"
                                             "<field number='0x064' text='first&#10;second'/>"
                                             "</fields></card></cards></category></categories>");
    ASSERT_EQ(wltImportMessage(xml, target), QString());

    auto imported = openWallet(target);
    EXPECT_TRUE(imported->isNoPasswordWallet());
    // A wallet without a password is still unlocked with a fixed string before its cards are read.
    ASSERT_EQ(imported->providePassword(L"vaultKeeperSeal"), 0u);
    DDCardRec card;
    ASSERT_EQ(imported->getCardByName(0x10, L"Visa", card, true), 0u);
    // Field numbers in the document are hexadecimal and lie 0x8000 below the ids in the record:
    // 0x016 is read back as 0x8016. Its label has an id of its own, 0x8096 + 0x16 = 0x80ac. Number
    // 0x064 arrives as the notes, where the single line feed has become CR LF.
    EXPECT_EQ(DBWallet::recordText(card, 0x8016), L"4111");
    EXPECT_EQ(DBWallet::recordText(card, 0x8096 + 0x16), L"Number");
    EXPECT_EQ(DBWallet::recordText(card, DDCardRec::NOTES), L"first\r\nsecond");
    DDCardRec stored;
    // Takes the name before the category id, the other way round from getCardByName, and gives the
    // record in its stored form. That is why this one is expected to be encrypted while the card
    // above could be read.
    ASSERT_EQ(imported->getCardViewByName(L"Visa", 0x10, stored), 0u);
    EXPECT_TRUE(stored.IsEncrypted()) << "the card is stored encrypted";
}

TEST(WltXmlImport, CommitCounterIsTheDocumentsAfterwards)
{
    ScratchFolder folder;
    const std::wstring target = folder.file(L"new.wlt");
    // Whatever the import itself does to the counter while writing, the value left in the file has
    // to be the 7 of the document. isNoPassword stands in for a hash, so no password is needed
    // either.
    ASSERT_EQ(wltImportMessage(wallet("commitCount='7' isNoPassword='true'", "<categories/>"), target), QString());
    EXPECT_EQ(openWallet(target)->getCommitCount(), 7u);
}

TEST(WltXmlImport, Messages)
{
    // The pieces are left open on purpose. category ends inside cards and is closed by end;
    // picture ends inside the embeddedFile tag, so a case can add attributes before it writes the
    // closing "/></card>". For example, category + picture + "path='p.png'/></card>" + end is a
    // complete categories element.
    const std::string category = "<categories><category name='C' id='0x1'><cards>";
    const std::string end = "</cards></category></categories>";
    const std::string picture = "<card type='0' name='P'><embeddedFile filename='p.png' isGraphics='true' ";
    // Each document is in order up to the one fault it is about, since the importer reports a
    // single message. The last two cases differ only in the root attribute: the same path gives
    // reason 51 in an encrypted document and reason 2 in a plain one.
    const struct {
        std::string xml;
        const char* message;
    } cases[] = {
        {"not xml", "Unable to parse xml document"},
        {"<?xml version='1.0'?>", "Unable to parse xml document"},
        {wallet("walletVersion='13'", "<categories/>"), "Unsupported wallet version."},
        {wallet("", "<categories/>"), "No passwordHash in XML."},
        {wallet("isNoPassword='maybe'", "<categories/>"), "Unexpected value for isNoPassword"},
        {wallet("isNoPassword='true' cardCardCorner='oval'", "<categories/>"), "Unexpected value for cardCardCorner"},
        {wallet("isNoPassword='true' backColor='0xqq'", "<categories/>"), "Unable to parse backColor."},
        {wallet(kHash, ""), "No categories in XML."},
        {wallet(kHash, "<categories><category name='C'/></categories>"), "Category ID not found."},
        {wallet(kHash, "<categories><category name='C' id='one'/></categories>"), "Unable to parse id."},
        {wallet(kHash, "<categories><cards/></categories>"), "Category ID not found."},
        {wallet(kHash, category + "<card name='A'/>" + end), "Type attribute is missing for card A"},
        {wallet(kHash, category + picture + "/></card>" + end), "Path attribute not found."},
        // An encrypted document's card must bring its encrypted block.
        {wallet(kHash, category + "<card type='0' name='Plain'/>" + end), "Wallet exception 51 on card \"Plain\""},
        {wallet(kHash, category + picture + "embeddedFileID='3'/></card>" + end),
         "Unable to find embedded file in XML"},
        {wallet(kHash, category + picture + "embeddedFileID='3'/></card>" + end +
                           "<embeddedFiles><file id='3'/></embeddedFiles>"),
         "Unable to find embedded file data in XML"},
        {wallet(kHash, category + picture + "embeddedFileID='3'/></card>" + end +
                           "<embeddedFiles><file id='3' data='AAECAwQFBgcICQoLDA0ODxAREhMUFRYX'/></embeddedFiles>"),
         "Encrypted data is not valid for file p.png"},
        {wallet(kHash, category + picture + "path='p.png'/></card>" + end),
         "Unable to set attached file \"p.png\" (reason: 51)"},
        {wallet("dataEncryptedInXml='false'", category + picture + "path='p.png'/></card>" + end),
         "Unable to set attached file \"p.png\" (reason: 2)"},
    };
    for (const auto& c : cases) {
        // The cases share the same expectations, so the document itself has to tell which one
        // failed.
        SCOPED_TRACE(c.xml);
        // A new folder for each case keeps a file left by one from being counted against the next.
        ScratchFolder folder;
        EXPECT_EQ(wltImportMessage(c.xml, folder.file(L"new.wlt")), QString::fromUtf8(c.message));
        EXPECT_TRUE(folder.names().empty()) << "a failed import leaves nothing behind";
    }
}

TEST(WltXmlImport, StringWithoutUtf8FormIsRefused)
{
    ScratchFolder folder;
    ErrorObject error;
    // A high surrogate with no low one after it cannot be encoded as UTF-8. The string is built
    // from QChar because it could not come through the std::string that wltImportMessage takes.
    const QString lone = QString("<walletInfo a='") + QChar(0xD800) + "'/>";
    EXPECT_FALSE(WltXmlWrapper::ConvertXmlString(lone, QString::fromStdWString(folder.file(L"n.wlt")), false, &error));
    EXPECT_EQ(error.domain(), WltXmlWrapper::errorDomain);
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.localizedDescription(), "Input document string could not be used");
    // A null string is refused in the same way, with code 2 and not as a document that fails to
    // parse.
    EXPECT_FALSE(
        WltXmlWrapper::ConvertXmlString(QString(), QString::fromStdWString(folder.file(L"n.wlt")), false, &error));
    EXPECT_EQ(error.code(), 2);
}

TEST(WltXmlImport, MissingInputFile)
{
    ScratchFolder folder;
    const std::wstring xml = folder.file(L"nowhere.xml");
    ErrorObject error;
    // The message names the input by its full path, as the caller gave it.
    EXPECT_FALSE(WltXmlWrapper::ConvertXmlFile(QString::fromStdWString(xml),
                                               QString::fromStdWString(folder.file(L"n.wlt")), &error));
    EXPECT_EQ(error.localizedDescription(), QString::fromStdWString(L"Input filespec " + xml + L" not found"));
}

// The new wallet takes the place of an existing file only once it is complete.
TEST(WltXmlImport, FailedImportLeavesAnExistingWalletAsItWas)
{
    ScratchFolder folder;
    const std::wstring target = folder.file(L"existing.wlt");
    makeSampleWallet(target, L"Sesame");
    // Taken after makeSampleWallet has committed and closed the wallet, so these are the finished
    // bytes. The check for empty matters: two failed readings would compare equal below.
    const std::vector<char> before = wltFileContent(target);
    ASSERT_FALSE(before.empty());

    // The fault sits in the second category, behind a category that is in order, so the import has
    // accepted part of the document before it fails.
    const std::string failing = wallet("isNoPassword='true'", "<categories><category name='A' id='0x1'/>"
                                                              "<category name='B' id='0x2'><cards><card name='X'/>"
                                                              "</cards></category></categories>");
    EXPECT_EQ(wltImportMessage(failing, target), "Type attribute is missing for card X");
    EXPECT_EQ(wltFileContent(target), before);
    // The folder listing also shows that no working file stays beside the wallet.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"existing.wlt"});

    // The same target with a sound document: now the old wallet has to give way.
    ASSERT_EQ(wltImportMessage(wallet("isNoPassword='true'", "<categories><category name='A' id='0x1'/></categories>"),
                               target),
              QString());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"existing.wlt"});
    auto replaced = openWallet(target);
    EXPECT_TRUE(replaced->isNoPasswordWallet());
    // One category, although the sample wallet had three: the import replaces the old content and
    // does not add to it.
    uint32_t categories = 0;
    EXPECT_EQ(replaced->getCategoryCount(categories), 0u);
    EXPECT_EQ(categories, 1u);
}

TEST(WltXmlImport, EmbeddedFileBesideTheDocument)
{
    ScratchFolder folder;
    const std::wstring picturePath = folder.file(L"pic.png");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // an import can look for the file. The document below is written in the same way.
    std::ofstream(std::string(picturePath.begin(), picturePath.end()), std::ios::binary) << "PNG bytes";
    // Rewrites doc.xml with the given path attribute and imports it from the file, because a bare
    // name is looked up in the folder of the document. Returns the message, or a null string on
    // success.
    const auto importWith = [&](const char* path) {
        const std::wstring xml = folder.file(L"doc.xml");
        std::ofstream(std::string(xml.begin(), xml.end()))
            << wallet("dataEncryptedInXml='false'",
                      std::string("<categories><category name='C' id='0x1'><cards><card type='0' name='P'>"
                                  "<embeddedFile filename='shown.png' isGraphics='true' path='") +
                          path + "'/></card></cards></category></categories>");
        ErrorObject error;
        const bool done = WltXmlWrapper::ConvertXmlFile(QString::fromStdWString(xml),
                                                        QString::fromStdWString(folder.file(L"new.wlt")), &error);
        return done ? QString() : error.localizedDescription();
    };

    EXPECT_EQ(importWith("../pic.png"), "Unable to set attached file \"../pic.png\" (reason: 2)");
    // This file does exist, so the refusal comes from the form of the path and not from a missing
    // picture.
    EXPECT_EQ(importWith(std::string(picturePath.begin(), picturePath.end()).c_str()),
              QString::fromStdWString(L"Unable to set attached file \"" + picturePath + L"\" (reason: 2)"))
        << "only a bare name, in the document's folder";
    ASSERT_EQ(importWith("pic.png"), QString());

    auto imported = openWallet(folder.file(L"new.wlt"));
    ASSERT_EQ(imported->providePassword(L"vaultKeeperSeal"), 0u);
    FirstCard first;
    imported->forEachCard(first, false);
    // The card keeps the filename attribute as the name, not the path the bytes were read from.
    EXPECT_EQ(DBWallet::recordText(first.card, DDCardRec::PICTURE_PATH), L"shown.png");
    DBWallet::EmbeddedFileBuffer file;
    ASSERT_EQ(first.card.ReadEmbeddedFile(*imported, DDCardRec::SLOT_PICTURE, file, true), 0u);
    // The payload is compared by its length, without counting on a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.payload()), file.length()), "PNG bytes");
}

// Cards and categories are found by id; a document that repeats one gets a new id for the repeat.
TEST(WltXmlImport, RepeatedIdsAreNotRepeatedInTheWallet)
{
    ScratchFolder folder;
    const std::wstring target = folder.file(L"new.wlt");
    ASSERT_EQ(wltImportMessage(wallet("dataEncryptedInXml='false'",
                                      "<categories>"
                                      "<category name='A' id='0x1'><cards><card type='0' name='X' id='0x9'/></cards>"
                                      "</category>"
                                      "<category name='B' id='0x1'><cards><card type='0' name='Y' id='0x9'/></cards>"
                                      "</category></categories>"),
                               target),
              QString());
    auto imported = openWallet(target);
    ASSERT_EQ(imported->loadCategories(), 0u);
    const DBWallet::CategoryList* tree = imported->getCategoryTree();
    // Has to hold before head() and tail() are followed, as both are dereferenced without a
    // further check.
    ASSERT_EQ(tree->count(), 2u);
    const uint64_t a = tree->head()->value->getId();
    const uint64_t b = tree->tail()->value->getId();
    // The first bearer of an id keeps it, and only the repeat is given another. For the cards
    // below this means that X stays 9 and Y does not.
    EXPECT_EQ(a, 1u);
    EXPECT_NE(b, 1u);
    DDCardRec x;
    DDCardRec y;
    ASSERT_EQ(imported->getCardViewByName(L"X", a, x), 0u);
    ASSERT_EQ(imported->getCardViewByName(L"Y", b, y), 0u) << "the second category's cards follow it";
    EXPECT_EQ(x.LongLongFieldValue(DDCardRec::CARD_ID), 9u);
    EXPECT_NE(y.LongLongFieldValue(DDCardRec::CARD_ID), 9u);
}
