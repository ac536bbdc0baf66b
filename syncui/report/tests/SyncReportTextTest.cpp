/*
 * Compares the text of the report with the set-up it was built from, without cloud accounts. Each
 * test stores preferences, recent wallets or folder locations, builds the report and looks for the
 * exact wording, blanks and line breaks. A changed label or indent in the report therefore has to
 * be changed here too.
 */
#include "AppTestSupport.h"
#include "syncui/report/tests/support/SyncReportTestSupport.h"

#include "app/WalletDocumentController.h"
#include "appkit/UserPreferences.h"

#include <QFile>

namespace {

// The options section as it reads when no test has touched the preferences.
const QString kOptionsDefault = "\nSync Options:\n\n"
                                "  Cloud Sync: Start - enabled, Close - enabled\n"
                                "  Other Sync: Start - disabled, Close - disabled\n"
                                "  Confirm: Only with multiple files syncing\n";
// Each gap is the code point U+00A0, so a report with plain blanks here would not compare equal.
const QString kNoSyncLog =
    QString("\nSync Log:\n\n  No") + QChar(0x00A0) + "Sync" + QChar(0x00A0) + "Log" + QChar(0x00A0) + "available";

} // namespace

TEST_F(SyncReportTest, EmptySetUpSaysNoneEverywhere)
{
    const GenerateReportResult result = generate("/wallets/Open.wlt");
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(body(result.report), "\nOpen wallet: /wallets/Open.wlt\n"
                                   "\nRecent Wallets:\n\n  Empty\n" +
                                       kOptionsDefault +
                                       "\nSynced Wallets:\n\n  None\n"
                                       "\nSync Locations:\n\n  None\n"
                                       "\nCloud Wallets:\n  No Dropbox Locations\n" +
                                       kNoSyncLog);
    // The no-break spaces are code points, not blanks.
    EXPECT_TRUE(result.report.endsWith(QString::fromUtf16(u"No\u00A0Sync\u00A0Log\u00A0available")));
}

TEST_F(SyncReportTest, OptionsAndRecentWalletsAreThoseOfThePreferences)
{
    RecordingServices services;
    WalletDocumentController documents(services.shell());
    // The wallet noted last is listed first: Newer wallet.wlt comes before Older.wlt in the text
    // expected below.
    documents.noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath("Older.wlt")));
    documents.noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath("Newer wallet.wlt")));
    // One switch is set on each side. Cloud Sync then reads disabled/enabled and Other Sync
    // disabled/enabled, where the defaults are enabled/enabled and disabled/disabled, so a mix-up
    // of the two lines or of Start and Close would show.
    UserPreferences::setCloudSyncOnStart(false);
    UserPreferences::setSyncOnClose(true);
    struct Case {
        int32_t confirm;
        const char* text;
    };
    // 0, 1 and 2 are the choices with a text of their own; 7 stands for a stored number outside
    // them, which must give "Unknown".
    for (const Case& c :
         {Case{0, "Never"}, Case{1, "Always"}, Case{2, "Only with multiple files syncing"}, Case{7, "Unknown"}}) {
        UserPreferences::setSyncConfirm(c.confirm);
        const QString report = generate("/w.wlt").report;
        EXPECT_TRUE(report.contains("\nRecent Wallets:\n\n  " + dir.filePath("Newer wallet.wlt") + "\n  " +
                                    dir.filePath("Older.wlt") + "\n\nSync Options:\n\n" +
                                    "  Cloud Sync: Start - disabled, Close - enabled\n"
                                    "  Other Sync: Start - disabled, Close - enabled\n"
                                    "  Confirm: " +
                                    c.text + "\n"))
            << report.toStdString();
    }
}

TEST_F(SyncReportTest, FolderLocationsListTheirWalletsByDirection)
{
    const QString home = touch("Home.wlt");
    const QString work = touch("Work.wlt");
    // Only named, not created, so that the report marks it "(does not exist)".
    const QString gone = dir.filePath("Gone.wlt");
    const QString open = touch("Open.wlt");
    const std::shared_ptr<Target> stick = folderTarget("Stick");
    const std::shared_ptr<Target> share = folderTarget("Share");
    // The wallets come out sorted, not in this order: Share is given Home, then Gone, but lists
    // Gone first. Home is linked twice and appears once under Synced Wallets. The locations keep
    // their order, Stick, Share, Empty. Directions 0, 1 and 2 give "Sync", "Source overwrites
    // Target" and "Target overwrites Source"; 3 comes with no wallet, so Empty lists "None".
    storeSetUp(
        {{stick, home, 0}, {stick, work, 1}, {share, home, 2}, {share, gone, 0}, {folderTarget("Empty"), {}, 3}});
    const QString report = generate(open).report;
    EXPECT_TRUE(report.contains(
        "\nSynced Wallets:\n\n  " + gone + " - (does not exist)\n  " + home + "\n  " + work +
        "\n\n* Currently open wallet \"" + open + "\" is not configured to sync.\n" + "\nSync Locations:\n" +
        "\n  Folder Sync, Stick (" + dir.filePath("Stick") + ")\n    " + home + " - Sync\n    " + work +
        " - Source overwrites Target\n" + "\n  Folder Sync, Share (" + dir.filePath("Share") + ")\n    " + gone +
        " - Sync\n    " + home + " - Target overwrites Source\n" + "\n  Folder Sync, Empty (" + dir.filePath("Empty") +
        ")\n    None\n" + "\nCloud Wallets:\n  No Dropbox Locations\n\nSync Log:\n"))
        << report.toStdString();
    // A synced open wallet gets no note.
    EXPECT_FALSE(generate(home).report.contains("Currently open wallet"));
}
