#include "AppTestSupport.h"
#include "ShellTest.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/AutomaticBackup.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <csignal>
#include <sys/resource.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList names(const QStringList& paths)
{
    QStringList result;
    for (const QString& path : paths)
        result << QFileInfo(path).fileName();
    return result;
}

// 2024-03-05 09:07:02, local time.
int64_t stampTime(int second = 2) { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, second)).toSecsSinceEpoch(); }

class BackupTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backups = FolderUtilities::AutomaticBackupFolder(true);
        QDir(backups).removeRecursively();
        backups = FolderUtilities::AutomaticBackupFolder(true);
        seams.clock.set(stampTime());
        home = dir.filePath("Home.wlt");
    }
    void TearDown() override
    {
        closeShell();
        QDir(backups).removeRecursively();
        ShellTest::TearDown();
    }
    WalletDocument* open(const QString& path)
    {
        WalletDocument* opened = nullptr;
        bool done = false;
        app->documentController().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), true, [&](WalletDocument* document, bool, const std::optional<ErrorObject>&) {
                opened = document;
                done = true;
            });
        apptesting::waitUntil([&] { return done; });
        return opened;
    }
    QStringList listed(const QString& wallet = "Home.wlt")
    {
        return names(AutomaticBackup::autoBackupListFromFolder(backups, wallet).value_or(QStringList{"<none>"}));
    }

    ScratchFolder dir;
    QString backups;
    QString home;
};

TEST_F(BackupTest, TheNameCarriesTheLocalTime)
{
    EXPECT_EQ(AutomaticBackup::autoBackupNameForWallet("Home.wlt", QDateTime::fromSecsSinceEpoch(stampTime())),
              "Home-20240305T090702.wlt");
}

TEST_F(BackupTest, ClosingAChangedWalletBacksItUpOnce)
{
    ASSERT_TRUE(makeWallet(home, ""));
    QPointer<WalletDocument> document = open(home);
    ASSERT_TRUE(document);
    addCategory(document->walletFile(), "Changed");
    document->close();
    const QString backup = QDir(backups).filePath("Home-20240305T090702.wlt");
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(apptesting::fileContents(backup), apptesting::fileContents(home));

    // Unchanged: no new copy, even a minute later.
    seams.clock.advance(60);
    document = open(home);
    ASSERT_TRUE(document);
    document->close();
    EXPECT_EQ(listed(), QStringList{"Home-20240305T090702.wlt"});
}

TEST_F(BackupTest, ASecondChangeInTheSameSecondReplacesThatSecondsBackup)
{
    ASSERT_TRUE(makeWallet(home, ""));
    for (const char* name : {"First", "Second"}) {
        QPointer<WalletDocument> document = open(home);
        ASSERT_TRUE(document);
        addCategory(document->walletFile(), name);
        document->close();
    }
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
    EXPECT_EQ(listed(), QStringList{"Home-20240305T090702.wlt"});
    EXPECT_EQ(apptesting::fileContents(QDir(backups).filePath("Home-20240305T090702.wlt")),
              apptesting::fileContents(home));
}

TEST_F(BackupTest, PruningKeepsTheNewest)
{
    struct Case {
        int maximum;
        int present;
        int remaining;
    };
    for (const Case& c : {Case{5, 5, 5}, Case{0, 3, 1}, Case{1, 3, 1}, Case{-2, 2, 1}, Case{3, 1, 2}}) {
        QDir(backups).removeRecursively();
        QDir().mkpath(backups);
        UserPreferences::setMaxAutomaticBackups(c.maximum);
        for (int i = 0; i < c.present; ++i)
            writeFile(QDir(backups).filePath(QString("Home-2023010%1T000000.wlt").arg(i + 1)), "old");
        writeFile(home, "new contents");
        AutomaticBackup::doAutomaticBackup(home);
        const QStringList left = listed();
        EXPECT_EQ(left.size(), c.remaining) << c.maximum << " " << c.present;
        EXPECT_EQ(left.last(), "Home-20240305T090702.wlt");
        if (c.present >= c.remaining && c.remaining > 1) {
            // The oldest went first.
            EXPECT_EQ(left.first(), QString("Home-2023010%1T000000.wlt").arg(c.present - c.remaining + 2));
        }
    }
}

