#include "LocationStandIns.h"
#include "SyncRunFixture.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletToolbar.h"
#include "app/WalletWindow.h"
#include "appkit/Alert.h"
#include "appkit/AppBundle.h"
#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "appkit/widgets/WindowTitleRoom.h"
#include "base/UserDefaults.h"
#include "sync/locations/FolderTarget.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/run/SyncPassCache.h"
#include "syncui/run/SyncRunner.h"
#include "syncui/run/SyncWindowsRegistration.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The commands that close the shipped wallet window or put another in its place, chosen as a
// person chooses them: by menu, toolbar and shortcut, with real events. Each closes the window
// from under the handler that chose it, some inside a sync run's modal loop (Sync Now reopens the
// wallet in a new window; Quit with sync on quit leaves it closed). The modal loops are real, as in
// the program.
class WindowClosingCommandsTest : public SyncRunFixture {
protected:
    void SetUp() override
    {
        SyncRunFixture::SetUp();
        AppSeams::setModalRunner(nullptr);
        ASSERT_NO_FATAL_FAILURE(makeWalletsThatDiffer());
        SyncSetup setup{standins::locationKinds().targetClasses};
        ErrorObject error;
        WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(
            std::make_shared<FolderTarget>(QString::fromStdWString(dir.file("R")), QStringLiteral("Copies")), pathA,
            nullptr, &error);
        ASSERT_TRUE(made.target);
        ASSERT_EQ(setup.walletTargetLinks().setDirection(0, &made, nullptr), 0);
        setup.save();
        // One link: the run starts by itself in the progress view.
        UserPreferences::setSyncConfirm(2);
    }
    // The window of the one open wallet, active (menu mnemonics and shortcuts need that).
    WalletWindow* activeWindow()
    {
        if (documents().documents().size() != 1)
            return nullptr;
        WalletWindow* window = documents().documents().first()->window();
        if (!window || !window->isVisible())
            return nullptr;
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }

    // The shell with the program's sync windows.
    ShellServices shellServices() override
    {
        service = makeSyncWindows(standins::locationKinds());
        return services.shell({.syncWindows = service.get()});
    }

    std::unique_ptr<SyncWindowsService> service;
};

enum class Way { Keys, MenuKeys, MenuMouse, Toolbar };

// Chooses the menu command, or its toolbar item, the way given, with events delivered as the
// window system delivers them (through the window, then to the widget). By keys: the shortcut;
// from the menu by keys: the menu's mnemonic, then Return on the command when it is the menu's
// first.
void choose(WalletWindow& window, const QString& command, const QString& toolbarItem, Way way)
{
    QAction* action = window.menu().action(command);
    ASSERT_NE(action, nullptr);
    if (way == Way::Toolbar) {
        QAction* item = window.toolbar().item(toolbarItem);
        ASSERT_TRUE(item && item->isEnabled());
        auto* button = qobject_cast<QToolButton*>(window.toolbar().toolBar()->widgetForAction(item));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
        return;
    }
    if (way == Way::Keys) {
        ASSERT_FALSE(action->shortcut().isEmpty());
        QTest::keySequence(window.windowHandle(), action->shortcut());
        return;
    }
    QMenuBar* bar = window.menuBar();
    QAction* menuItem = nullptr;
    for (QAction* candidate : bar->actions())
        if (candidate->menu() && candidate->menu()->actions().contains(action))
            menuItem = candidate;
    ASSERT_NE(menuItem, nullptr);
    QMenu* menu = menuItem->menu();
    if (way == Way::MenuKeys) {
        const QString title = menuItem->text();
        const qsizetype mnemonic = title.indexOf('&');
        ASSERT_GE(mnemonic, 0);
        QTest::keyClick(window.windowHandle(), title.at(mnemonic + 1).toLower().toLatin1(), Qt::AltModifier);
    } else {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(&window, bar->actionGeometry(menuItem).center()));
    }
    ASSERT_TRUE(apptesting::waitUntil([&] { return QApplication::activePopupWidget() == menu; }));
    ASSERT_TRUE(action->isEnabled());
    if (way == Way::MenuKeys) {
        ASSERT_EQ(menu->activeAction(), action) << "the command is not the menu's first";
        // The press chooses; the popup has gone before its release.
        QTest::keyPress(window.windowHandle(), Qt::Key_Return);
    } else {
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
}

