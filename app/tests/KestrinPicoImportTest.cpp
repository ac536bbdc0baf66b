/*
 * Drives the import of a sibling product's wallet or export file, both by calling the converter
 * and by opening the file through the application. An import test puts its source in one temporary
 * folder, queues the answers for the panels and alerts to come, runs the import and then looks at
 * the destination in a second folder. The answers have to be queued first because the dialogs are
 * answered while the call is running. Keeping source and destination in separate folders lets a
 * plain listing of the second one show any working file left behind.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/KestrinPicoConverter.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/xml/WltXmlWrapper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The permission bits of owner, group and others (Qt's owner and user bits are the same here).
constexpr QFile::Permissions kAnyonesAccess = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Compares the byte count as well as the result of open, so a short write counts as a failure. The
// local QFile closes when it goes out of scope, so the bytes have left its buffer before the
// caller hands the path on.
bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(KestrinPicoKindTest, RecognisesTheTwoExtensionsInAnyCase)
{
    struct Case {
        QUrl url;
        KestrinPicoConverter::Kind kind;
    };
    // The last row has a recognised suffix but is not a local file, so the suffix alone must not
    // decide. The .wlt and .xwlt rows are near misses, each one character short of a recognised
    // suffix.
    for (const Case& c : {Case{QUrl::fromLocalFile("/tmp/X.XWLT1"), KestrinPicoConverter::ExportFile},
                          Case{QUrl::fromLocalFile("/tmp/x.xwlt1"), KestrinPicoConverter::ExportFile},
                          Case{QUrl::fromLocalFile("/tmp/X.WLTG"), KestrinPicoConverter::WalletFile},
                          Case{QUrl::fromLocalFile("/tmp/x.wlt"), KestrinPicoConverter::NotKestrinPico},
                          Case{QUrl::fromLocalFile("/tmp/x.xwlt"), KestrinPicoConverter::NotKestrinPico},
                          Case{QUrl("https://example.com/x.wltg"), KestrinPicoConverter::NotKestrinPico}})
        EXPECT_EQ(KestrinPicoConverter::kindOfURL(c.url), c.kind) << c.url.toString().toStdString();
}

class KestrinPicoImportTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Only the path is set here. A test that needs something at the destination beforehand
        // creates it itself.
        destination = out.filePath("Imported.wlt");
    }
    // The sibling product's wallet: a wallet file with an "All" category and one card.
    QString makeWltg(const QString& name = "Phone.wltg")
    {
        const QString path = in.filePath(name);
        // ASSERT_TRUE needs a function that returns void, so a failure to build the wallet is
        // recorded with EXPECT_TRUE and the path is returned all the same.
        EXPECT_TRUE(makeWallet(
            path, "", {}, [](WalletDatabaseFile& wallet) { addCard(wallet, "Visa", addCategory(wallet, "All")); }));
        return path;
    }
    WalletDocument* waitForDocument()
    {
        // The document need not be in the list when the import returns, so the list is polled. The
        // result of the wait is ignored and the list is read again, which turns a timeout into a
        // null pointer for the caller to assert on.
        apptesting::waitUntil([&] { return !app->documentController().documents().isEmpty(); }, 5000);
        return app->documentController().documents().isEmpty() ? nullptr
                                                               : app->documentController().documents().first();
    }
    QStringList filesIn(const QTemporaryDir& dir) const
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot also breaks a
        // comparison with the one expected name.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir in;
    QTemporaryDir out;
    QString destination;
};

TEST_F(KestrinPicoImportTest, AWalletFileIsCopiedConvertedAndOpened)
{
    const QString source = makeWltg();
    // A file the phone's sync left readable by everyone; the wallet made of it is the user's alone.
    ASSERT_TRUE(
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Read after the permissions are changed and before the import, so the later comparison shows
    // that the source was only read.
    const QByteArray before = apptesting::fileContents(source);
    // Answers are used in order: first the panel that chooses the source, then the one that names
    // the destination. The tests that pass a URL skip the first panel and queue the destination
    // only.
    seams.panels.answer(in.filePath("Phone.wltg"));
    seams.panels.answer(destination);
    EXPECT_TRUE(KestrinPicoConverter::convertKestrinPicoFile());
    EXPECT_EQ(seams.panels.shown()[0].title, "Choose Kestrin Pico! file");
    EXPECT_EQ(seams.panels.shown()[0].allowedFileTypes, QStringList({"xwlt1", "wltg"}));
    EXPECT_EQ(seams.panels.shown()[1].title, "Convert Kestrin Pico!");
    EXPECT_EQ(seams.panels.shown()[1].fileName, "KestrinPico.wlt");
    WalletDocument* document = waitForDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->fileURL().toLocalFile(), destination);
    EXPECT_EQ(apptesting::fileContents(source), before);
    EXPECT_EQ(filesIn(out), QStringList({"Imported.wlt"}));
    // The source was set to 0644 and the result must be 0600, so the permissions may not be
    // carried over with the contents.
    EXPECT_EQ(QFileInfo(destination).permissions() & kAnyonesAccess, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(KestrinPicoImportTest, AnExportFileGoesThroughTheXmlImport)
{
    // The phone's export is of a format-12 wallet.
    WalletDatabaseFile::setCurrentDatabaseVersion(12);
    const QString wallet = makeWltg("Export source.wlt");
    // The version is a static setting that outlives this test, so it goes back to the default as
    // soon as the source wallet exists. makeWltg contains no fatal assertion, so this line is
    // reached even if building the wallet failed.
    WalletDatabaseFile::setCurrentDatabaseVersion(WalletDatabaseFile::defaultDatabaseVersion());
    QString xml;
    ErrorObject error;
    ASSERT_TRUE(WltXmlWrapper::ConvertWalletFile(wallet, &xml, true, &error))
        << error.localizedDescription().toStdString();
    const QString source = in.filePath("Export.XWLT1");
    ASSERT_TRUE(writeWholeFile(source, xml.toUtf8()));
    seams.panels.answer(destination);
    // The phone's wallet is of the older format: opening it asks to convert it.
    seams.alerts.expect(QString(), 0);
    // Opening a file of the sibling product goes through the import too.
    EXPECT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(source)));
    WalletDocument* document = waitForDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->fileURL().toLocalFile(), destination);
    ASSERT_TRUE(document->walletFile().rootCategory());
    EXPECT_FALSE(document->walletFile().rootCategory()->children()->isEmpty());
}

TEST_F(KestrinPicoImportTest, AFailedConversionKeepsTheChosenFileAndLeavesNothingBehind)
{
    const QString source = in.filePath("Broken.wltg");
    // The suffix is right and only the content is wrong, so the conversion gets past the
    // recognition of the kind and fails later, with a destination already chosen.
    ASSERT_TRUE(writeWholeFile(source, QByteArray(4096, '\x5a')));
    const QByteArray precious("the wallet the user chose to replace");
    ASSERT_TRUE(writeWholeFile(destination, precious));
    seams.panels.answer(destination);
    seams.alerts.expect(QString());
    EXPECT_FALSE(KestrinPicoConverter::convertKestrinPicoFile(QUrl::fromLocalFile(source)));
    EXPECT_EQ(apptesting::fileContents(destination), precious);
    // The untouched contents and the single name together show that the failed attempt neither
    // wrote into the destination nor left a second file beside it.
    EXPECT_EQ(filesIn(out), QStringList({"Imported.wlt"}));
    EXPECT_TRUE(app->documentController().documents().isEmpty());

    // A broken export file fails the same way.
    const QString brokenExport = in.filePath("Broken.xwlt1");
    ASSERT_TRUE(writeWholeFile(brokenExport, "<not a wallet"));
    seams.panels.answer(destination);
    seams.alerts.expect(QString());
    EXPECT_FALSE(KestrinPicoConverter::convertKestrinPicoFile(QUrl::fromLocalFile(brokenExport)));
    EXPECT_EQ(apptesting::fileContents(destination), precious);
    EXPECT_EQ(filesIn(out), QStringList({"Imported.wlt"}));
}

TEST_F(KestrinPicoImportTest, AnOpenWalletsFileIsRefusedAsDestination)
{
    ASSERT_TRUE(makeWallet(destination, ""));
    bool opened = false;
    app->documentController().openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(destination), true,
        [&](WalletDocument* document, bool, const auto&) { opened = document != nullptr; });
    // The open reports through a callback, so the test waits for it. Without the wait the
    // destination might not yet count as in use when the import asks for it.
    ASSERT_TRUE(apptesting::waitUntil([&] { return opened; }));
    // Read once the wallet is open, so whatever the opening itself may write is not taken for a
    // change made by the import.
    const QByteArray before = apptesting::fileContents(destination);
    seams.panels.answer(destination);
    seams.alerts.expect("Import Failed");
    EXPECT_FALSE(KestrinPicoConverter::convertKestrinPicoFile(QUrl::fromLocalFile(makeWltg())));
    // value(0) gives an empty entry if no alert was shown, so this comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(seams.alerts.shown().value(0).informativeText,
              "You cannot replace an Kestrin file that is currently in use. You must choose a name for the file that "
              "is different from the Kestrin file that is currently open.");
    EXPECT_EQ(apptesting::fileContents(destination), before);
}

TEST_F(KestrinPicoImportTest, AnExistingClosedWalletIsReplacedByASuccessfulImport)
{
    // The destination exists but no document has it open, which is the difference from the refused
    // case above.
    ASSERT_TRUE(writeWholeFile(destination, "old contents"));
    seams.panels.answer(destination);
    EXPECT_TRUE(KestrinPicoConverter::convertKestrinPicoFile(QUrl::fromLocalFile(makeWltg())));
    ASSERT_TRUE(waitForDocument());
    EXPECT_NE(apptesting::fileContents(destination), QByteArray("old contents"));
}

} // namespace
