/*
 * Tests the application object and the desktop identity of the program: which events count as user
 * activity, what becomes of an exception thrown in an event handler, how files to open are queued,
 * and how names, icon and product folders are set. Most tests send events straight to an object
 * and then look at the state of the application, the controller or the recording services. Some
 * also let the event loop run for a moment, since timers and posted events are delivered only
 * there.
 */
#include "AppTestSupport.h"

#include "app/AppController.h"
#include "app/WalletApplication.h"
#include "appkit/Alert.h"
#include "appkit/FolderUtilities.h"
#include "appkit/testing/AppTestKit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace {

// Fails on a User event and handles all others normally, so a test decides exactly when the
// exception occurs.
class Thrower : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        return QObject::event(event);
    }
};

TEST(WalletApplicationTest, OnlyInputEventsCountAsActivity)
{
    apptesting::ScriptedSeams seams;
    WalletApplication* app = WalletApplication::instance();
    ASSERT_NE(app, nullptr);
    app->setLastWalletEventTime(100);
    // The stored time is 100 and the clock now says 5000, so a single event wrongly counted as
    // activity would change the value.
    seams.clock.set(5000);
    QWidget widget;
    QTimer timer;
    timer.start(1);
    QEvent paint(QEvent::Paint);
    QCoreApplication::sendEvent(&widget, &paint);
    // A posted event belongs to the event queue, which deletes it, hence new. The sent ones stay
    // on the stack.
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::UpdateRequest));
    // The condition never becomes true, so this simply runs the loop for the full 30 milliseconds,
    // enough for the timer to fire and the posted event to arrive.
    apptesting::waitUntil([] { return false; }, 30);
    EXPECT_EQ(app->lastWalletEventTime(), 100) << "timers, paint and posted events are not activity";
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&widget, &key);
    EXPECT_EQ(app->lastWalletEventTime(), 5000);
}

TEST(WalletApplicationTest, AnExceptionFromAHandlerGoesToTheCrashReporterAndTheLoopGoesOn)
{
    RecordingServices services;
    AppController controller(services.shell(), 40000);
    Thrower thrower;
    QEvent event(QEvent::User);
    // The exception must not reach the caller: sendEvent returns false as for an unhandled event,
    // and the message is found in the recorded calls.
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    EXPECT_EQ(services.calls, QStringList({"notify handler failed"}));
    bool later = false;
    QTimer::singleShot(0, [&] { later = true; });
    EXPECT_TRUE(apptesting::waitUntil([&] { return later; }));
}

TEST(WalletApplicationTest, FileOpenEventsWaitForTheLaunch)
{
    resetApplicationState();
    RecordingServices services;
    AppController controller(services.shell(), 40000);
    // The controller is created but never launched here, so the file is only queued and need not
    // exist.
    QFileOpenEvent open(QStringLiteral("/nowhere/Given.wlt"));
    QCoreApplication::sendEvent(WalletApplication::instance(), &open);
    ASSERT_EQ(controller.filesToOpen().size(), 1);
    EXPECT_EQ(controller.filesToOpen().first().toLocalFile(), "/nowhere/Given.wlt");
}

TEST(WalletApplicationTest, TheProgramIsKestrinToTheDesktopAndItsAlertsCarryItsName)
{
    EXPECT_EQ(QCoreApplication::applicationName(), "Kestrin");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Kestrin");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "kestrin");
    // The icon at the theme's sizes, shared by every window.
    const QIcon icon = QApplication::windowIcon();
    for (int size : {16, 32, 48, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    }
    QWidget window;
    // Equal cache keys mean that the window uses the same icon data, not a similar copy.
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());

    // The program's own alert, answered by a click on its button. It has no title of its own, so
    // the window system shows the display name there.
    QString title = "not shown";
    QTimer answer;
    // The alert blocks in its own modal loop, so the click has to come from a timer started
    // beforehand. It ticks every 10 milliseconds until the box is visible. The initial text of
    // title tells an empty title from a box that never appeared.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer.stop();
        title = box->windowTitle();
        box->buttons().first()->click();
    });
    answer.start(10);
    Alert::showAlertWithTitle("Something happened");
    EXPECT_EQ(title, "");
}

TEST(FolderUtilitiesTest, FoldersOfTheProduct)
{
    const QString support = FolderUtilities::ApplicationSupportFolder();
    EXPECT_EQ(support, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QString product = support + "/Velmo Software/Kestrin";
    EXPECT_EQ(FolderUtilities::KestrinFolder(false), product);
    EXPECT_EQ(FolderUtilities::SampleImageFolder(false), product + "/Images");
    EXPECT_EQ(FolderUtilities::UpgradeBackupFolder(false), product + "/Upgrade Backups");
    EXPECT_EQ(FolderUtilities::TandrelFolder(false), product + "/Tandrel");
    const QString backups = FolderUtilities::AutomaticBackupFolder(false);
    EXPECT_EQ(backups, product + "/Wallet Backups");
    // Removed first, so that the checks below show which call creates the folder: asking with true
    // does, asking with false does not.
    QDir(backups).removeRecursively();
    EXPECT_FALSE(QFileInfo::exists(backups)) << "without create the disk is not touched";
    EXPECT_EQ(FolderUtilities::AutomaticBackupFolder(true), backups);
    EXPECT_TRUE(QFileInfo(backups).isDir());
    EXPECT_EQ(FolderUtilities::PreferencesFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

} // namespace