// Chooses as above and answers whether the window outlived the handler of the action that ran the
// command. The handler ends with the action's last receiver, connected here; an action deleted
// with its window under the command calls no later receiver.
bool windowOutlivesTheHandler(WalletWindow& window, const QString& command, const QString& toolbarItem, Way way)
{
    QAction* chosen = way == Way::Toolbar ? window.toolbar().item(toolbarItem) : window.menu().action(command);
    if (!chosen)
        return false;
    const QPointer<WalletWindow> watched(&window);
    bool handlerEndedWithTheWindow = false;
    const QMetaObject::Connection last =
        QObject::connect(chosen, &QAction::triggered, [&] { handlerEndedWithTheWindow = !watched.isNull(); });
    choose(window, command, toolbarItem, way);
    QObject::disconnect(last);
    return handlerEndedWithTheWindow;
}

} // namespace

TEST_F(WindowClosingCommandsTest, SyncNowRepeatedByMenuKeysMouseAndToolbarReopensTheWalletInANewWindow)
{
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    for (const Way way : {Way::MenuKeys, Way::MenuMouse, Way::Toolbar}) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", run " << run);
            WalletWindow* window = activeWindow();
            ASSERT_NE(window, nullptr);
            const QPointer<WalletWindow> old(window);
            EXPECT_TRUE(windowOutlivesTheHandler(*window, "syncNowAction", "Sync Now Item Identifier", way));
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(apptesting::waitUntil(
                [&] { return !SyncRunner::isSyncing() && documents().documents().size() == 1 && !old; }, 60000));
            EXPECT_EQ(SyncMain::lastSyncResult(), 1);
            WalletWindow* reopened = activeWindow();
            ASSERT_NE(reopened, nullptr) << "the wallet is open again in a window of its own";
            // Opened while the run still held the sync windows; they are free again now.
            EXPECT_TRUE(reopened->toolbar().item("Sync Manager Item Identifier")->isEnabled());
        }
    }
    documents().closeAllDocuments();
    const std::set<std::wstring> expected{L"Shared", L"Here"};
    EXPECT_EQ(cardNames(pathA, L"pa"), expected);
    EXPECT_EQ(cardNames(remoteA, L"pa"), expected);
}

TEST_F(WindowClosingCommandsTest, CloseLockAndQuitWithSyncOnQuitCloseTheWindowFromUnderTheirHandler)
{
    struct Case {
        const char* name;
        const char* command;
        const char* toolbarItem;
        Way way;
        bool quits;
    };
    const Case cases[] = {
        {"Close by its shortcut", "closeAction", "", Way::Keys, false},
        {"Close from the File menu", "closeAction", "", Way::MenuMouse, false},
        {"Lock by its shortcut", "lockAction", "", Way::Keys, false},
        {"Lock from the toolbar", "lockAction", "Lock Wallet Item Identifier", Way::Toolbar, false},
        {"Quit from the File menu", "quitAction", "", Way::MenuMouse, true},
    };
    // Quitting syncs first, inside the run's modal loop, and leaves the wallets closed.
    UserPreferences::setSyncOnClose(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
        WalletWindow* window = activeWindow();
        ASSERT_NE(window, nullptr);
        const QPointer<WalletWindow> old(window);
        const QPointer<WalletDocument> document(documents().documents().first());
        QSignalSpy terminated(app.get(), &AppController::terminated);
        cpplib::openUserDefaults()->remove(SyncMain::lastSyncResultKey);
        EXPECT_TRUE(windowOutlivesTheHandler(*window, c.command, c.toolbarItem, c.way));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(apptesting::waitUntil([&] { return !SyncRunner::isSyncing() && !old && !document; }, 60000));
        EXPECT_TRUE(documents().documents().isEmpty());
        EXPECT_EQ(terminated.count(), c.quits ? 1 : 0);
        EXPECT_EQ(SyncMain::lastSyncResult(), c.quits ? 1 : 0) << "only quitting syncs";
    }
}

