/*
 * Exports an opened wallet as plain text and checks both outcomes: a file that equals a stored
 * sample byte for byte, and a write that breaks off part way. Each test builds a wallet at the
 * fixture's path, opens it through the document controller and queues the save panel's answer
 * before it calls the export. The checks follow that call without waiting, so they count on the
 * export being finished when it returns.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Values go to fields by position and the shorter list ends the loop: {"Savings"} sets the first
// field and leaves the others as created. An empty value is still written, whereas empty notes
// leave the card's notes alone.
void fillCard(WalletDatabaseFile& wallet, uint64_t cardId, const QStringList& values, const QString& notes)
{
    auto card = std::dynamic_pointer_cast<CardObject>(wallet.objectWithID(cardId));
    ASSERT_TRUE(card);
    CardFieldList* fields = card->fieldList();
    ASSERT_TRUE(fields);
    for (int i = 0; i < values.size() && i < fields->size(); ++i)
        fields->at(i)->setObjectValue(values.at(i));
    if (!notes.isEmpty())
        card->setNotes(notes);
}

// Two top-level categories; "Home" holds a filled card, an empty one, a shortcut and a
// subcategory listed before its cards in the tree.
void fillFixture(WalletDatabaseFile& wallet)
{
    // The golden file is the export of exactly this tree, so a change to a name, value or order
    // here needs a matching change in export-golden.txt.
    const uint64_t home = addCategory(wallet, "Home");
    const uint64_t sub = addCategory(wallet, "Sub", home);
    const uint64_t visa = addCard(wallet, "Visa", home, 2);
    fillCard(wallet, visa, {"Jürgen Ölmann", "", "4111 1111"}, "Line one\nLine two");
    addCard(wallet, "Empty", home, 18);
    std::shared_ptr<CardObject> shortcut;
    wallet.addNewShortcutWithName("Visa shortcut", visa, wallet.categoryWithID(home).get(), &shortcut);
    const uint64_t bank = addCard(wallet, "Bank", sub, 2);
    fillCard(wallet, bank, {"Savings"}, QString());
    addCategory(wallet, "Work");
}

class ExportTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        UserPreferences::setDisableAutomaticBackup(true);
        path = dir.filePath("Home.wlt");
    }
    WalletDocument* open()
    {
        WalletDocument* opened = nullptr;
        bool done = false;
        app->documentController().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), true, [&](WalletDocument* document, bool, const std::optional<ErrorObject>&) {
                opened = document;
                done = true;
            });
        // The document arrives through a callback that may run later from the event loop, so the
        // result is read only after this wait.
        apptesting::waitUntil([&] { return done; });
        return opened;
    }

    ScratchFolder dir;
    QString path;
};

TEST_F(ExportTest, TheTextMatchesTheGoldenFile)
{
    ASSERT_TRUE(makeWallet(path, "", QString(), fillFixture));
    WalletDocument* document = open();
    ASSERT_TRUE(document);
    const QString target = dir.filePath("Home Export.txt");
    seams.panels.answer(target);
    document->doSaveAsTextFile();
    const FilePanel& panel = seams.panels.shown().first();
    EXPECT_EQ(panel.fileName, "Home Export");
    EXPECT_EQ(panel.title, "Export as Text");
    EXPECT_EQ(panel.prompt, "Export");
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"txt"});
    EXPECT_EQ(panel.directory, FolderUtilities::DocumentsFolder());
    const QByteArray written = apptesting::fileContents(target);
    EXPECT_EQ(written, apptesting::fileContents(KESTRIN_TEST_DATA "/export-golden.txt"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ExportTest, AFailedExportKeepsTheOldFileAndSaysSo)
{
    ASSERT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
        const uint64_t home = addCategory(wallet, "Home");
        const uint64_t card = addCard(wallet, "Big", home, 2);
        // The notes alone are 20000 characters, well past the 4096 byte limit set below, so the
        // export cannot fit.
        fillCard(wallet, card, {}, QString(20000, 'n'));
    }));
    WalletDocument* document = open();
    ASSERT_TRUE(document);
    const QString target = dir.filePath("Old.txt");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep me");
    }
    seams.panels.answer(target);
    seams.alerts.expect("The wallet could not be exported.");
    // A file size limit stands in for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Only the soft limit drops. The hard limit stays, so the old value can be put back
    // afterwards.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    document->doSaveAsTextFile();
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // could run into it.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(apptesting::fileContents(target), "keep me");
    // Hidden files are listed too, so a half-written temporary file left in the folder would fail
    // this.
    EXPECT_EQ(QDir(dir.qtPath()).entryList(QDir::Files | QDir::Hidden), (QStringList{"Home.wlt", "Old.txt"}));
}

} // namespace
