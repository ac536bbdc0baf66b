/*
 * Opens wallets whose file names are hard to handle, such as bytes that are not UTF-8, a very long
 * name or a line break, and checks that the right file opens or is refused with a message that
 * names it. The names come in as raw bytes on the command line or as text from the Open panel.
 * Expected alerts and password entries are queued before the step that raises them. Folder
 * contents are compared as sets of raw names taken before and after, which shows any file that was
 * made on the way.
 */
#include "AppTestSupport.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/AutomaticBackup.h"
#include "app/LaunchWalletController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// Names as the system lists them, bytes and all (QDir would show odd bytes as U+FFFD).
std::set<std::string> namesIn(const QString& folder)
{
    // A folder that cannot be opened gives an empty set, the same as a folder with nothing in it.
    std::set<std::string> names;
    if (DIR* dir = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// Takes the path as bytes, since a name that is not UTF-8 would not survive the way through
// QString. A file that cannot be read gives an empty array, so a caller should check for that
// before it compares two results.
QByteArray bytesOf(const QByteArray& path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return QByteArray::fromStdString(bytes);
}

// The difference goes one way: {a} before and {a, b} after gives {b}, while a name that has
// disappeared is not reported.
std::set<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::set<std::string> names;
    for (const std::string& name : after)
        if (!before.count(name))
            names.insert(name);
    return names;
}

struct NameCase {
    const char* what;
    QByteArray name;
    bool formatTwelve;
    // The message shown; null: the wallet opens.
    QString refusal;
};

class FileNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetApplicationState();
        UserPreferences::setValue("LatestBuild", 40000);
        QDir().mkpath(FolderUtilities::DocumentsFolder());
    }
    // Documents are closed while their controller still exists, and the stored state is reset only
    // after the controller is gone. The controller may be null here, because the loop test drops
    // it after each case.
    void TearDown() override
    {
        if (controller)
            controller->documentController().closeAllDocuments();
        controller.reset();
        resetApplicationState();
    }
    // Stops before applicationDidFinishLaunching, so that a test can hand over command line
    // arguments or look at the queued files between the two steps.
    AppController& launch()
    {
        controller = std::make_unique<AppController>(services.shell(), 40000);
        controller->applicationWillFinishLaunching();
        return *controller;
    }
    // A wallet with the password "pw" under a name of any bytes: made under a plain name, then renamed.
    void makeWalletNamed(const QByteArray& name, bool formatTwelve)
    {
        const QString made = folder.filePath("made.wlt");
        ASSERT_TRUE(makeWallet(made, "pw"));
        if (formatTwelve) {
            // The conversion needs the wallet unlocked, and the wallet is closed again before the
            // file gets its final name.
            WalletDatabaseFile wallet;
            ASSERT_TRUE(wallet.open(made, QString()));
            ASSERT_TRUE(wallet.providePassword("pw"));
            ASSERT_TRUE(wallet.convertDatabaseToVersion(12));
            wallet.close();
        }
        // The target path is joined as bytes and renamed by the C library, because a QString could
        // not carry a byte such as E9 on its own.
        const QByteArray to = QFile::encodeName(folder.path()) + "/" + name;
        ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), to.constData()), 0);
    }

    apptesting::ScriptedSeams seams;
    RecordingServices services;
    std::unique_ptr<AppController> controller;
    ScratchFolder dir;
    // Must stay below the scratch folder member, because members are initialised in the order they
    // are declared and this one uses it. It only names the folder, which each test creates itself.
    QDir folder{dir.filePath("wallets")};
};

} // namespace

