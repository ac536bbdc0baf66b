/*
 * Runs whole exports on wallets made in a scratch folder and checks the message each gives and the
 * files it leaves behind. Most tests go through WltXmlConverter and compare text, with an empty
 * string for success; one also goes through WltXmlWrapper and its ErrorObject. Wallets are built
 * and committed first, because the export opens them by path. The cases cover opening and
 * passwords, characters the export refuses, wallet formats and ciphers that rule out encrypted
 * export, and the replacing of an existing document.
 */
#include "XmlWalletFixture.h"
#include "walletmodel/xml/tests/WltXmlTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletmodel/xml/WltXmlWrapper.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using DBWallet::DDCardRec;

namespace {

// Narrows the path one character at a time, which suits the plain ASCII names used here. A file
// that cannot be opened reads as an empty string, so compare with real content, not just for
// equality of two reads.
std::string readAll(const std::wstring& path)
{
    std::ifstream file(std::string(path.begin(), path.end()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Drops the exported text and keeps only the message, with an empty string for success. Strict
// export is the default; lenient has to be asked for.
std::wstring exportMessage(const std::wstring& wallet, bool plainMode, const wchar_t* password, bool lenient = false)
{
    return converterMessage([&] {
        int length = 0;
        WltXmlConverter::exportToMemory(wallet.c_str(), length, plainMode, password, lenient);
    });
}

// A wallet with one card, named and iconed as given, in a category of the given name.
std::wstring walletWithCard(const ScratchFolder& folder, const wchar_t* categoryName, const wchar_t* cardName,
                            const wchar_t* customIcon)
{
    const std::wstring path = folder.file(L"odd.wlt");
    auto wallet = openWallet(path);
    auto* category = new DBWallet::Category;
    category->setId(1);
    category->setName(categoryName);
    EXPECT_EQ(wallet->appendCategory(category), 0u);
    DDCardRec card;
    EXPECT_EQ(card.CreateCard(cardName, 1, 0, 2), 0u);
    // A null icon leaves the field out altogether, which is not the same as storing an empty name.
    if (customIcon) {
        EXPECT_EQ(card.SetCharField(DDCardRec::CUSTOM_ICON_NAME, customIcon), 0u);
    }
    EXPECT_EQ(wallet->addCard(card, true), 0u);
    // The export gets only the path, so the category and the card must be written to the file
    // before this returns.
    EXPECT_EQ(wallet->commit(), 0u);
    return path;
}

} // namespace

TEST(WltXmlExportMessages, OpeningAndUnlocking)
{
    ScratchFolder folder;
    const std::wstring missing = folder.file(L"missing.wlt");
    EXPECT_EQ(exportMessage(missing, false, nullptr), L"Unable to open " + missing + L" (error 33)");
    EXPECT_TRUE(folder.names().empty()) << "the export makes no wallet";

    const std::wstring old = folder.file(L"old.wlt");
    // Nothing holds on to the returned wallet; the call is there to leave an old-format file on
    // disk. Here 11 gives a format older than the 12 that an import makes.
    openWallet(old, 11);
    EXPECT_EQ(exportMessage(old, false, nullptr),
              L"Unable to open " + old + L".  It is from a previous version of Kestrin.");

    const std::wstring wallet = folder.file(L"w.wlt");
    makeSampleWallet(wallet, L"Sesame");
    // A missing password and a wrong one give different messages, and the wrong one below differs
    // only in the case of its first letter.
    EXPECT_EQ(exportMessage(wallet, true, nullptr), L"Password is required");
    EXPECT_EQ(exportMessage(wallet, true, L"sesame"), L"Password is incorrect");
    EXPECT_EQ(exportMessage(wallet, true, L"Sesame"), L"");
    EXPECT_EQ(exportMessage(wallet, false, nullptr), L"") << "encrypted mode needs no password";
}

TEST(WltXmlExportMessages, TextsThatXmlCannotCarry)
{
    // Two kinds of character are refused: those above U+FFFF, such as U+1F600, and control
    // characters such as U+0007. U+2615 fits in four hex digits and passes even in strict mode.
    // Leniency rescues the icon name, but the control character in a card name still fails with it
    // on.
    const struct {
        const wchar_t* category;
        const wchar_t* card;
        const wchar_t* icon;
        bool lenient;
        const wchar_t* message;
    } cases[] = {
        {L"Smile \U0001F600", L"Card", nullptr, false,
         L"Wallet contains an invalid unicode character in the name for category"},
        {L"Cards", L"Smile \U0001F600", nullptr, false,
         L"Wallet contains an invalid unicode character in the name for card"},
        {L"Cards", L"Bell \x0007", nullptr, true, L"Wallet contains an invalid unicode character in the name for card"},
        {L"Cards", L"Key", L"unicode:\U0001F511", false,
         L"Wallet contains an invalid unicode character in a text field for card.  Unable to create the attribute "
         L"\"customIconName\" for \"Key\"."},
        {L"Cards", L"Key", L"unicode:\U0001F511", true, L""},
        {L"Cards", L"Key", L"unicode:\u2615", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.card)));
        // A new folder for each row, because walletWithCard uses the same file name each time and
        // would otherwise add to the wallet of the row before.
        ScratchFolder folder;
        const std::wstring wallet = walletWithCard(folder, c.category, c.card, c.icon);
        EXPECT_EQ(exportMessage(wallet, false, nullptr, c.lenient), c.message);
    }
}

TEST(WltXmlExportMessages, LenientExportWritesAnUnusableIconNameEmpty)
{
    ScratchFolder folder;
    const std::wstring wallet = walletWithCard(folder, L"Cards", L"Key", L"unicode:\U0001F511");
    int length = 0;
    XmlCharPtr text = WltXmlConverter::exportToMemory(wallet.c_str(), length, false, nullptr, true);
    const std::string xml(reinterpret_cast<const char*>(text.get()), size_t(length));
    // The attribute stays, with an empty value. The card reader stores no icon field for that, so
    // the card comes back without a custom icon.
    EXPECT_NE(xml.find("customIconName=\"\""), std::string::npos) << xml;
}

// A format-13 wallet keeps its cards under a random key that the password only unwraps; its
// encrypted blocks would be of no use in the format-12 wallet an import makes.
TEST(WltXmlExportMessages, Format13WalletsExportInPlainModeOnly)
{
    ScratchFolder folder;
    const std::wstring wallet = folder.file(L"thirteen.wlt");
    makeSampleWallet(wallet, L"Sesame", 13);

    ErrorObject error;
    QString xml;
    // The wrapper reports failure by returning false and filling the error object, where the
    // converter's message would otherwise be caught as text.
    EXPECT_FALSE(WltXmlWrapper::ConvertWalletFile(QString::fromStdWString(wallet), &xml, false, &error));
    EXPECT_EQ(error.domain(), "com.zoverivir.WltXmlConverter.ErrorDomain");
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.localizedDescription(),
              "Encrypted export needs a wallet of format 12; export without encryption instead");
    // The overload that writes to a file is given no mode and fails on the same wallet; the folder
    // check after it makes sure that no output file was started.
    EXPECT_FALSE(WltXmlWrapper::ConvertWalletFile(QString::fromStdWString(wallet),
                                                  QString::fromStdWString(folder.file(L"out.xml")), &error));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"thirteen.wlt"});

    const std::wstring plain = folder.file(L"plain.xml");
    const std::wstring copy = folder.file(L"copy.wlt");
    // Plain mode reads the cards through the password, so the format of the source no longer
    // matters. The round trip proves it: out of a format 13 wallet, into a new one, then both
    // unlocked and compared.
    ASSERT_EQ(
        converterMessage([&] { WltXmlConverter::exportToFile(wallet.c_str(), plain.c_str(), true, L"Sesame", false); }),
        L"");
    ASSERT_EQ(converterMessage([&] { WltXmlConverter::importFromFile(plain.c_str(), copy.c_str(), L"Sesame"); }), L"");
    auto source = openWallet(wallet);
    ASSERT_EQ(source->providePassword(L"Sesame"), 0u);
    auto imported = openWallet(copy);
    ASSERT_EQ(imported->providePassword(L"Sesame"), 0u);
    // The copy does not inherit the format of its source: 13 goes in and 12 comes out.
    EXPECT_EQ(imported->getDatabaseVersion(), 12u);
    EXPECT_EQ(snapshotOf(*imported, false), snapshotOf(*source, false));
}