TEST_F(BackupTest, OnlyThisWalletsBackupsAreListedAndPruned)
{
    for (const char* name : {"Home-20240305T090702.wlt.bak", "Home-2024.wlt", "Home copy-20240305T090702.wlt",
                             "Home Backup.wlt", "Home-20230101T000000.wlt", "Home2-20230101T000000.wlt",
                             "Home-20230101T000000.txt", ".Home-20220101T000000.wlt"})
        writeFile(QDir(backups).filePath(name), "x");
    QDir(backups).mkdir("Home-20230202T000000.wlt");
    EXPECT_EQ(listed(), (QStringList{"Home Backup.wlt", "Home-20230101T000000.wlt"}));
    EXPECT_EQ(listed("Home2.wlt"), QStringList{"Home2-20230101T000000.wlt"});

    UserPreferences::setMaxAutomaticBackups(2);
    writeFile(home, "new");
    AutomaticBackup::doAutomaticBackup(home);
    EXPECT_EQ(listed(), (QStringList{"Home-20230101T000000.wlt", "Home-20240305T090702.wlt"}));
    EXPECT_EQ(listed("Home2.wlt"), QStringList{"Home2-20230101T000000.wlt"});
    EXPECT_TRUE(QFileInfo::exists(QDir(backups).filePath("Home-2024.wlt")));
}

// Said plainly: the file is gone, not the drive.
TEST_F(BackupTest, AVanishedWalletIsReported)
{
    ASSERT_TRUE(makeWallet(home, ""));
    QPointer<WalletDocument> document = open(home);
    ASSERT_TRUE(document);
    QFile::remove(home);
    seams.alerts.expect(QString("The file '%1' could not be backed up.").arg(home));
    document->close();
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              QString::fromUtf8("The automatic backup failed because the file \u201cHome.wlt\u201d no longer exists."));
}

TEST_F(BackupTest, TurnedOffThereIsNoBackup)
{
    UserPreferences::setDisableAutomaticBackup(true);
    ASSERT_TRUE(makeWallet(home, ""));
    QPointer<WalletDocument> document = open(home);
    ASSERT_TRUE(document);
    document->close();
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(BackupTest, ACopyThatFailsMidwayLeavesNoPartialBackup)
{
    writeFile(home, QByteArray(64 * 1024, 'w'));
    // A file size limit stands in for a full disk: writes past it fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    seams.alerts.expect(QString("The file '%1' could not be backed up.").arg(home));
    AutomaticBackup::doAutomaticBackup(home);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_TRUE(seams.alerts.shown().first().informativeText.startsWith(
        "The automatic backup failed to make a backup copy of the wallet at "))
        << seams.alerts.shown().first().informativeText.toStdString();
    EXPECT_TRUE(QDir(backups).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

class SaveAsTest : public BackupTest {};

TEST_F(SaveAsTest, ACopyIsMadeAndNotOpened)
{
    ASSERT_TRUE(makeWallet(home, ""));
    WalletDocument* document = open(home);
    ASSERT_TRUE(document);
    const QString copy = dir.filePath("Copy.wlt");
    writeFile(copy, "replaced"); // confirmed in the panel
    seams.panels.answer(copy);
    document->doSaveAsKestrinFile();
    const FilePanel& panel = seams.panels.shown().first();
    EXPECT_EQ(panel.fileName, "Backup");
    EXPECT_EQ(panel.directory, FolderUtilities::DocumentsFolder());
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"wlt"});
    EXPECT_EQ(apptesting::fileContents(copy), apptesting::fileContents(home));
    EXPECT_EQ(app->documentController().documents().size(), 1);
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(home));
}

TEST_F(SaveAsTest, AnOpenWalletIsNeverReplaced)
{
    const QString other = dir.filePath("Other.wlt");
    ASSERT_TRUE(makeWallet(home, ""));
    ASSERT_TRUE(makeWallet(other, "", QString(), [](WalletDatabaseFile& wallet) { addCategory(wallet, "Other"); }));
    WalletDocument* document = open(home);
    ASSERT_TRUE(document && open(other));
    const QByteArray before = apptesting::fileContents(other);
    ASSERT_TRUE(QFile::link(other, dir.filePath("link.wlt")));
    QDir().mkpath(dir.filePath("sub"));
    const QString inUse = "You cannot replace an Kestrin file that is currently in use. You must choose a name for "
                          "the file that is different from the Kestrin file that is currently open.";
    for (const QString& target :
         {other, dir.filePath("link.wlt"), dir.filePath("sub/../Other.wlt"), dir.qtPath() + "//Other.wlt", home}) {
        seams.panels.answer(target);
        seams.alerts.expect("Save As Failed");
        document->doSaveAsKestrinFile();
        ASSERT_FALSE(seams.alerts.shown().isEmpty());
        EXPECT_EQ(seams.alerts.shown().last().informativeText, inUse) << target.toStdString();
    }
    EXPECT_EQ(apptesting::fileContents(other), before);
}

TEST_F(SaveAsTest, AVanishedSourceIsReported)
{
    ASSERT_TRUE(makeWallet(home, ""));
    WalletDocument* document = open(home);
    ASSERT_TRUE(document);
    QFile::remove(home);
    seams.panels.answer(dir.filePath("Copy.wlt"));
    seams.alerts.expect("Save As Failed");
    document->doSaveAsKestrinFile();
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "Unable to save the wallet file because the source file cannot be found.");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Copy.wlt")));
    UserPreferences::setDisableAutomaticBackup(true); // the file is gone
}

} // namespace
