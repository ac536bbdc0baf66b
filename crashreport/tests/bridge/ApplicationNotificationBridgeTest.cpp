/*
 * Drives Qt widgets under an ApplicationNotificationBridge and checks what it posts to a
 * NotificationCenter under AppKit names. The fixture's observer appends what it receives to
 * posted; a test acts on a window, menu, table or line edit, lets events run through settle()
 * where the effect comes later, then compares names, senders and user info. The widgets need the
 * QApplication that main creates before it runs the tests.
 */
#include "crashreport/client/ApplicationNotificationBridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The sender is only compared as an address and never dereferenced, so an entry may outlive the
// widget it came from.
struct Posted {
    QString name;
    const void* sender;
    QVariantMap userInfo;
};

// Records what the bridge posts.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The empty name and null sender set no filter: this one observer receives the
        // application's notifications as well as those of different widgets.
        token = center.addObserver({}, nullptr, [this](const Notification& notification) {
            posted.push_back({notification.name, notification.sender, notification.userInfo});
        });
    }
    void settle(int milliseconds = 50)
    {
        QElapsedTimer clock;
        clock.start();
        // Runs for the full time even when no event is pending, because activation and focus
        // changes can arrive from the window system a little later.
        while (clock.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QStringList names() const
    {
        QStringList list;
        for (const Posted& notification : posted)
            list.append(notification.name);
        return list;
    }

    // Declared before token, so that it is destroyed after it.
    NotificationCenter center;
    ObservationToken token;
    std::vector<Posted> posted;
};

TEST_F(BridgeTest, AWindowsLifePostsTheMatchingNamesInOrder)
{
    ApplicationNotificationBridge bridge(center);
    QMainWindow window;
    window.setObjectName("wallet");
    window.setWindowTitle("Household.wlt");
    window.setWindowFilePath("/home/user/Household.wlt");
    window.setCentralWidget(new QWidget);
    // The central widget carries the file name too, so the description below would show it if it
    // took the view controller from a title instead of the class.
    window.centralWidget()->setWindowTitle("Household.wlt");
    window.show();
    window.activateWindow();
    // Events run after each step, so that becoming key, minimising and closing are seen one after
    // another.
    settle();
    window.showMinimized();
    settle();
    window.close();
    settle();

    const QStringList all = names();
    QStringList windowNames;
    for (const Posted& notification : posted) {
        if (notification.name.startsWith("NSWindow")) {
            EXPECT_EQ(notification.sender, &window) << notification.name.toStdString();
            windowNames.append(notification.name);
        }
    }
    EXPECT_EQ(windowNames, (QStringList{"NSWindowDidBecomeKeyNotification", "NSWindowWillMiniaturizeNotification",
                                        "NSWindowWillCloseNotification"}))
        << all.join(", ").toStdString();
    const qsizetype active = all.indexOf("NSApplicationDidBecomeActiveNotification");
    // At least 1, because the next check reads the entry before it; a missing notification gives
    // -1 and stops the test here as well.
    ASSERT_GE(active, 1) << all.join(", ").toStdString();
    EXPECT_EQ(all[active - 1], "NSApplicationWillBecomeActiveNotification");
    EXPECT_LT(active, all.indexOf("NSWindowWillMiniaturizeNotification"));

    // Application and window notifications may come in either order. If the first one is not a
    // window's, the description is asked for directly.
    const QVariantMap description = posted.front().name.startsWith("NSWindow")
                                        ? posted.front().userInfo.value("window").toMap()
                                        : ApplicationNotificationBridge::windowDescription(&window);
    // The window's kind, never the wallet's name or path.
    EXPECT_EQ(
        description,
        (QVariantMap{{"description", "QMainWindow(wallet)"}, {"title", "QMainWindow"}, {"viewController", "QWidget"}}));
    // The bridge is an object but not a window, so its description is empty.
    EXPECT_TRUE(ApplicationNotificationBridge::windowDescription(&bridge).isEmpty());
}

TEST_F(BridgeTest, MenusViewsAndLineEdits)
{
    ApplicationNotificationBridge bridge(center);
    QMenu menu;
    QAction* action = menu.addAction("&New Card");
    bridge.registerMenu(&menu);
    // The action is triggered synchronously, so the notification is already in posted without a
    // settle().
    action->trigger();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().name, "NSMenuWillSendActionNotification");
    // The ampersand that marks the shortcut letter in the menu text is left out.
    EXPECT_EQ(posted.back().userInfo.value("MenuItem"), "New Card");

    QStandardItemModel model(3, 2);
    QTableView view;
    // Comes before the registration, since setting a model gives the view the selection model that
    // the selection below goes through.
    view.setModel(&model);
    bridge.registerItemView(&view);
    // Rows and columns count from 0, so this is the last cell of the 3 by 2 model and is reported
    // as row 2, column 1.
    view.selectionModel()->select(model.index(2, 1), QItemSelectionModel::Select);
    EXPECT_EQ(posted.back().name, "NSTableViewSelectionDidChangeNotification");
    EXPECT_EQ(posted.back().sender, &view);
    EXPECT_EQ(posted.back().userInfo, (QVariantMap{{"selectedRow", 2}, {"selectedColumn", 1}}));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* search = new QLineEdit;
    search->setAccessibleName("Search");
    auto* other = new QLineEdit;
    layout->addWidget(search);
    layout->addWidget(other);
    form.show();
    form.activateWindow();
    settle();
    other->setFocus();
    settle();
    // Focus now rests on the other edit. What was posted while the form opened is dropped, so only
    // the two visits to the search field below are counted.
    posted.clear();
    search->setFocus();
    settle();
    other->setFocus(); // left without an edit: no end
    settle();
    search->setFocus();
    settle();
    search->setText("kestrin");
    other->setFocus();
    settle();
    QStringList edits;
    for (const Posted& notification : posted) {
        // Filtering by sender leaves out anything posted for the other edit.
        if (notification.name.startsWith("NSControlText") && notification.sender == search) {
            edits.append(notification.name);
            EXPECT_EQ(notification.userInfo.value("accessibilityLabel"), "Search");
        }
    }
    // The first visit gives a begin alone; the second, with its text changed, gives a begin and an
    // end.
    EXPECT_EQ(edits,
              (QStringList{"NSControlTextDidBeginEditingNotification", "NSControlTextDidBeginEditingNotification",
                           "NSControlTextDidEndEditingNotification"}));
}

} // namespace

int main(int argc, char** argv)
{
    // Created first, so that Qt takes its own options out of argc and argv before GoogleTest reads
    // the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
