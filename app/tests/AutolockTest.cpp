/*
 * Checks when an idle wallet locks itself, and what closes along with it. A test writes a wallet
 * with its own time-out, opens it through the document controller and moves the scripted clock, so
 * minutes of idling take no real time. idleFor sets how long the user has been away, and tick then
 * has a document check it. A QPointer to the document turns null once it is destroyed, which is
 * how the tests see that a wallet closed.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/WalletApplication.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

// The time-out is in minutes while the clock moves in seconds; 0 minutes means the wallet never
// times out.
struct Settings {
    int32_t minutes = 5;
    bool quit = false;
};

// A wallet with that password (empty: none) and these time-out settings.
bool makeTimedWallet(const QString& path, const QString& password, const Settings& settings)
{
    // The settings are written in the fill step, while the wallet is open and before it gets its
    // password.
    return makeWallet(path, password, QString(), [&](WalletDatabaseFile& wallet) {
        WalletSecurity* security = wallet.security();
        security->setInactiveTimeOut(settings.minutes);
        security->setCloseKestrinAfterTimeout(settings.quit);
        addCategory(wallet, "Home");
    });
}

class AutolockTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Must follow the base set-up, which clears the settings store.
        UserPreferences::setValue("DisableAutomaticBackup", true);
    }
    WalletDocument* open(const QString& path, const QString& password)
    {
        // The answer is scripted only for a wallet with a password, and before opening, which
        // brings up the prompt.
        if (!password.isEmpty())
            seams.modal.expect([password](QDialog& dialog) {
                apptesting::typeInto(dialog, "passwordField", password);
                apptesting::click(dialog, "okButton");
            });
        WalletDocument* opened = nullptr;
        bool done = false;
        app->documentController().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), true, [&](WalletDocument* document, bool, const std::optional<ErrorObject>&) {
                opened = document;
                done = true;
            });
        // The completion writes to locals of this method, so the loop runs here until it has been
        // called. The result is null when the wallet did not open.
        apptesting::waitUntil([&] { return done; });
        return opened;
    }
    // The user's last input is now; the clock then moves on.
    void idleFor(int64_t seconds)
    {
        // The order matters: the input is stamped with the old time and the clock then moves, so
        // the idle time is exactly the given seconds. The other way round it would be 0.
        WalletApplication::instance()->setLastWalletEventTime(seams.clock.now());
        seams.clock.advance(seconds);
    }
    // One idle notification, delivered when the loop is idle, and what it started.
    static void tick(WalletDocument& document)
    {
        document.postWalletIdleNotification();
        // Several rounds, because handling the notification may post further events that need a
        // turn of their own.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    ScratchFolder dir;
};

TEST_F(AutolockTest, TheWalletClosesOnlyAfterMoreThanItsTimeOut)
{
    const QString path = dir.filePath("a.wlt");
    ASSERT_TRUE(makeTimedWallet(path, "pw", {5, false}));
    QPointer<WalletDocument> document = open(path, "pw");
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->walletAutolockTimer());
    EXPECT_EQ(document->walletAutolockTimer()->interval(), 1000);
    EXPECT_TRUE(document->walletAutolockTimer()->isActive());
    // The password is cached while the wallet is open; locking must drop it again, as the end of
    // the test checks.
    EXPECT_FALSE(PassCache::appCache().passwordForWallet(QUrl::fromLocalFile(path)).isEmpty());

    // 5 minutes are 300 seconds, and being idle for exactly that long is not yet enough.
    idleFor(300);
    tick(*document);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isClosed());

    // Now 301 seconds. The clock is moved directly, since idleFor would stamp a new input and
    // start the count again.
    seams.clock.advance(1);
    tick(*document);
    ASSERT_TRUE(apptesting::waitUntil([&] { return !document; }));
    EXPECT_TRUE(app->documentController().documents().isEmpty());
    EXPECT_TRUE(PassCache::appCache().passwordForWallet(QUrl::fromLocalFile(path)).isEmpty());
}

TEST_F(AutolockTest, TheTimerAloneLocksTheWallet)
{
    const QString path = dir.filePath("a.wlt");
    ASSERT_TRUE(makeTimedWallet(path, "pw", {1, false}));
    QPointer<WalletDocument> document = open(path, "pw");
    ASSERT_TRUE(document);
    // One second over the 1 minute time-out. No tick follows, so the check must come from the
    // document's own timer, which runs in real time and gets up to 5000 ms.
    idleFor(61);
    EXPECT_TRUE(apptesting::waitUntil([&] { return !document; }, 5000));
}

TEST_F(AutolockTest, WalletsWithoutAPasswordOrATimeOutNeverClose)
{
    struct Case {
        const char* password;
        int32_t minutes;
    };
    // One case lacks the password and the other the time-out. The minutes also name the files,
    // w5.wlt and w0.wlt, so the two do not collide.
    for (const Case& c : {Case{"", 5}, Case{"pw", 0}}) {
        const QString path = dir.filePath(QString("w%1.wlt").arg(c.minutes));
        ASSERT_TRUE(makeTimedWallet(path, c.password, {c.minutes, false}));
        QPointer<WalletDocument> document = open(path, c.password);
        ASSERT_TRUE(document);
        // Far beyond the 300 seconds that would lock a wallet with a password and a 5 minute
        // time-out.
        idleFor(100000);
        tick(*document);
        EXPECT_TRUE(document && !document->isClosed()) << c.password << c.minutes;
        if (document)
            document->close();
    }
}

TEST_F(AutolockTest, AnOpenMenuAndAModalDialogAreDismissedFirst)
{
    const QString path = dir.filePath("a.wlt");
    ASSERT_TRUE(makeTimedWallet(path, "pw", {5, false}));
    QPointer<WalletDocument> document = open(path, "pw");
    ASSERT_TRUE(document);
    // A sheet of the wallet window, owned by the window (which goes with the document).
    auto& dialog = *new QDialog(document->window());
    dialog.setWindowModality(Qt::WindowModal);
    QPointer<QMenu> menu = new QMenu(&dialog);
    menu->addAction("Item");
    bool menuWasOpen = false;
    // A zero timer fires only once an event loop runs, here the one inside exec, so the menu opens
    // and the time-out strikes while the dialog is modal.
    QTimer::singleShot(0, &dialog, [&] {
        menu->popup(QPoint(10, 10));
        // Noted at once, because the menu may be gone by the time exec returns.
        menuWasOpen = QApplication::activePopupWidget() == menu;
        idleFor(301);
        document->postWalletIdleNotification();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Ends exec if the lock fails to, so the test fails instead of hanging. It accepts the dialog,
    // which tells this ending apart from the Rejected of a dismissed one.
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, &QDialog::accept);
    watchdog.start(5000);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // A single-shot timer is inactive once it has fired, so an active one shows that the dialog
    // ended without it.
    EXPECT_TRUE(watchdog.isActive()) << "the dialog was not aborted";
    EXPECT_TRUE(menuWasOpen);
    // The menu belongs to the dialog and may have been destroyed with it; hidden or gone are both
    // fine.
    EXPECT_TRUE(!menu || !menu->isVisible());
    ASSERT_TRUE(apptesting::waitUntil([&] { return !document; }));
}

TEST_F(AutolockTest, EachWalletClosesOnItsOwnTimeOut)
{
    const QString five = dir.filePath("five.wlt");
    const QString ten = dir.filePath("ten.wlt");
    ASSERT_TRUE(makeTimedWallet(five, "pw", {5, false}));
    ASSERT_TRUE(makeTimedWallet(ten, "pw", {10, false}));
    QPointer<WalletDocument> first = open(five, "pw");
    QPointer<WalletDocument> second = open(ten, "pw");
    ASSERT_TRUE(first && second);
    // Each document checks on every document's notification.
    idleFor(301);
    // Sent through the second wallet, yet it is the first that must close: 301 seconds are over
    // its 300 but under the second's 600.
    tick(*second);
    ASSERT_TRUE(apptesting::waitUntil([&] { return !first; }));
    EXPECT_TRUE(second && !second->isClosed());
    // No new input is stamped, so the idle time adds up to 601 seconds, just over the second
    // wallet's 600.
    seams.clock.advance(300);
    tick(*second);
    ASSERT_TRUE(apptesting::waitUntil([&] { return !second; }));
}

TEST_F(AutolockTest, QuittingAfterTheTimeOutClosesEveryWallet)
{
    const QString quitting = dir.filePath("quit.wlt");
    const QString other = dir.filePath("other.wlt");
    ASSERT_TRUE(makeTimedWallet(quitting, "pw", {5, true}));
    // Without a time-out of its own this wallet would stay open, so its closing can only come from
    // the quit.
    ASSERT_TRUE(makeTimedWallet(other, "pw", {0, false}));
    QPointer<WalletDocument> first = open(quitting, "pw");
    QPointer<WalletDocument> second = open(other, "pw");
    ASSERT_TRUE(first && second);
    bool terminated = false;
    QObject::connect(app.get(), &AppController::terminated, [&] { terminated = true; });
    idleFor(301);
    tick(*first);
    // The signal and the closing of the documents are waited for separately, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(apptesting::waitUntil([&] { return terminated; }));
    EXPECT_TRUE(apptesting::waitUntil([&] { return !first && !second; }));
    // Quitting must leave no wallet's password in the cache, the second wallet's included.
    EXPECT_TRUE(PassCache::appCache().walletUrls().isEmpty());
}

} // namespace
