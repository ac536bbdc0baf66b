/*
 * Takes the sample wallet out to XML and back into a new wallet, then compares snapshots of the
 * two. Encrypted documents must bring back everything, including the fields that protect each
 * card. Plain documents are encrypted afresh on import, so their snapshots leave those fields out.
 * Each wallet is unlocked before its snapshot is taken, as the snapshot reads card fields and
 * attached files.
 */
#include "XmlWalletFixture.h"
#include "walletmodel/xml/tests/WltXmlTestSupport.h"

#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/xml/WltXmlWrapper.h"

#include <functional>

namespace {

// The wallet object is destroyed on return, so the file is not held open while the test goes on to
// convert it.
WalletSnapshot snapshotOfFile(const std::wstring& path, const wchar_t* password, bool withProtection)
{
    auto wallet = openWallet(path);
    EXPECT_EQ(wallet->providePassword(password), 0u);
    return snapshotOf(*wallet, withProtection);
}

std::string describe(const ErrorObject& error) { return error.localizedDescription().toStdString(); }

} // namespace

// Encrypted documents carry the cards' encrypted blocks and the password hash as they are, by
// file, by string and by Base64 string.
TEST(WltXmlRoundTrip, EncryptedDocumentMakesAWalletThatOpensWithTheSamePassword)
{
    ScratchFolder folder;
    const std::wstring source = folder.file(L"source.wlt");
    makeSampleWallet(source, L"Sesame");
    // Protection fields are included here because the encrypted blocks are expected to travel
    // unchanged.
    const WalletSnapshot before = snapshotOfFile(source, L"Sesame", true);
    // Two cards with files, a shortcut and a note. Without this check, two empty snapshots would
    // also count as equal.
    ASSERT_EQ(before.cards.size(), 4u);
    const QString sourcePath = QString::fromStdWString(source);

    // Each transport exports the source and imports the result into target. The && chain stops at
    // the first step that fails, so error still describes that step when the assertion prints it.
    const std::pair<const char*, std::function<bool(const QString&, ErrorObject&)>> transports[] = {
        {"file",
         [&](const QString& target, ErrorObject& error) {
             const QString xml = QString::fromStdWString(folder.file(L"wallet.xml"));
             return WltXmlWrapper::ConvertWalletFile(sourcePath, xml, &error) &&
                    WltXmlWrapper::ConvertXmlFile(xml, target, &error);
         }},
        {"string",
         [&](const QString& target, ErrorObject& error) {
             QString xml;
             // The check of the first characters makes sure that the text form was delivered; the
             // Base64 transport checks the opposite, that no '<' occurs.
             return WltXmlWrapper::ConvertWalletFile(sourcePath, &xml, false, &error) && xml.startsWith("<?xml") &&
                    WltXmlWrapper::ConvertXmlString(xml, target, false, &error);
         }},
        {"Base64 string",
         [&](const QString& target, ErrorObject& error) {
             QString text;
             return WltXmlWrapper::ConvertWalletFile(sourcePath, &text, true, &error) && !text.contains('<') &&
                    WltXmlWrapper::ConvertXmlString(text, target, true, &error);
         }},
    };
    for (const auto& [name, transport] : transports) {
        SCOPED_TRACE(name);
        // A target of its own for each transport, so no run can pass on the wallet of the one
        // before.
        const std::wstring copy = folder.file((L"copy " + QString(name).toStdWString() + L".wlt").c_str());
        ErrorObject error;
        ASSERT_TRUE(transport(QString::fromStdWString(copy), error)) << describe(error);

        auto imported = openWallet(copy);
        EXPECT_EQ(imported->getDatabaseVersion(), 12u);
        // Differs from the right password only in its first letter, so the hash must have kept
        // case. It is tried while the wallet is still locked, and the right password has to work
        // after it.
        EXPECT_EQ(imported->providePassword(L"sesame"), DBWallet::DBW_INCORRECT_PASSWORD);
        ASSERT_EQ(imported->providePassword(L"Sesame"), 0u);
        EXPECT_EQ(snapshotOf(*imported, true), before) << "the commit counter, settings, categories, cards and files";
    }
}

TEST(WltXmlRoundTrip, PlainDocumentIsEncryptedUnderTheNewPassword)
{
    ScratchFolder folder;
    const std::wstring source = folder.file(L"source.wlt");
    const std::wstring xml = folder.file(L"plain.xml");
    const std::wstring copy = folder.file(L"copy.wlt");
    makeSampleWallet(source, L"Sesame");

    // The export gets the password of the source; the import below gets the one the new wallet is
    // to have.
    ASSERT_EQ(
        converterMessage([&] { WltXmlConverter::exportToFile(source.c_str(), xml.c_str(), true, L"Sesame", false); }),
        L"");
    ASSERT_EQ(converterMessage([&] { WltXmlConverter::importFromFile(xml.c_str(), copy.c_str(), L"Open sesame"); }),
              L"");

    auto imported = openWallet(copy);
    EXPECT_EQ(imported->providePassword(L"Sesame"), DBWallet::DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(imported->providePassword(L"Open sesame"), 0u);
    EXPECT_FALSE(imported->isNoPasswordWallet());
    // Compared without the protection fields, since the cards were encrypted again under another
    // password.
    EXPECT_EQ(snapshotOf(*imported, false), snapshotOfFile(source, L"Sesame", false));
}

TEST(WltXmlRoundTrip, PlainDocumentWithoutAPasswordMakesAWalletWithoutOne)
{
    ScratchFolder folder;
    const std::wstring source = folder.file(L"source.wlt");
    const std::wstring copy = folder.file(L"copy.wlt");
    makeSampleWallet(source, L"Sesame");

    int length = 0;
    // Declared outside the lambda because the exported text has to live until the import has read
    // it. length is set by the export and bounds that reading.
    XmlCharPtr text;
    ASSERT_EQ(converterMessage(
                  [&] { text = WltXmlConverter::exportToMemory(source.c_str(), length, true, L"Sesame", false); }),
              L"");
    ASSERT_EQ(converterMessage([&] {
                  WltXmlConverter::importFromMemory(reinterpret_cast<const char*>(text.get()), size_t(length),
                                                    copy.c_str(), nullptr);
              }),
              L"");

    auto imported = openWallet(copy);
    EXPECT_TRUE(imported->isNoPasswordWallet());
    ASSERT_EQ(imported->providePassword(L"vaultKeeperSeal"), 0u);
    WalletSnapshot expected = snapshotOfFile(source, L"Sesame", false);
    // A wallet without a password keeps no hint.
    WalletSnapshot actual = snapshotOf(*imported, false);
    // The snapshot prints flags in hexadecimal without a prefix: 0x40 + 0x28 = 0x68, where 0x28 is
    // the two flags the sample sets.
    EXPECT_EQ(actual.settings["flags"], "68") << "no password (0x40) besides close on time-out and the colour";
    EXPECT_NE(actual.settings["hint"], expected.settings["hint"]);
    // Flags and hint are meant to differ and were checked above, so they leave both sides;
    // everything else must match.
    actual.settings.erase("flags");
    actual.settings.erase("hint");
    expected.settings.erase("flags");
    expected.settings.erase("hint");
    EXPECT_EQ(actual, expected);
}