// A new wallet encrypts with AES-256; blocks of another cipher would not open in it.
TEST(WltXmlExportMessages, EncryptedExportNeedsTheCipherOfNewWallets)
{
    ScratchFolder folder;
    const std::wstring wallet = folder.file(L"rc4.wlt");
    makeSampleWallet(wallet, L"Sesame");
    {
        // The block closes the wallet again, after the commit, before the export opens the same
        // file.
        auto open = openWallet(wallet);
        ASSERT_EQ(open->providePassword(L"Sesame"), 0u);
        ASSERT_EQ(open->setEncryptionType(3, false, nullptr, true, true), 0u);
        ASSERT_EQ(open->commit(), 0u);
    }
    EXPECT_EQ(exportMessage(wallet, false, nullptr),
              L"Encrypted export needs a wallet encrypted with AES-256; export without encryption instead");
    // Plain export carries decrypted fields and no cipher blocks, so the cipher of the source does
    // not stand in its way.
    EXPECT_EQ(exportMessage(wallet, true, L"Sesame"), L"");
}

TEST(WltXmlExportMessages, ExportReplacesAnOlderDocumentOnlyWhenComplete)
{
    ScratchFolder folder;
    const std::wstring wallet = folder.file(L"w.wlt");
    makeSampleWallet(wallet, L"Sesame");
    const std::wstring xml = folder.file(L"w.xml");
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the export is tried.
    std::ofstream(std::string(xml.begin(), xml.end())) << "older document";

    const std::wstring missing = folder.file(L"missing.wlt");
    // The failure comes from the missing wallet, not from the output, and must leave the earlier
    // document untouched.
    EXPECT_NE(
        converterMessage([&] { WltXmlConverter::exportToFile(missing.c_str(), xml.c_str(), false, nullptr, false); }),
        L"");
    EXPECT_EQ(readAll(xml), "older document");

    ASSERT_EQ(
        converterMessage([&] { WltXmlConverter::exportToFile(wallet.c_str(), xml.c_str(), false, nullptr, false); }),
        L"");
    EXPECT_EQ(readAll(xml).substr(0, 5), "<?xml");
    // The exact listing also shows that a successful export leaves no working file beside the
    // document.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"w.wlt", "w.xml"}));

    // A folder in the document's place cannot be replaced.
    const std::wstring taken = folder.file(L"taken.xml");
    std::filesystem::create_directory(std::string(taken.begin(), taken.end()));
    EXPECT_EQ(
        converterMessage([&] { WltXmlConverter::exportToFile(wallet.c_str(), taken.c_str(), false, nullptr, false); }),
        L"Unable to delete output file " + taken);
    // Same check after a failure at the last step: the folder still stands in the way, and nothing
    // half-written is left next to it.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"taken.xml", "w.wlt", "w.xml"}));
}