namespace {

// The windows a person sees besides the wallet windows: alerts, sheets, panels.
QStringList otherWindowsShown()
{
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !qobject_cast<WalletWindow*>(window))
            shown << QString::fromUtf8(window->metaObject()->className()) + ": " + window->windowTitle();
    return shown;
}

// Each toolbar item and the menu command that does the same, as a person finds them after the
// menu was validated (as it is when it opens).
QStringList disagreements(WalletWindow& window)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"Lock Wallet Item Identifier", "lockAction"},
        {"Sync Now Item Identifier", "syncNowAction"},
        {"New Card Item Identifier", "newCardAction"},
        {"New Shortcut Item Identifier", "createShortcutAction"},
        {"Security Manager Item Identifier", "securityManagerAction"},
        {"Sync Manager Item Identifier", "syncManagerAction"},
    };
    const QMap<QString, bool> toolbarBefore = [&] {
        QMap<QString, bool> states;
        for (const auto& [item, command] : pairs)
            states[item] = window.toolbar().item(item)->isEnabled();
        return states;
    }();
    window.menu().validate();
    QStringList differing;
    for (const auto& [item, command] : pairs) {
        QAction* menuCommand = window.menu().action(command);
        if (!menuCommand)
            differing << QString("no menu command %1").arg(command);
        else if (menuCommand->isEnabled() != toolbarBefore[item] ||
                 window.toolbar().item(item)->isEnabled() != toolbarBefore[item])
            differing << QString("%1 %2 (%3 after the menu's validation), %4 %5")
                             .arg(item, toolbarBefore[item] ? "enabled" : "disabled",
                                  window.toolbar().item(item)->isEnabled() ? "enabled" : "disabled", command,
                                  menuCommand->isEnabled() ? "enabled" : "disabled");
    }
    return differing;
}

} // namespace

// Sync Now that succeeds, chosen by keys, by mouse and from the toolbar, run after run, on the sample
// wallet as a new user has it (a card selected): no alert of any kind is left on the screen, the
// wallet is back in its window, and the window's toolbar and menu agree on every command.
TEST_F(WindowClosingCommandsTest, ASuccessfulSyncNowLeavesNoAlertAndTheToolbarAgreesWithTheMenu)
{
    const QString sample = QString::fromStdWString(dir.file("My Wallet.wlt"));
    ASSERT_TRUE(QFile::copy(AppBundle::pathForResource("My Wallet", "wlt"), sample));
    QFile::setPermissions(sample, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        // The sample's link alone, in place of the fixture's.
        SyncSetup setup{standins::locationKinds().targetClasses};
        ErrorObject error;
        WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(
            std::make_shared<FolderTarget>(QString::fromStdWString(dir.file("R")), QStringLiteral("Copies")), sample,
            nullptr, &error);
        ASSERT_TRUE(made.target);
        ASSERT_EQ(setup.walletTargetLinks().setDirection(0, &made, nullptr), 0);
        setup.save();
    }
    ASSERT_NO_FATAL_FAILURE(openDocument(sample, "sample"));
    ASSERT_NE(documents().documents().first()->getSelectedWalletObject(), nullptr);
    // The first run makes the folder's copy: its question is the one alert of all the runs.
    seams.alerts.expect("Kestrin is synchronizing 'My Wallet' but cannot locate a copy of the wallet at 'Copies'.  "
                        "Would you like Kestrin to create it?",
                        0);
    for (const Way way : {Way::MenuKeys, Way::MenuMouse, Way::Toolbar}) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", run " << run);
            WalletWindow* window = activeWindow();
            ASSERT_NE(window, nullptr);
            const QPointer<WalletWindow> old(window);
            choose(*window, "syncNowAction", "Sync Now Item Identifier", way);
            ASSERT_FALSE(HasFatalFailure());
            // The closed window has gone: everything the run left queued has been delivered.
            ASSERT_TRUE(apptesting::waitUntil(
                [&] { return !SyncRunner::isSyncing() && documents().documents().size() == 1 && !old; }, 60000));
            EXPECT_EQ(SyncMain::lastSyncResult(), 1);
            WalletWindow* reopened = activeWindow();
            ASSERT_NE(reopened, nullptr) << "the wallet is open again in a window of its own";
            EXPECT_EQ(otherWindowsShown(), QStringList());
            EXPECT_EQ(seams.alerts.shown().size(), 1) << seams.alerts.shown().last().messageText.toStdString();
            EXPECT_EQ(disagreements(*reopened), QStringList());
            EXPECT_TRUE(reopened->toolbar().item("Sync Manager Item Identifier")->isEnabled());
        }
    }
}