// The program's own arguments, as the system hands them over. Before, a name that was not UTF-8
// reached the shell as U+FFFD, and a wallet with a 250-byte name could not be upgraded: its backup's
// name did not fit ("could not be backed up").
TEST_F(FileNamesTest, EachNameOpensItsOwnFileOrIsRefusedByNameAndNothingElseIsMade)
{
    // 246 letters and the 4 of ".wlt" make 250 bytes, which leaves only 5 up to the usual limit of
    // 255 for a file name. A backup that adds more than that has to shorten the name.
    const QByteArray longName = QByteArray(246, 'L') + ".wlt";
    ASSERT_EQ(longName.size(), 250);
    const std::vector<NameCase> cases = {
        {"not UTF-8", "Caf\xE9 \xFF.wlt", false,
         "The file \u201c" + folder.filePath("Caf\\xE9 \\xFF.wlt") +
             "\u201d couldn\u2019t be opened because its name is not valid UTF-8. Rename it, then open it again."},
        {"250 bytes, format 12", longName, true, QString()},
        {"a line break", "two\nlines.wlt", false, QString()},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(folder.path());
        makeWalletNamed(c.name, c.formatTwelve);
        const QByteArray path = QFile::encodeName(folder.path()) + "/" + c.name;
        // Kept for two later checks: a refused wallet must still have these bytes, and an upgrade
        // backup must hold them as they were before the conversion.
        const QByteArray before = bytesOf(path);
        ASSERT_FALSE(before.isEmpty());
        const std::set<std::string> wallets = namesIn(folder.path());
        const QString upgradeBackups = FolderUtilities::UpgradeBackupFolder(true);
        // Backups of earlier cases may still be in these folders, so only the names added from
        // here on are counted.
        const std::set<std::string> upgradeBackupsBefore = namesIn(upgradeBackups);
        const QString backups = FolderUtilities::AutomaticBackupFolder(true);
        const std::set<std::string> backupsBefore = namesIn(backups);

        // A refused wallet must never get as far as the password, so a password entry is queued
        // only for those that open.
        if (c.refusal.isNull()) {
            seams.modal.expect(apptesting::typePassword("pw"));
            if (c.formatTwelve)
                seams.alerts.expect(QString(), 0);
        } else {
            seams.alerts.expect(c.refusal);
        }
        AppController& app = launch();
        // The arguments have to be handed over before launching finishes, since that is the step
        // after which the wallet is expected to be open or refused.
        app.handleCommandLine({path});
        app.applicationDidFinishLaunching();
        EXPECT_TRUE(seams.alerts.allAnswered());
        EXPECT_TRUE(seams.modal.allRun());
        const QList<WalletDocument*> documents = app.documentController().documents();
        if (c.refusal.isNull()) {
            ASSERT_EQ(documents.size(), 1);
            EXPECT_EQ(QFile::encodeName(documents.first()->fileURL().toLocalFile()), path);
            EXPECT_EQ(documents.first()->walletFile().getDatabaseVersion(), 13);
        } else {
            EXPECT_TRUE(documents.isEmpty());
            EXPECT_EQ(bytesOf(path), before) << "untouched";
            EXPECT_TRUE(app.documentController().launchWalletController() &&
                        app.documentController().launchWalletController()->isVisible());
        }
        // Closing an opened wallet makes its automatic backup, so this has to come before the
        // backups are counted. Format 12 thus ends with two copies, one from the upgrade and one
        // from closing.
        app.documentController().closeAllDocuments();
        EXPECT_EQ(namesIn(folder.path()), wallets) << "the named file is the only one";

        const std::set<std::string> upgradeCopies = added(upgradeBackupsBefore, namesIn(upgradeBackups));
        EXPECT_EQ(upgradeCopies.size(), c.formatTwelve ? 1u : 0u);
        for (const std::string& copy : upgradeCopies) {
            EXPECT_LE(copy.size(), 255u);
            EXPECT_EQ(bytesOf(QFile::encodeName(upgradeBackups) + "/" + QByteArray::fromStdString(copy)), before);
        }
        const std::set<std::string> closingCopies = added(backupsBefore, namesIn(backups));
        EXPECT_EQ(closingCopies.size(), c.refusal.isNull() ? 1u : 0u);
        for (const std::string& copy : closingCopies)
            EXPECT_LE(copy.size(), 255u);
        if (c.refusal.isNull()) {
            // Looks the backup up by the wallet's own name, which must also work for the 250 byte
            // name, where the backup has little room for anything besides it.
            const std::optional<QStringList> listed =
                AutomaticBackup::autoBackupListFromFolder(backups, QFile::decodeName(c.name));
            ASSERT_TRUE(listed.has_value());
            EXPECT_EQ(listed->size(), 1) << "the wallet's own backup, found again";
        }
        // The old controller must go before the next launch(), which would otherwise build the new
        // one while the old one still exists.
        controller.reset();
        folder.removeRecursively();
    }
}

// The Open panel can only hand over the name as text, odd bytes as U+FFFD: the file it names does
// not exist, and the message says why rather than that there is no such file.
TEST_F(FileNamesTest, AWalletChosenInTheOpenPanelWhoseNameIsNotUtf8IsRefusedByName)
{
    QDir().mkpath(folder.path());
    makeWalletNamed("Caf\xE9.wlt", false);
    const std::set<std::string> wallets = namesIn(folder.path());
    AppController& app = launch();
    app.applicationDidFinishLaunching();
    // EF BF BD is U+FFFD in UTF-8, so this is the name with its single byte E9 replaced. The
    // original byte is lost by now, which is why the message shows the replacement character and
    // not \xE9 as on the command line.
    seams.panels.answer(folder.filePath(QString::fromUtf8("Caf\xEF\xBF\xBD.wlt")));
    seams.alerts.expect("The file \u201cCaf\uFFFD.wlt\u201d couldn\u2019t be opened because its name is not valid "
                        "UTF-8. Rename it, then open it again.");
    app.documentController().openDocument();
    // The panel's answer may be handled after openDocument() returns, so the test waits for the
    // alert before it looks at the documents.
    ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
    EXPECT_TRUE(app.documentController().documents().isEmpty());
    EXPECT_EQ(namesIn(folder.path()), wallets);
}

// Qt WebEngine's own arguments follow "--webEngineArgs": they name no file and suppress nothing.
TEST_F(FileNamesTest, QtWebEnginesOwnArgumentsAreNoFiles)
{
    QDir().mkpath(folder.path());
    const QString wallet = folder.filePath("Home.wlt");
    AppController& app = launch();
    // Of the four arguments only the first comes before the marker, so one file is queued and
    // "Other.wlt" is not. The wallet need not exist, because the test looks at the queue and never
    // finishes launching.
    app.handleCommandLine({QFile::encodeName(wallet), "--webEngineArgs", "--no-sandbox", "Other.wlt"});
    ASSERT_EQ(app.filesToOpen().size(), 1);
    EXPECT_EQ(app.filesToOpen().first().toLocalFile(), wallet);
}
