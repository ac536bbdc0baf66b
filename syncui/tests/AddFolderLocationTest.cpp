#include "AppTestSupport.h"
#include "ApplicationState.h"
#include "LocationStandIns.h"
#include "PhoneApp.h"
#include "SyncManagerTestSupport.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/BookmarkController.h"
#include "appkit/UserPreferences.h"
#include "sync/setup/SyncSetupError.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/phone/FtpLocation.h"
#include "syncui/run/SyncController.h"
#include "syncui/run/SyncWindowsRegistration.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>

#include <filesystem>

namespace {

// A real wallet file with one card.
void makeWallet(const QString& path, const wchar_t* password, const wchar_t* card)
{
    synctesting::TestWallet wallet(path.toStdWString(), 13, password);
    wallet.addCard(card, 0, L"notes");
}

class AddFolderLocationTest : public SyncManagerTestBase {
protected:
    void SetUp() override
    {
        SyncManagerTestBase::SetUp();
        UserPreferences::setValue("LatestBuild", 40000);
        home = dir.filePath("Home.wlt");
        makeWallet(home, L"ph", L"Home card");
        SyncSetup setup{standins::locationKinds().targetClasses};
        link(setup, folderTarget("A", "Alpha"), "", 3);
        setup.save();
    }

    // Fills the folder sheet after Add and Other, with the checks of its two refusals first.
    // `then` runs as the sheet closes (to expect what follows it).
    void expectFolderSheet(const QString& name, const QString& path, const std::function<void()>& then = {})
    {
        seams.modal.expect([this, name, path, then](QDialog& sheet) {
            EXPECT_EQ(sheet.objectName(), "addFolderSheet");
            EXPECT_TRUE(sheet.findChild<QLineEdit*>("folderPathField")->text().isEmpty());
            seams.alerts.expect("Please enter a location path.");
            apptesting::click(sheet, "folderOkButton");
            EXPECT_TRUE(sheet.isVisible());
            apptesting::typeInto(sheet, "folderPathField", path);
            apptesting::typeInto(sheet, "folderNameField", "alpha");
            seams.alerts.expect("The location name 'alpha' is already being used.  Please enter a different name.");
            apptesting::click(sheet, "folderOkButton");
            EXPECT_TRUE(sheet.isVisible());
            apptesting::typeInto(sheet, "folderNameField", name);
            sheet.resize(480, 200);
            EXPECT_TRUE(apptesting::grabToPng(sheet, "sync-manager-add-folder"));
            if (then)
                then();
            apptesting::click(sheet, "folderOkButton");
            EXPECT_FALSE(sheet.isVisible());
        });
    }
    static void addOther(QDialog& window)
    {
        apptesting::click(window, "addButton");
        apptesting::click(window, "otherSyncButton");
    }

    QString home;
};

} // namespace

TEST_F(AddFolderLocationTest, AnEmptyFolderIsLinkedAtOnceAndSyncNowFromTheApplicationFillsIt)
{
    const auto service = makeSyncWindows(standins::locationKinds());
    {
        RecordingServices services;
        AppController app(services.shell({.syncWindows = service.get()}), 40000);
        WalletDocumentController& documents = app.documentController();
        const QUrl url = QUrl::fromLocalFile(home);
        bool opened = false;
        documents.openWallet(url, "ph", [&](bool, const std::optional<ErrorObject>&) { opened = true; });
        ASSERT_TRUE(apptesting::waitUntil([&] { return opened; }));
        WalletDocument* document = documents.documentForURL(url);
        ASSERT_NE(document, nullptr);

        const QString backup = folder("Backup");
        seams.modal.expect([&](QDialog& window) {
            expectFolderSheet("My Backup", backup,
                              [&] { seams.alerts.expect("Would you like to synchronize now?", 0); });
            addOther(window);
            EXPECT_EQ(column(window, 0), QStringList());
            EXPECT_FALSE(window.isVisible());
            // The run: the folder has no copy yet, which the user lets Kestrin make.
            seams.modal.expect([&](QDialog& syncWindow) {
                EXPECT_TRUE(apptesting::waitUntil([&] { return !syncWindow.isVisible(); }, 60000));
            });
            seams.alerts.expect("Kestrin is synchronizing 'Home' but cannot locate a copy of the wallet at 'My "
                                "Backup'.  Would you like Kestrin to create it?",
                                0);
        });
        app.showSyncManager(document);
        EXPECT_TRUE(apptesting::waitUntil([&] { return seams.modal.allRun() && documents.documents().size() == 1; }));
        documents.closeAllDocuments();
    }
    EXPECT_EQ(storedLinks(home), (QStringList{"Alpha|3", "My Backup|0"}));
    EXPECT_EQ(cardNames(dir.filePath("Backup/Home.wlt"), L"ph"), (std::set<std::wstring>{L"Home card"}));
}