// A wallet open beside the synced one, removed while the run has it closed: the synced wallet is
// back, and one alert names the removed one with its path and why it could not open.
TEST_F(WindowClosingCommandsTest, AWalletRemovedDuringTheRunIsNamedInOneAlert)
{
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    ASSERT_NO_FATAL_FAILURE(openDocument(pathB, "pb"));
    const QUrl removed = QUrl::fromLocalFile(pathB);
    // Removed the moment the run has closed it, before the engine starts.
    const QMetaObject::Connection removing =
        QObject::connect(&documents(), &WalletDocumentController::documentsChanged, [&] {
            if (SyncRunner::isSyncing() && !documents().documentForURL(removed))
                QFile::remove(pathB);
        });
    seams.alerts.expect(QString::fromUtf8("The wallet \u201cB.wlt\u201d could not be opened again after the sync."));
    WalletWindow* window = documents().documentForURL(QUrl::fromLocalFile(pathA))->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choose(*window, "syncNowAction", "Sync Now Item Identifier", Way::MenuMouse);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(apptesting::waitUntil([&] { return !SyncRunner::isSyncing() && seams.alerts.allAnswered(); }, 60000));
    QObject::disconnect(removing);
    EXPECT_FALSE(QFileInfo::exists(pathB));
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(
        seams.alerts.shown().first().informativeText,
        QDir::toNativeSeparators(pathB) +
            QString::fromUtf8(": The file \u201cB.wlt\u201d couldn\u2019t be opened because there is no such file."));
    ASSERT_EQ(documents().documents().size(), 1);
    EXPECT_EQ(documents().documents().first()->fileURL(), QUrl::fromLocalFile(pathA));
    // Nothing more follows, and the next run reopens only what it closed.
    ASSERT_NE(activeWindow(), nullptr);
    choose(*activeWindow(), "syncNowAction", "Sync Now Item Identifier", Way::Toolbar);
    ASSERT_TRUE(
        apptesting::waitUntil([&] { return !SyncRunner::isSyncing() && documents().documents().size() == 1; }, 60000));
    EXPECT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(otherWindowsShown(), QStringList());
}

