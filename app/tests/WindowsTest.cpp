/*
 * Drives the launch window, the wallet window and the built program through the widgets and menus
 * a user would touch. Most tests run on the ShellTest fixture: they note or create wallets, show a
 * window, click or type, then read the document controller's list of open documents to see what
 * came of it. Alerts, file panels and opened URLs go through scripted seams, so an answer has to
 * be queued before the click that needs it. The last test uses no fixture and starts the program
 * as a process of its own.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/LaunchWalletController.h"
#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletObject.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTreeView>

namespace {

class WindowsTest : public ShellTest {
protected:
    ScratchFolder dir;
};

TEST_F(WindowsTest, TheLaunchWindowListsTheRecentWallets)
{
    // Noting a URL creates no file: these three names never exist on disk, which the alert further
    // down depends on.
    for (const char* name : {"Travel.wlt", "Family.wlt", "Work.wlt"})
        app->documentController().noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath(name)));
    app->documentController().showLaunchWalletWindow();
    LaunchWalletController* launch = app->documentController().launchWalletController();
    ASSERT_NE(launch, nullptr);
    QListWidget* table = launch->recentWalletsTable();
    ASSERT_EQ(table->count(), 3);
    // The list runs newest first. Work was noted last and is row 0, already selected, so the Open
    // button acts on it without a click in the list.
    EXPECT_EQ(table->item(0)->text(), "Work");
    EXPECT_EQ(table->currentRow(), 0);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*launch, "launch-window", &shot)) << shot.toStdString();

    // The wallet files are gone: opening says so and the window stays.
    seams.alerts.expect("Cannot Open Wallet");
    apptesting::click(*launch, "openButton");
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "The wallet " + dir.filePath("Work.wlt") + " cannot be opened because the file no longer exists.");
    EXPECT_TRUE(launch->isVisible());
}

TEST_F(WindowsTest, ReturnInTheRecentWalletsOpensTheSelectedOne)
{
    for (const char* name : {"Older.wlt", "Newer.wlt"}) {
        ASSERT_TRUE(makeWallet(dir.filePath(name), ""));
        app->documentController().noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath(name)));
    }
    app->documentController().showLaunchWalletWindow();
    LaunchWalletController* launch = app->documentController().launchWalletController();
    ASSERT_NE(launch, nullptr);
    QListWidget* table = launch->recentWalletsTable();
    ASSERT_EQ(table->count(), 2);
    table->setFocus();
    // Newer was noted last and sits in row 0, Older in row 1. Moving down first proves that Return
    // opens the current row: opening the top row regardless would give Newer.wlt and fail below.
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->currentRow(), 1);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_TRUE(apptesting::waitUntil([&] { return app->documentController().documents().size() == 1; }));
    EXPECT_EQ(app->documentController().documents().first()->fileURL().toLocalFile(), dir.filePath("Older.wlt"));
    EXPECT_FALSE(launch->isVisible());
}

// The launch window has no menu bar; Ctrl+Q quits from it as from a wallet window, and so does its
// Quit button.
TEST_F(WindowsTest, CtrlQAndTheQuitButtonQuitFromTheLaunchWindow)
{
    // The second pass shows the window again on the same app object, so the first quit must leave
    // that object usable.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+Q" : "Quit button");
        app->documentController().showLaunchWalletWindow();
        LaunchWalletController* launch = app->documentController().launchWalletController();
        ASSERT_NE(launch, nullptr);
        launch->activateWindow();
        // A window shortcut in Qt fires only while its window is active, so Ctrl+Q could be lost
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(launch));
        bool terminated = false;
        // The lambda writes to a flag that lives for one pass only. The connection is kept so that
        // it can be cut before the flag goes out of scope; otherwise the second quit would write
        // to a dead variable.
        const QMetaObject::Connection watch =
            QObject::connect(app.get(), &AppController::terminated, [&] { terminated = true; });
        if (byKey)
            QTest::keyClick(launch->recentWalletsTable(), Qt::Key_Q, Qt::ControlModifier);
        else
            apptesting::click(*launch, "quitButton");
        EXPECT_TRUE(apptesting::waitUntil([&] { return terminated; }));
        EXPECT_FALSE(launch->isVisible());
        QObject::disconnect(watch);
    }
}

TEST_F(WindowsTest, TheCloudWalletLinkExplainsCloudWalletsWithoutABrowser)
{
    app->documentController().showLaunchWalletWindow();
    LaunchWalletController* launch = app->documentController().launchWalletController();
    ASSERT_NE(launch, nullptr);
    auto* link = launch->findChild<QLabel*>("cloudWalletLink");
    ASSERT_NE(link, nullptr);
    // With this property on, QLabel opens the link itself and does not emit linkActivated, so the
    // window's own handler would not run.
    EXPECT_FALSE(link->openExternalLinks());
    emit link->linkActivated("https://www.velmo.example/cloud-wallets");
    EXPECT_EQ(services.calls, QStringList({"showCloudWalletInfoWindow"}));
    EXPECT_TRUE(seams.urls.opened.isEmpty());
}

TEST_F(WindowsTest, TheLaunchWindowOpensAWalletItBrowsesFor)
{
    const QString path = dir.filePath("Browsed.wlt");
    ASSERT_TRUE(makeWallet(path, ""));
    app->documentController().showLaunchWalletWindow();
    LaunchWalletController* launch = app->documentController().launchWalletController();
    ASSERT_NE(launch, nullptr);
    // Queued before the click, because the panel takes its answer from the seam and no user is
    // there to give one.
    seams.panels.answer(path);
    apptesting::click(*launch, "browseButton");
    ASSERT_TRUE(apptesting::waitUntil([&] { return app->documentController().documents().size() == 1; }));
    EXPECT_FALSE(launch->isVisible());
    EXPECT_EQ(app->documentController().documents().first()->fileURL().toLocalFile(), path);
}

TEST_F(WindowsTest, TheWalletWindowOnTheSample)
{
    WalletDocument* document = openSampleWallet(dir.filePath("My Wallet.wlt"));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(app->documentController().documents().size(), 1);
    WalletWindow* window = document->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "My Wallet.wlt");
    ASSERT_NE(window->findChild<QTreeView*>("walletTree"), nullptr);
    ASSERT_NE(window->findChild<QWidget*>("cardColumn"), nullptr);
    for (const char* name : {"openAction", "closeAction", "quitAction", "lockAction", "syncNowAction",
                             "syncManagerAction", "undoAction", "copyAction", "helpAction", "whatsNewAction"})
        EXPECT_NE(window->menu().action(name), nullptr) << name;
    // Brings the enabled states up to date, since no menu is opened here before they are read.
    window->menu().validate();
    // The shell is handed every service: their commands are on.
    EXPECT_TRUE(window->menu().action("syncNowAction")->isEnabled());
    EXPECT_TRUE(window->menu().action("syncManagerAction")->isEnabled());
    EXPECT_TRUE(window->menu().action("whatsNewAction")->isEnabled());
    EXPECT_TRUE(window->menu().action("lockAction")->isEnabled());
    // The card column names the selected card.
    WalletObject* selected = document->getSelectedWalletObject();
    ASSERT_NE(selected, nullptr);
    auto* title = window->findChild<QLabel*>("cardPaneTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), selected->name());
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*window, "wallet-window", &shot)) << shot.toStdString();

    // Locking empties the list of open documents and brings back the launch window, so the window,
    // title and selected object fetched above are not touched after it.
    window->menu().action("lockAction")->trigger();
    EXPECT_TRUE(app->documentController().documents().isEmpty());
    EXPECT_TRUE(app->documentController().launchWalletController()->isVisible());
}

TEST_F(WindowsTest, UndoAndRedoNameTheStepTheyWouldTakeAsTheManagerChanges)
{
    WalletDocument* document = openSampleWallet(dir.filePath("My Wallet.wlt"));
    ASSERT_NE(document, nullptr);
    QAction* undo = document->window()->menu().action("undoAction");
    QAction* redo = document->window()->menu().action("redoAction");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo");

    // The selection is a general wallet object. If it were not a card, the cast would give null
    // and the test would stop here.
    auto* card = dynamic_cast<CardObject*>(document->getSelectedWalletObject());
    ASSERT_NE(card, nullptr);
    const QString oldName = card->name();
    card->setName(oldName + " (renamed)");
    // The step's group closes on the next turn of the loop; the actions follow without a menu shown.
    ASSERT_TRUE(apptesting::waitUntil([&] { return undo->isEnabled(); }));
    EXPECT_EQ(undo->text(), "Undo Rename Card");
    EXPECT_FALSE(redo->isEnabled());

    // The rename is a single step: one undo restores the old name, leaves nothing more to undo and
    // moves the step to Redo under the same name.
    undo->trigger();
    EXPECT_EQ(card->name(), oldName);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text(), "Redo Rename Card");
    redo->trigger();
    EXPECT_EQ(card->name(), oldName + " (renamed)");
    EXPECT_EQ(undo->text(), "Undo Rename Card");
}

TEST_F(WindowsTest, FileOpenAndOpenRecentOpenFurtherWallets)
{
    const QString first = dir.filePath("First.wlt");
    const QString second = dir.filePath("Second.wlt");
    ASSERT_TRUE(makeWallet(first, ""));
    ASSERT_TRUE(makeWallet(second, ""));
    ASSERT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(first)));
    WalletWindow* window = app->documentController().documents().first()->window();
    seams.panels.answer(second);
    window->menu().action("openAction")->trigger();
    ASSERT_TRUE(apptesting::waitUntil([&] { return app->documentController().documents().size() == 2; }));
    EXPECT_EQ(seams.panels.shown().first().allowedFileTypes, QStringList({"wlt"}));

    // Second.wlt was opened last, so it is the last document. Closing it keeps First's window,
    // whose menu is used next, and leaves Second.wlt at the top of the recent list.
    app->documentController().documents().last()->close();
    ASSERT_EQ(app->documentController().documents().size(), 1);
    auto* recent = window->findChild<QMenu*>("openRecentMenu");
    ASSERT_NE(recent, nullptr);
    // The menu is not really shown, so the signal Qt sends just before showing one is sent by hand
    // to have the entries filled in.
    emit recent->aboutToShow();
    QStringList titles;
    for (QAction* item : recent->actions())
        titles << item->text();
    // Only the first two titles are compared, so further entries in the menu do not matter.
    EXPECT_EQ(titles.mid(0, 2), QStringList({"Second.wlt", "First.wlt"}));
    recent->actions().first()->trigger();
    EXPECT_EQ(app->documentController().documents().size(), 2);
}

TEST(ProgramTest, StartsOnAWalletAndWaitsForThePassword)
{
    ScratchFolder home;
    const QString wallet = home.filePath("Given.wlt");
    ASSERT_TRUE(makeWallet(wallet, "pw"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points each folder variable into the scratch home, for example XDG_CONFIG_HOME to
    // xdg_config_home there, so the program neither reads nor changes the settings of whoever runs
    // the test.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(name, home.filePath(QString(name).toLower()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(KESTRIN_APP_BINARY, {wallet});
    ASSERT_TRUE(program.waitForStarted(10000));
    // It stays up, waiting for the password of the wallet it was given.
    EXPECT_FALSE(program.waitForFinished(2500)) << "exit code " << program.exitCode();
    // The wait above gives false on a time-out, which is the passing case, but also when the
    // process is no longer there to wait for. The state tells the two apart.
    EXPECT_EQ(program.state(), QProcess::Running);
    // The program would wait for its password for ever, so it is killed, and then waited for so
    // that it is gone before its home folder is.
    program.kill();
    program.waitForFinished(5000);
}

} // namespace