TEST_F(AddFolderLocationTest, AFolderWithWalletsAsksWhichWalletAndTheOpenOneIsLinked)
{
    const QString shared = folder("Shared");
    walletFile("Shared/Work.wlt");
    runManager(home, [&](QDialog& window) {
        expectFolderSheet("Shared", shared);
        seams.modal.expect([&](QDialog& chooser) {
            EXPECT_EQ(chooser.objectName(), "folderSyncSetup");
            EXPECT_EQ(chooser.windowTitle(), "Folder Sync Setup");
            EXPECT_EQ(chooser.findChild<QLabel*>("walletNameText")->text(), "Home.wlt");
            auto* next = chooser.findChild<QPushButton*>("nextButton");
            EXPECT_EQ(next->text(), "OK");
            chooser.findChild<QRadioButton*>("folderWalletRadio")->click();
            EXPECT_EQ(next->text(), "Next");
            chooser.findChild<QRadioButton*>("openWalletRadio")->click();
            EXPECT_EQ(next->text(), "OK");
            seams.alerts.expect("Would you like to synchronize now?", 1);
            apptesting::click(chooser, "nextButton");
            EXPECT_FALSE(chooser.isVisible());
        });
        addOther(window);
        EXPECT_EQ(column(window, 1)[1], "This wallet synchronizes with Shared");
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_TRUE(storedLinks(home).contains("Shared|0"));

    // A folder whose only wallet is the open one's (in any letter case) is linked without asking which.
    const QString mirror = folder("Mirror");
    walletFile("Mirror/HOME.wlt");
    runManager(home, [&](QDialog& window) {
        expectFolderSheet("Mirror", mirror, [&] { seams.alerts.expect("Would you like to synchronize now?", 1); });
        addOther(window);
        EXPECT_EQ(column(window, 1)[1], "This wallet synchronizes with Mirror");
    });
}

TEST_F(AddFolderLocationTest, SavingNamesNewLocationsUniquelyAndLinksKnownOnes)
{
    SyncSetup setup{standins::locationKinds().targetClasses};
    setup.load();
    link(setup, folderTarget("S1", "Spare"), "", 3);
    setup.save();
    runManager("", [&](QDialog& window) {
        controller.saveFolderTarget(std::make_shared<FolderTarget>(folder("S2"), "Spare"), "");
        controller.saveFolderTarget(std::make_shared<FolderTarget>(folder("S3"), "Spare"), "");
        EXPECT_EQ(column(window, 0), (QStringList{"Alpha", "Spare", "Spare (2)", "Spare (3)"}));
        // The new location is selected.
        EXPECT_EQ(table(window).selectionModel()->selectedRows().value(0).row(), 3);
    });
    EXPECT_EQ(storedLinks(home), (QStringList{"Alpha|3", "Spare|3", "Spare (2)|3", "Spare (3)|3"}));

    runManager(home, [&](QDialog& window) {
        seams.alerts.expect("Would you like to synchronize now?", 1);
        controller.saveFolderTarget(std::make_shared<FolderTarget>(dir.filePath("S2"), "Another name"), home);
        EXPECT_EQ(column(window, 1)[2], "This wallet synchronizes with Spare (2)");
        EXPECT_EQ(table(window).selectionModel()->selectedRows().value(0).row(), 2);
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_FALSE(controller.startSyncAfterSyncSetup());
    EXPECT_TRUE(storedLinks(home).contains("Spare (2)|0"));

    // A refusal of the set-up (a phone that cannot hold this wallet's name) changes nothing.
    const QString foreign = walletFile(QString::fromUtf8("\u03a9mega.wlt"));
    runManager(foreign, [&](QDialog& window) {
        seams.alerts.expect(SyncSetupError::messageForCode(SyncSetupError::kWalletNameNotSupported));
        controller.saveMobileDeviceTarget(
            std::make_shared<standins::PhoneTarget>("IPhoneTarget", "phone-9", "Latin Phone"), foreign);
        EXPECT_FALSE(column(window, 0).contains("Latin Phone"));
    });
    SyncSetup stored{standins::locationKinds().targetClasses};
    stored.load();
    EXPECT_EQ(stored.targetLinksArray().size(), 4u);
}

TEST_F(AddFolderLocationTest, WithoutAWalletTheFolderIsAddedWithoutALinkOrAQuestion)
{
    const QString backup = folder("Backup");
    runManager("", [&](QDialog& window) {
        expectFolderSheet("My Backup", backup);
        addOther(window);
        EXPECT_EQ(column(window, 0), (QStringList{"Alpha", "My Backup"}));
        EXPECT_TRUE(window.isVisible());
    });
    SyncSetup stored{standins::locationKinds().targetClasses};
    stored.load();
    ASSERT_EQ(stored.targetLinksArray().size(), 2u);
    EXPECT_TRUE(stored.targetLinksArray()[1]->walletDirectionArray.empty());
    EXPECT_EQ(stored.targetLinksArray()[1]->target->location(), backup);
}

// Without a keyring the password typed in an "ftp:" address cannot be kept: the user is told, and
// nothing is stored (never the password in clear, nor a folder that could not log in).
TEST_F(AddFolderLocationTest, AnFtpPasswordThatCannotBeKeptIsRefusedWithWhy)
{
    const SyncLocationKinds kinds{
        .ftpViews = ftpFolderViews({[](const QString&, const QString&, QString* why) {
                                        *why = QStringLiteral("The name org.freedesktop.secrets was not provided");
                                        return false;
                                    },
                                    [](const QString&, QString*) { return QString(); }, [](const QString&) {}}),
        .targetClasses = standins::targetClasses()};
    syncui::SyncManagerController manager{documents, kinds};
    runManagerWindow(manager, seams, home, [&](QDialog& window) {
        expectFolderSheet("Phone FTP", QStringLiteral("ftp://syncuser:syncpass@127.0.0.1:1"),
                          [&] { seams.alerts.expect("Kestrin cannot keep the password of the FTP folder."); });
        addOther(window);
        EXPECT_EQ(column(window, 0), QStringList{"Alpha"});
    });
    ASSERT_EQ(seams.alerts.shown().size(), 3);
    EXPECT_TRUE(seams.alerts.shown()[2].informativeText.contains("org.freedesktop.secrets was not provided"));
    EXPECT_EQ(storedLinks(home), QStringList{"Alpha|3"});
    QDirIterator files(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_FALSE(file.readAll().contains("syncpass")) << file.fileName().toStdString();
    }
}

// An "ftp:" folder added from the sync manager and synced at once: Linux opens files by their path,
// so no approval is asked for and no file chooser opens; the only windows are the manager's sheets,
// the run's window and its question. The folder's password is kept in memory here, in the keyring's
// place (the keyring's own tests: tests/keyring).
TEST_F(AddFolderLocationTest, AnFtpFolderIsAddedAndSyncedWithoutAnyApproval)
{
    PhoneApp server{{"--paired"}};
    ASSERT_NE(server.port(), 0);
    static QMap<QString, QString> kept;
    static const SyncLocationKinds kinds{
        .ftpViews = ftpFolderViews({[](const QString& account, const QString& password, QString*) {
                                        kept[account] = password;
                                        return true;
                                    },
                                    [](const QString& account, QString*) { return kept.value(account); },
                                    [](const QString& account) { kept.remove(account); }}),
        .targetClasses = standins::targetClasses()};
    const auto service = makeSyncWindows(kinds);
    const auto shownWindows = [] {
        QStringList shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shown << QString::fromUtf8(window->metaObject()->className());
        shown.sort();
        return shown;
    };
    QStringList duringRun;
    {
        RecordingServices services;
        AppController app(services.shell({.syncWindows = service.get()}), 40000);
        WalletDocumentController& documents = app.documentController();
        const QUrl url = QUrl::fromLocalFile(home);
        bool opened = false;
        documents.openWallet(url, "ph", [&](bool, const std::optional<ErrorObject>&) { opened = true; });
        ASSERT_TRUE(apptesting::waitUntil([&] { return opened; }));
        WalletDocument* document = documents.documentForURL(url);
        ASSERT_NE(document, nullptr);

        const QString address = QStringLiteral("ftp://syncuser:syncpass@127.0.0.1:%1").arg(server.port());
        seams.modal.expect([&](QDialog& window) {
            expectFolderSheet("Phone FTP", address,
                              [&] { seams.alerts.expect("Would you like to synchronize now?", 0); });
            addOther(window);
            seams.modal.expect([&](QDialog& syncWindow) {
                EXPECT_TRUE(apptesting::waitUntil([&] { return !syncWindow.isVisible(); }, 60000));
            });
            seams.alerts.expect("Kestrin is synchronizing 'Home' but cannot locate a copy of the wallet at 'Phone "
                                "FTP'.  Would you like Kestrin to create it?",
                                0);
        });
        // What is on the screen while the run asks its question: its own window alone.
        const QMetaObject::Connection watching =
            QObject::connect(&documents, &WalletDocumentController::documentsChanged, [&] {
                if (documents.documents().isEmpty())
                    duringRun = shownWindows();
            });
        app.showSyncManager(document);
        EXPECT_TRUE(apptesting::waitUntil([&] { return seams.modal.allRun() && documents.documents().size() == 1; }));
        QObject::disconnect(watching);
        EXPECT_TRUE(seams.panels.shown().isEmpty()) << seams.panels.shown().first().title.toStdString();
        for (const Alert& alert : seams.alerts.shown())
            EXPECT_NE(alert.messageText, "Approval Prompts");
        EXPECT_EQ(shownWindows(), QStringList{"WalletWindow"});
        documents.closeAllDocuments();
    }
    EXPECT_EQ(duringRun, QStringList{"SynchronizationWindow"});
    EXPECT_FALSE(BookmarkController::getBookmarkDictionary().contains(
        QStringLiteral("ftp://syncuser:syncpass@127.0.0.1:%1").arg(server.port())));
    EXPECT_TRUE(server.hasFile("Home.wlt"));
    EXPECT_TRUE(storedLinks(home).contains("Phone FTP|0"));
}