// Sync Now by keys with two wallets open: they open again one a turn of the event loop, so that the
// main thread never opens several large wallets in one turn; the run lasts until the last has
// answered, so that no new run can close the first or clear the password of the second meanwhile.
TEST_F(WindowClosingCommandsTest, TheWalletsOfARunOpenAgainOneATurnOfTheEventLoop)
{
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    ASSERT_NO_FATAL_FAILURE(openDocument(pathB, "pb"));
    bool allClosed = false;
    // For each wallet back: how many are open on the loop's next turn, and whether the run still is.
    QList<qsizetype> openOnNextTurn;
    QList<bool> syncingOnNextTurn;
    const QMetaObject::Connection watching =
        QObject::connect(&documents(), &WalletDocumentController::documentsChanged, [&] {
            if (!SyncRunner::isSyncing())
                return;
            if (documents().documents().isEmpty()) {
                allClosed = true;
                return;
            }
            if (!allClosed)
                return;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    openOnNextTurn << documents().documents().size();
                    syncingOnNextTurn << SyncRunner::isSyncing();
                },
                Qt::QueuedConnection);
        });
    WalletWindow* window = documents().documentForURL(QUrl::fromLocalFile(pathA))->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choose(*window, "syncNowAction", "Sync Now Item Identifier", Way::MenuKeys);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(apptesting::waitUntil(
        [&] { return !SyncRunner::isSyncing() && documents().documents().size() == 2 && openOnNextTurn.size() == 2; },
        60000));
    QObject::disconnect(watching);
    EXPECT_EQ(openOnNextTurn, QList<qsizetype>({1, 2}));
    EXPECT_EQ(syncingOnNextTurn, QList<bool>({true, true}));
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    EXPECT_TRUE(syncPassCache().walletUrls().isEmpty());
    EXPECT_NE(documents().documentForURL(QUrl::fromLocalFile(pathA)), nullptr);
    EXPECT_NE(documents().documentForURL(QUrl::fromLocalFile(pathB)), nullptr);
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
    // Two wallet windows and nothing else: no alert, sheet or progress window stays behind.
    qsizetype walletWindows = 0;
    for (QWidget* shown : QApplication::topLevelWidgets())
        walletWindows += shown->isVisible() && qobject_cast<WalletWindow*>(shown);
    EXPECT_EQ(walletWindows, 2);
    EXPECT_EQ(otherWindowsShown(), QStringList());
}

// The program's own alert for a wallet that could not open again blocks nothing: it is the one alert
// on the screen, and Quit by its key in the wallet window with it open ends the program.
TEST_F(WindowClosingCommandsTest, WithTheAlertOfAWalletThatCouldNotOpenQuitStillEndsTheProgram)
{
    AppSeams::setAlerts(nullptr);
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    ASSERT_NO_FATAL_FAILURE(openDocument(pathB, "pb"));
    const QUrl removed = QUrl::fromLocalFile(pathB);
    const QMetaObject::Connection removing =
        QObject::connect(&documents(), &WalletDocumentController::documentsChanged, [&] {
            if (SyncRunner::isSyncing() && !documents().documentForURL(removed))
                QFile::remove(pathB);
        });
    const auto alertsShown = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                boxes << box;
        return boxes;
    };
    WalletWindow* window = documents().documentForURL(QUrl::fromLocalFile(pathA))->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choose(*window, "syncNowAction", "Sync Now Item Identifier", Way::Toolbar);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(apptesting::waitUntil([&] { return !SyncRunner::isSyncing() && !alertsShown().isEmpty(); }, 60000));
    QObject::disconnect(removing);
    const QList<QMessageBox*> boxes = alertsShown();
    ASSERT_EQ(boxes.size(), 1);
    const QPointer<QMessageBox> box(boxes.first());
    EXPECT_TRUE(box->text().contains("B.wlt")) << box->text().toStdString();
    EXPECT_TRUE(box->informativeText().contains(pathB)) << box->informativeText().toStdString();
    QString png;
    EXPECT_TRUE(apptesting::grabToPng(*box, "sync-wallet-not-reopened", &png));
    // Wide enough for its title bar.
    EXPECT_GE(box->width(), WindowTitleRoom::neededWidth(*box));

    WalletWindow* reopened = activeWindow();
    ASSERT_NE(reopened, nullptr);
    QSignalSpy terminated(app.get(), &AppController::terminated);
    choose(*reopened, "quitAction", "", Way::Keys);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(terminated.count(), 1);
    EXPECT_TRUE(documents().documents().isEmpty());
    if (box)
        box->close();
}

namespace {

// Sync Now with A and B open, and Quit by its key in the window of the first wallet back the moment
// it is back and the other not yet: the turn of the event loop on which a person could press it.
struct QuitDuringTheReopening {
    QuitDuringTheReopening(WalletDocumentController& documents, AppController& app)
        : terminated(&app, &AppController::terminated)
    {
        watching = QObject::connect(&documents, &WalletDocumentController::documentsChanged, [&] {
            if (quitChosen) {
                for (const WalletDocument* document : documents.documents())
                    openedAfterQuit = openedAfterQuit || document->fileURL() != firstBack;
                return;
            }
            if (!SyncRunner::isSyncing() || armed)
                return;
            if (documents.documents().isEmpty()) {
                allClosed = true;
                return;
            }
            if (!allClosed)
                return;
            // The first wallet is back, inside its opening; its answer, which opens the next, comes
            // on a later turn.
            armed = true;
            firstBack = documents.documents().first()->fileURL();
            const QPointer<WalletWindow> window = documents.documents().first()->window();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
            // What the quit run must be seen to do: the Sync Now run's result is stored by now.
            cpplib::openUserDefaults()->remove(SyncMain::lastSyncResultKey);
            QMetaObject::invokeMethod(
                qApp,
                [&, window] {
                    ASSERT_TRUE(window);
                    quitChosen = true;
                    choose(*window, "quitAction", "", Way::Keys);
                    // A turn later, what was queued before the key has been delivered.
                    QMetaObject::invokeMethod(
                        qApp, [&] { turnAfterQuit = true; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
    }
    ~QuitDuringTheReopening() { QObject::disconnect(watching); }

    QSignalSpy terminated;
    QMetaObject::Connection watching;
    bool allClosed = false;
    bool armed = false;
    QUrl firstBack;
    bool quitChosen = false;
    bool turnAfterQuit = false;
    bool openedAfterQuit = false;
};

qsizetype walletWindowsShown()
{
    qsizetype shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        shown += window->isVisible() && qobject_cast<WalletWindow*>(window);
    return shown;
}

} // namespace

// Quit by its key while a Sync Now run opens its wallets again: the program ends with no wallet window
// open after Quit, and the wallets not opened yet keep no password in the run's cache.
TEST_F(WindowClosingCommandsTest, QuitWhileTheWalletsOpenAgainOpensNoMoreWindows)
{
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    ASSERT_NO_FATAL_FAILURE(openDocument(pathB, "pb"));
    QuitDuringTheReopening quit(documents(), *app);
    WalletWindow* window = documents().documentForURL(QUrl::fromLocalFile(pathA))->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choose(*window, "syncNowAction", "Sync Now Item Identifier", Way::Toolbar);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(apptesting::waitUntil([&] { return quit.turnAfterQuit; }, 60000));
    EXPECT_EQ(quit.terminated.count(), 1);
    EXPECT_FALSE(SyncRunner::isSyncing());
    EXPECT_FALSE(quit.openedAfterQuit) << "a wallet opened after Quit";
    EXPECT_TRUE(documents().documents().isEmpty());
    EXPECT_EQ(walletWindowsShown(), 0);
    EXPECT_TRUE(syncPassCache().walletUrls().isEmpty());
    // No alert: the run stopped telling when Quit was chosen.
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
}

// The same with sync on quit: the quit run runs (and leaves the wallets closed).
TEST_F(WindowClosingCommandsTest, QuitWhileTheWalletsOpenAgainStillSyncsOnQuit)
{
    UserPreferences::setSyncOnClose(true);
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    ASSERT_NO_FATAL_FAILURE(openDocument(pathB, "pb"));
    QuitDuringTheReopening quit(documents(), *app);
    WalletWindow* window = documents().documentForURL(QUrl::fromLocalFile(pathA))->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choose(*window, "syncNowAction", "Sync Now Item Identifier", Way::Toolbar);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(apptesting::waitUntil([&] { return quit.turnAfterQuit && !SyncRunner::isSyncing(); }, 60000));
    EXPECT_EQ(quit.terminated.count(), 1);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1) << "the sync at quit ran";
    EXPECT_FALSE(quit.openedAfterQuit) << "a wallet opened after Quit";
    EXPECT_TRUE(documents().documents().isEmpty());
    EXPECT_EQ(walletWindowsShown(), 0);
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
}

// A wallet whose file was removed while it was open, closed by a Sync Now run: its backup's failure
// says the file no longer exists and holds nothing up; it is named in the run's one alert with the
// wallet's own failure to open again.
TEST_F(WindowClosingCommandsTest, ABackupThatFailsAtTheRunsCloseJoinsTheRunsOneAlert)
{
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    ASSERT_NO_FATAL_FAILURE(openDocument(pathB, "pb"));
    ASSERT_TRUE(QFile::remove(pathB));
    seams.alerts.expect(
        QString::fromUtf8("The wallet \u201cB.wlt\u201d could not be backed up or opened again after the sync."));
    WalletWindow* window = documents().documentForURL(QUrl::fromLocalFile(pathA))->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choose(*window, "syncNowAction", "Sync Now Item Identifier", Way::Toolbar);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(apptesting::waitUntil([&] { return !SyncRunner::isSyncing() && seams.alerts.allAnswered(); }, 60000));
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    const Alert shown = seams.alerts.shown().first();
    const QString path = QDir::toNativeSeparators(pathB);
    EXPECT_EQ(shown.informativeText,
              path +
                  QString::fromUtf8(": The file \u201cB.wlt\u201d couldn\u2019t be opened because there is no such "
                                    "file.\n\n") +
                  path +
                  QString::fromUtf8(": The automatic backup failed because the file \u201cB.wlt\u201d no "
                                    "longer exists."));
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    ASSERT_EQ(documents().documents().size(), 1);
    EXPECT_EQ(documents().documents().first()->fileURL(), QUrl::fromLocalFile(pathA));

    // The alert as a person sees it.
    AppSeams::setAlerts(nullptr);
    shown.showModeless();
    QMessageBox* box = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<QMessageBox*>(top); candidate && candidate->isVisible())
            box = candidate;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(apptesting::grabToPng(*box, "sync-wallet-not-backed-up-nor-reopened"));
    box->close();
}

// The same at Quit with sync on quit: the quit run closes the wallets and leaves them closed; the
// backup's failure is told once, after the run, and the program ends.
TEST_F(WindowClosingCommandsTest, ABackupThatFailsAtTheQuitRunsCloseIsToldOnceAfterTheRun)
{
    UserPreferences::setSyncOnClose(true);
    ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
    ASSERT_NO_FATAL_FAILURE(openDocument(pathB, "pb"));
    ASSERT_TRUE(QFile::remove(pathB));
    cpplib::openUserDefaults()->remove(SyncMain::lastSyncResultKey);
    seams.alerts.expect(QString("The file '%1' could not be backed up.").arg(QDir::toNativeSeparators(pathB)));
    QSignalSpy terminated(app.get(), &AppController::terminated);
    WalletWindow* window = documents().documentForURL(QUrl::fromLocalFile(pathA))->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    choose(*window, "quitAction", "", Way::Keys);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(terminated.count(), 1);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(
        seams.alerts.shown().first().informativeText,
        QDir::toNativeSeparators(pathB) +
            QString::fromUtf8(": The automatic backup failed because the file \u201cB.wlt\u201d no longer exists."));
    EXPECT_FALSE(SyncRunner::isSyncing());
    EXPECT_TRUE(documents().documents().isEmpty());
}
