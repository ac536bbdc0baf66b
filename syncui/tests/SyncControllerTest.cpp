/*
 * Tests how a synchronization is started, shown, questioned, cancelled and logged. A table test
 * checks the choice of links and mode on its own; the fixture tests save links, set the confirm
 * preference and call the controller. The window a call opens is driven by callbacks queued
 * beforehand with seams.modal.expect, and alerts are answered by button index through
 * seams.alerts.expect, so both must be queued in the order the dialogs appear. Questions arrive on
 * another thread while the main thread shows the sheets, and results recorded by that thread are
 * compared only after it has ended.
 */
#include "syncui/run/SyncController.h"
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "SyncRunFixture.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "sync/locations/CloudTarget.h"
#include "sync/locations/FolderTarget.h"
#include "sync/log/SyncLogPlaces.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/TestWallet.h"
#include "syncui/run/SyncDirectionIcons.h"
#include "syncui/run/SyncLogWindow.h"
#include "syncui/run/SyncPassCache.h"
#include "syncui/run/SyncRunChoice.h"
#include "syncui/run/SyncRunner.h"
#include "syncui/run/SynchronizationWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

// A target that counts as a cloud location through its kind, so that tests can build cloud links
// without an account or a connection.
class TestCloudTarget : public CloudTarget {
public:
    TestCloudTarget() = default;
    QString className() const override { return QStringLiteral("TestCloudTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationGoogleDrive; }

protected:
    // Returns a new object of the same class, so whatever is made from this target keeps the cloud
    // kind.
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<TestCloudTarget>(); }
};

// Derives from Target directly and not from CloudTarget. Its kind sets it apart from folders and
// clouds, which is what the rows with 'p' in the table below rely on.
class TestPhoneTarget : public Target {
public:
    QString className() const override { return QStringLiteral("TestPhoneTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationIPhone; }

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<TestPhoneTarget>(); }
};

// Fills in only the target and the wallet path; the other fields of the link keep their defaults.
// The target is taken by value and moved in, so the link shares ownership with whoever else holds
// it.
WalletTargetLink linkTo(std::shared_ptr<Target> target, const QString& walletPath)
{
    WalletTargetLink link;
    link.target = std::move(target);
    link.walletPath = walletPath;
    return link;
}

// One row of the choice table: the inputs of chooseSyncRun, then what it must return.
struct ChoiceCase {
    const char* name;
    SyncStartMethod method;
    SyncSwitches switches;
    // One letter makes one candidate link, so "fcp" stands for three links in that order.
    const char* kinds; // f folder, c cloud, p phone
    int32_t syncConfirm;
    // How many candidates must remain after the choice. With 0 the two flags below are not
    // compared, so their values in such a row carry no meaning.
    size_t linksHandedOver;
    bool progress;
    bool canPrompt;
};

// Builds one link for each letter. The paths are numbered from 0, so "fc" gives a folder link for
// /w/W0.wlt and a cloud link for /w/W1.wlt. A letter other than 'f' or 'c' makes a phone.
std::vector<WalletTargetLink> candidatesOf(const char* kinds)
{
    std::vector<WalletTargetLink> links;
    int n = 0;
    for (const char* k = kinds; *k; ++k, ++n) {
        std::shared_ptr<Target> target;
        if (*k == 'f')
            target = std::make_shared<FolderTarget>("/tmp/f", "F");
        else if (*k == 'c')
            target = std::make_shared<TestCloudTarget>();
        else
            target = std::make_shared<TestPhoneTarget>();
        links.push_back(linkTo(target, QString("/w/W%1.wlt").arg(n)));
    }
    return links;
}

} // namespace

TEST(SyncControllerChoice, LinksModeAndPromptByStartMethodAndPreferences)
{
    const SyncSwitches none;
    // The rows below show what the positions mean: the first switch lets folders through at launch
    // and the third lets clouds through, while the second and fourth together let folders and
    // clouds through at quit.
    const SyncSwitches plainStart{true, false, false, false};
    const SyncSwitches cloudStart{false, false, true, false};
    const SyncSwitches bothClose{false, true, false, true};
    // With confirm 1 even a single link must open the list, and with 5 even two links go straight
    // to progress. With 2 it depends: one link, or three clouds at launch, give progress, but a
    // folder and a cloud at quit, or two links on Sync Now, give the list. In each row prompting
    // is allowed exactly when the progress mode is off.
    const ChoiceCase cases[] = {
        {"launch with no switch", SyncStartMethod::Launch, none, "fc", 2, 0, false, true},
        {"launch takes folders only", SyncStartMethod::Launch, plainStart, "fcp", 2, 1, true, false},
        {"launch, cloud only, three links", SyncStartMethod::Launch, cloudStart, "ccc", 2, 3, true, false},
        {"launch, cloud only, confirm 1", SyncStartMethod::Launch, cloudStart, "cc", 1, 2, false, true},
        {"quit takes folders and clouds, not phones", SyncStartMethod::Quit, bothClose, "fcp", 2, 2, false, true},
        {"quit with phones only", SyncStartMethod::Quit, bothClose, "pp", 2, 0, false, true},
        {"quit ignores the launch switches", SyncStartMethod::Quit, plainStart, "fc", 2, 0, false, true},
        {"sync now takes every link", SyncStartMethod::SyncNow, none, "fp", 2, 2, false, true},
        {"sync now, one link", SyncStartMethod::SyncNow, none, "p", 2, 1, true, false},
        {"sync now, confirm 1", SyncStartMethod::SyncNow, none, "f", 1, 1, false, true},
        {"sync now, confirm 5", SyncStartMethod::SyncNow, none, "fc", 5, 2, true, false},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncRunChoice choice = chooseSyncRun(c.method, candidatesOf(c.kinds), c.switches, c.syncConfirm);
        EXPECT_EQ(choice.links.size(), c.linksHandedOver);
        // With no links there is no run to show, so the mode and prompt flags are left unchecked.
        if (c.linksHandedOver == 0)
            continue;
        EXPECT_EQ(choice.progressMode, c.progress);
        EXPECT_EQ(choice.canPrompt, c.canPrompt);
    }
}

TEST(SyncControllerIcons, EveryDirectionHasItsPicture)
{
    // Directions 0 to 3 are the valid ones; 4, checked after the loop, is the first value past
    // them and must give a null icon.
    for (int32_t direction = 0; direction <= 3; ++direction) {
        SCOPED_TRACE(direction);
        const QPixmap picture = syncDirectionIcon(direction).pixmap(16, 16);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(16, 16));
        // Alpha is 0 where a pixel is transparent, so the sum is 0 only if both sampled points
        // are. One painted point is enough, which lets the pictures differ in shape.
        EXPECT_NE(picture.toImage().pixelColor(7, 7).alpha() + picture.toImage().pixelColor(3, 3).alpha(), 0);
    }
    EXPECT_EQ(syncDirectionIconName(1), "SyncLocalOverwritesTarget16.tiff");
    EXPECT_TRUE(syncDirectionIcon(4).isNull());
}

namespace {

// Adds a controller and saved links to the run fixture. Each test gets new members, but the
// set-up, the preferences and the log are reached through static or stored state, so a test sets
// those it depends on itself.
class SyncControllerTest : public SyncRunFixture {
protected:
    void SetUp() override
    {
        SyncRunFixture::SetUp();
        // A log left by an earlier test would hide the case of a log that does not exist yet, and
        // would be shown in place of one kept elsewhere.
        QFile::remove(SyncMain::logPath());
    }

    // Stores a set-up of two-way links from the wallets to the folder R.
    void saveLinks(const QStringList& wallets, const QString& folder = QString())
    {
        SyncSetup setup{standins::locationKinds().targetClasses};
        // All links made by one call share this target object, so they lead to the same folder
        // under the same name, "Copies".
        auto target = std::make_shared<FolderTarget>(folder.isEmpty() ? QString::fromStdWString(dir.file("R")) : folder,
                                                     QStringLiteral("Copies"));
        for (const QString& wallet : wallets) {
            ErrorObject error;
            WalletTargetLink made =
                setup.walletTargetLinks().createTargetLinkFromTarget(target, wallet, nullptr, &error);
            // A failed ASSERT returns from this function only, which is why it has to be void. It
            // also skips save(), so nothing is stored from a set-up that is only partly built.
            ASSERT_TRUE(made.target);
            ASSERT_EQ(setup.walletTargetLinks().setDirection(0, &made, nullptr), 0);
        }
        // The controller is not given this object. The links reach it through the stored set-up,
        // so they have to be saved before a run starts.
        setup.save();
    }
    static QStackedWidget& stack(QDialog& window) { return *window.findChild<QStackedWidget*>("stack"); }
    // Tells the two modes apart by the current page of the window's stack: the progress page, or
    // else the list of links.
    static bool showsProgress(QDialog& window) { return stack(window).currentWidget()->objectName() == "progressPage"; }

    // Must stay declared before the controller. Members are built in the order of declaration and
    // destroyed in reverse, so the controller is constructed with documents that already exist and
    // goes away before they do.
    CurrentDocuments shellDocuments;
    syncui::SyncController controller{shellDocuments, standins::locationKinds()};
};

} // namespace

TEST_F(SyncControllerTest, SyncNowWithNoLinksSaysSoAndALaunchRunSaysNothing)
{
    seams.alerts.expect("There are no wallets currently set to synchronize.");
    controller.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "Use Synchronization Setup to establish a partnership between a wallet and a device.");
    EXPECT_EQ(seams.alerts.shown()[0].buttons, QStringList{"OK"});
    // Only Sync Now, which the user asked for, reports that there is nothing to do. The count of
    // alerts must still be 1 after a launch run and a quit run.
    controller.synchronizeUsingStartMethod(SyncStartMethod::Launch);
    controller.synchronizeUsingStartMethod(SyncStartMethod::Quit);
    EXPECT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_TRUE(seams.modal.allRun());
}

TEST_F(SyncControllerTest, SyncNowSyncsInTheProgressViewAndReopensTheWallets)
{
    ASSERT_NO_FATAL_FAILURE(makeWalletsThatDiffer());
    openDocument(pathA, "pa");
    // B is opened but not linked. It shows that the run closes and reopens the other open wallets
    // too, not just the one being synchronized.
    openDocument(pathB, "pb");
    saveLinks({pathA});
    // Confirm 2 with a single link selects the progress view, which starts without a click and
    // does not allow prompts.
    UserPreferences::setSyncConfirm(2);

    bool closedDuringRun = false;
    seams.modal.expect([&](QDialog& window) {
        EXPECT_TRUE(showsProgress(window));
        EXPECT_TRUE(apptesting::grabToPng(window, "sync-window-progress"));
        // The run starts by itself once the window is up.
        ASSERT_TRUE(apptesting::waitUntil([&] { return SyncRunner::isSyncing() || !window.isVisible(); }));
        // Only recorded here and checked after the call returns. It must be read while the run is
        // on, because the documents are opened again afterwards.
        closedDuringRun = documents().documents().isEmpty();
        EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000));
    });
    controller.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_TRUE(closedDuringRun);
    EXPECT_FALSE(controller.canPromptDuringSync());
    const int result = SyncMain::lastSyncResult();
    // A run that succeeds gives 1; the cancelled run and the run with errors further down give 3.
    EXPECT_EQ(result, 1);
    // Reopened, each wallet's password dropped from the sync cache once it is open.
    EXPECT_TRUE(apptesting::waitUntil(
        [&] { return documents().documents().size() == 2 && syncPassCache().walletUrls().isEmpty(); }));
    EXPECT_TRUE(seams.modal.allRun());

    // The documents are closed before the files are read, so that the card names come from what
    // the sync wrote to disk and no open document is in the way.
    documents().closeAllDocuments();
    // Both sides must end with the same set, since the link works in both directions.
    const std::set<std::wstring> expected{L"Shared", L"Here"};
    EXPECT_EQ(cardNames(pathA, L"pa"), expected);
    EXPECT_EQ(cardNames(remoteA, L"pa"), expected);
}

// With confirm 2, two links lead to the list and not to progress, so the run waits for the Sync
// button.
TEST_F(SyncControllerTest, TwoLinksOpenTheListAndUncheckingEveryRowSyncsNothing)
{
    {
        // The inner block destroys the wallet object before the links are saved and the window
        // opens, so only the file itself is left for the controller to work with.
        synctesting::TestWallet a(pathA.toStdWString(), 13, L"pa");
    }
    {
        synctesting::TestWallet b(pathB.toStdWString(), 13, L"pb");
    }
    saveLinks({pathA, pathB});
    UserPreferences::setSyncConfirm(2);
    seams.modal.expect([&](QDialog& window) {
        EXPECT_FALSE(showsProgress(window));
        auto* table = window.findChild<QTableView*>("syncTable");
        ASSERT_NE(table, nullptr);
        QAbstractItemModel& model = *table->model();
        // An ASSERT, because the index checks below need both rows. Column 0 holds the check box,
        // column 1 the wallet's name with its direction icon, column 2 the name of the location.
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.index(0, 1).data().toString(), "A");
        EXPECT_EQ(model.index(1, 1).data().toString(), "B");
        EXPECT_EQ(model.index(0, 2).data().toString(), "Copies");
        EXPECT_FALSE(model.index(0, 1).data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        window.resize(520, 260);
        EXPECT_TRUE(apptesting::grabToPng(window, "sync-window-list"));
        // The two buttons are checked on the second row, so a button that changed only the first
        // row would fail here.
        apptesting::click(window, "uncheckAllButton");
        EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        apptesting::click(window, "checkAllButton");
        EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        // Unchecks the rows one at a time through the model, the way a click on a check box does,
        // after the buttons have left them all checked.
        EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        // With no row checked, the Sync button just closes the window and no run is started.
        apptesting::click(window, "syncButton");
        EXPECT_FALSE(window.isVisible());
    });
    controller.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_TRUE(controller.canPromptDuringSync());
    EXPECT_FALSE(SyncRunner::isSyncing());
    // No run took place.
    EXPECT_FALSE(SyncMain::lastSyncDateTime().isValid());
    EXPECT_TRUE(seams.modal.allRun());
}

TEST_F(SyncControllerTest, QuestionsFromTheSyncThreadAreAnsweredAsSheetsOfTheWindow)
{
    {
        synctesting::TestWallet a(pathA.toStdWString(), 13, L"pa");
    }
    {
        synctesting::TestWallet b(pathB.toStdWString(), 13, L"pb");
    }
    saveLinks({pathA, pathB});
    // Confirm 1 opens the list, so no run starts by itself and the questions below come only from
    // the test's own thread.
    UserPreferences::setSyncConfirm(1);

    std::vector<std::optional<bool>> creates;
    std::vector<std::optional<std::wstring>> notReady, passwords, logIns;
    // The number is the index of the button to press. The buttons are Yes and No, so 0 yields true
    // for the first question and 1 yields false for the second.
    seams.alerts.expect("Kestrin is synchronizing 'A' but cannot locate a copy of the wallet at '/r'.  Would you "
                        "like Kestrin to create it?",
                        0);
    seams.alerts.expect(QString(), 1);
    // The window first; the sheets follow in the order the questions come.
    QString fieldAfterwards = "unset";
    // Ten dialogs are expected: this window, four sheets for the phone, two for the wallet
    // password, two for the log-in and one more for the wallet password.
    seams.modal.expect([&](QDialog& window) {
        bool done = false;
        // Plays the part of the sync engine. Each call blocks this thread until its sheet or alert
        // is answered, so the questions come strictly one after another.
        std::thread engine([&] {
            creates.push_back(controller.walletDoesntExistShouldWeCreateIt(L"A", L"/r"));
            creates.push_back(controller.walletDoesntExistShouldWeCreateIt(L"A", L"/r"));
            // The second argument selects the sheet: 0 shows the one with Try Again, 1 and 2 the
            // one that asks for an address.
            notReady.push_back(controller.iPhoneNotReady(L"Phone", 0));
            notReady.push_back(controller.iPhoneNotReady(L"Phone", 0));
            notReady.push_back(controller.iPhoneNotReady(L"Phone", 1));
            notReady.push_back(controller.iPhoneNotReady(L"Phone", 2));
            passwords.push_back(controller.promptForPassword(L"/r/A.wlt", false));
            passwords.push_back(controller.promptForPassword(L"/r/A.wlt", true));
            logIns.push_back(controller.promptForLoginPassword(L"ftp://syncuser@127.0.0.1:2121", L"syncuser", false));
            logIns.push_back(controller.promptForLoginPassword(L"ftp://syncuser@127.0.0.1:2121", L"syncuser", true));
            passwords.push_back(controller.promptForPassword(L"/r/A.wlt", false));
            done = true;
        });
        // Waits before joining, because the sheets can only appear and be answered while this
        // thread handles events. Joining at once would leave both threads waiting for each other.
        EXPECT_TRUE(apptesting::waitUntil([&] { return done; }, 30000));
        engine.join();
        // Read after the last sheet has closed: a password typed earlier must not stay behind in
        // the window's field. The starting value "unset" proves that the field was really read.
        fieldAfterwards = window.findChild<QLineEdit*>("passwordField")->text();
        // Leaves the list without synchronizing, which is why no sync date exists at the end of
        // the test.
        apptesting::click(window, "cancelConfirmButton");
    });
    auto notDetected = [](QDialog& sheet) { EXPECT_EQ(sheet.windowTitle(), "Kestrin does not detect Phone"); };
    // Not ready: Try Again, then Cancel.
    seams.modal.expect([&](QDialog& sheet) {
        notDetected(sheet);
        EXPECT_TRUE(apptesting::grabToPng(sheet, "sync-not-ready-sheet"));
        apptesting::click(sheet, "tryAgainButton");
    });
    // Cancel must give no value at all, while Try Again gives an empty string. The engine can tell
    // the two apart only by whether a value is present.
    seams.modal.expect([&](QDialog& sheet) { apptesting::click(sheet, "cancelRetryButton"); });
    // The address: Continue with an empty field keeps the sheet; the next question shows the last address.
    seams.modal.expect([&](QDialog& sheet) {
        notDetected(sheet);
        apptesting::click(sheet, "continueButton");
        EXPECT_TRUE(sheet.isVisible());
        apptesting::typeInto(sheet, "ipAddressField", "10.0.0.5");
        EXPECT_TRUE(apptesting::grabToPng(sheet, "sync-ip-sheet"));
        apptesting::click(sheet, "continueButton");
    });
    seams.modal.expect([&](QDialog& sheet) {
        // The address typed into the previous sheet is offered again, although this is a separate
        // question.
        EXPECT_EQ(sheet.findChild<QLineEdit*>("ipAddressField")->text(), "10.0.0.5");
        apptesting::click(sheet, "cancelIpAddressButton");
    });
    // The password: the wrong-password line only after a wrong one.
    seams.modal.expect([&](QDialog& sheet) {
        EXPECT_FALSE(sheet.findChild<QLabel*>("wrongPasswordText")->isVisible());
        EXPECT_EQ(sheet.findChild<QLabel*>("passwordLocation")->text(), "/r/A.wlt");
        apptesting::typeInto(sheet, "passwordField", "secret");
        apptesting::click(sheet, "okButton");
    });
    seams.modal.expect([&](QDialog& sheet) {
        EXPECT_TRUE(sheet.findChild<QLabel*>("wrongPasswordText")->isVisible());
        // The field must be empty even though "secret" was typed into the same sheet a moment ago.
        EXPECT_TRUE(sheet.findChild<QLineEdit*>("passwordField")->text().isEmpty());
        apptesting::typeInto(sheet, "passwordField", "other");
        EXPECT_TRUE(apptesting::grabToPng(sheet, "sync-password-sheet"));
        apptesting::click(sheet, "cancelButton");
    });
    // A server's refused log-in: the same sheet says whose password on which server.
    seams.modal.expect([&](QDialog& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Server Password");
        EXPECT_EQ(sheet.findChild<QLabel*>("passwordPrompt")->text(),
                  "The server refused the log-in. Enter the password of syncuser on:");
        EXPECT_EQ(sheet.findChild<QLabel*>("passwordLocation")->text(), "ftp://syncuser@127.0.0.1:2121");
        // The wallet's sheet before it had shown the wrong-password line, so this checks that the
        // line is hidden again when the sheet is reused for a server.
        EXPECT_FALSE(sheet.findChild<QLabel*>("wrongPasswordText")->isVisible());
        apptesting::typeInto(sheet, "passwordField", "ftp secret");
        apptesting::click(sheet, "okButton");
    });
    seams.modal.expect([&](QDialog& sheet) {
        EXPECT_TRUE(sheet.findChild<QLabel*>("wrongPasswordText")->isVisible());
        apptesting::typeInto(sheet, "passwordField", "another");
        EXPECT_TRUE(apptesting::grabToPng(sheet, "sync-login-password-sheet"));
        apptesting::click(sheet, "cancelButton");
    });
    // A wallet's password after it: the wallet's words again.
    seams.modal.expect([&](QDialog& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Wallet Password");
        EXPECT_EQ(sheet.findChild<QLabel*>("passwordPrompt")->text(), "Enter the password of the wallet at:");
        apptesting::click(sheet, "cancelButton");
    });
    // Empty before any question, so the address found after the run can only come from the sheet.
    EXPECT_TRUE(controller.ipAddressEntered().isEmpty());
    controller.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_EQ(creates, (std::vector<std::optional<bool>>{true, false}));
    // In order: Try Again gives an empty string, Cancel no value, Continue the typed address, and
    // the last Cancel no value again.
    EXPECT_EQ(notReady, (std::vector<std::optional<std::wstring>>{L"", std::nullopt, L"10.0.0.5", std::nullopt}));
    // The address typed is kept; a later sheet the user cancelled does not take it back.
    EXPECT_EQ(controller.ipAddressEntered(), "10.0.0.5");
    EXPECT_EQ(passwords, (std::vector<std::optional<std::wstring>>{L"secret", std::nullopt, std::nullopt}));
    EXPECT_EQ(logIns, (std::vector<std::optional<std::wstring>>{L"ftp secret", std::nullopt}));
    EXPECT_EQ(fieldAfterwards, "");
    ASSERT_EQ(seams.alerts.shown().size(), 2);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "If you pick No, Kestrin will no longer attempt to synchronize with this location.");
    EXPECT_EQ(seams.alerts.shown()[0].buttons, (QStringList{"Yes", "No"}));
    EXPECT_TRUE(seams.modal.allRun());
    EXPECT_FALSE(SyncMain::lastSyncDateTime().isValid());
}

namespace {

// Holds the run at its first progress report until released. Then the engine learns of a cancel
// in the order that went wrong once under load: the progress thread, whose report answers the
// cancel to the engine, waits until the engine has asked for the wallet's password.
class HoldingSyncController : public syncui::SyncController {
public:
    using syncui::SyncController::SyncController;
    // Calls on the main thread go straight to the base class, so a test can report progress itself
    // without being held. On other threads the first call waits for the test and later calls wait
    // for a question to be answered.
    bool reportProgress(int percent) override
    {
        if (QThread::currentThread() != qApp->thread()) {
            // The exchange lets exactly one caller see false, so only one report takes the holding
            // branch even if several threads report at once.
            if (!held.exchange(true)) {
                // This wait has no limit of its own: a test that starts a run with this class has
                // to set released, or the run never ends.
                while (!released)
                    QThread::msleep(1);
            } else {
                // Bounded, so that a run that never asks fails the test instead of hanging it.
                for (int i = 0; i < 60000 && !passwordAnswered && !createAnswered; ++i)
                    QThread::msleep(1);
                const bool cancelled = syncui::SyncController::reportProgress(percent);
                // Set only after the base class has returned, so the question that waits for this
                // flag goes on after the cancel has been reported.
                reportedAfterTheQuestion = true;
                return cancelled;
            }
        }
        return syncui::SyncController::reportProgress(percent);
    }
    // Asks the base class first, then holds the engine until a report has gone through. The answer
    // is marked as given before the wait starts; the other way round, the report and the question
    // would wait for each other until their limits ran out.
    std::optional<std::wstring> promptForPassword(const std::wstring& location, bool lastPasswordWrong) override
    {
        std::optional<std::wstring> answer = syncui::SyncController::promptForPassword(location, lastPasswordWrong);
        // Stored before passwordAnswered, so whoever sees that flag set also finds the final value
        // here.
        passwordAnsweredCancelled = !answer.has_value();
        passwordAnswered = true;
        // The engine goes on once the cancel has reached it, as it would have on a quiet machine.
        for (int i = 0; i < 60000 && !reportedAfterTheQuestion; ++i)
            QThread::msleep(1);
        return answer;
    }
    // Works like the password override, for a run whose location has no copy yet. Either question
    // releases the waiting report, so one class serves both tests.
    std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring& walletName,
                                                          const std::wstring& location) override
    {
        const std::optional<bool> answer =
            syncui::SyncController::walletDoesntExistShouldWeCreateIt(walletName, location);
        createAnsweredCancelled = !answer.has_value();
        createAnswered = true;
        for (int i = 0; i < 60000 && !reportedAfterTheQuestion; ++i)
            QThread::msleep(1);
        return answer;
    }
    // The flags are atomic because the main thread, the engine and the progress thread read and
    // write them without a lock.
    std::atomic<bool> held{false};
    std::atomic<bool> createAnswered{false};
    std::atomic<bool> createAnsweredCancelled{false};
    std::atomic<bool> released{false};
    std::atomic<bool> passwordAnswered{false};
    std::atomic<bool> passwordAnsweredCancelled{false};
    std::atomic<bool> reportedAfterTheQuestion{false};
};

} // namespace

TEST_F(SyncControllerTest, CancelDuringTheRunKeepsTheWindowUntilTheRunEndsAndAsksNothingAfterwards)
{
    {
        synctesting::TestWallet a(pathA.toStdWString(), 13, L"pa");
    }
    // With a copy already at the location, the engine asks for its password and not whether to
    // create it.
    std::filesystem::copy_file(pathA.toStdString(), remoteA.toStdString());
    saveLinks({pathA});
    // Confirm 5 chooses the progress view, which starts the run by itself.
    UserPreferences::setSyncConfirm(5);
    HoldingSyncController holding(documents(), standins::locationKinds());
    seams.modal.expect([&](QDialog& window) {
        // From here on the run stands still in its first report, so everything up to the release
        // happens for certain while it is going on.
        ASSERT_TRUE(apptesting::waitUntil([&] { return holding.held.load(); }));
        apptesting::click(window, "cancelProgressButton");
        EXPECT_TRUE(window.isVisible());
        // Closing the window must not work either, as the run still needs it until it has ended.
        window.close();
        EXPECT_TRUE(window.isVisible());
        // Cancelled: the answer is at once, and the display is left alone.
        EXPECT_TRUE(holding.reportProgress(77));
        // An update of the bar might have been queued and not done at once, so events are handled
        // before the value is compared.
        QCoreApplication::processEvents();
        EXPECT_NE(window.findChild<QProgressBar*>("levelIndicator")->value(), 77);
        // A second request while the run goes on does nothing.
        holding.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
        EXPECT_TRUE(window.isVisible());
        holding.released = true;
        EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000));
    });
    holding.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    // The question came after Cancel and was answered without a sheet (an unexpected one fails the test).
    EXPECT_TRUE(holding.passwordAnswered);
    EXPECT_TRUE(holding.passwordAnsweredCancelled);
    // No end-of-run question follows a cancelled run (an unexpected alert fails the test).
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
    EXPECT_TRUE(seams.modal.allRun());
}

// The location has no copy of the wallet here, so the engine comes to the question whether to
// create one.
TEST_F(SyncControllerTest, AMissingCopyIsNotAskedAboutAfterCancelAndTheLinkStays)
{
    {
        synctesting::TestWallet a(pathA.toStdWString(), 13, L"pa");
    }
    saveLinks({pathA});
    UserPreferences::setSyncConfirm(5);
    HoldingSyncController holding(documents(), standins::locationKinds());
    seams.modal.expect([&](QDialog& window) {
        ASSERT_TRUE(apptesting::waitUntil([&] { return holding.held.load(); }));
        apptesting::click(window, "cancelProgressButton");
        holding.released = true;
        EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000));
    });
    holding.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    // Asked after Cancel, answered without an alert (an unexpected one fails the test).
    EXPECT_TRUE(holding.createAnswered);
    // No value is not the same as No. After No the location is no longer synchronized, whereas a
    // cancelled question must leave the link in place.
    EXPECT_TRUE(holding.createAnsweredCancelled);
    EXPECT_FALSE(QFile::exists(remoteA));
    // A new set-up is loaded from storage, so the check sees what was saved and not an object
    // still in memory.
    SyncSetup setup{standins::locationKinds().targetClasses};
    setup.load();
    EXPECT_EQ(setup.walletTargetLinks().getAll().size(), 1u);
    EXPECT_TRUE(seams.modal.allRun());
}

TEST_F(SyncControllerTest, ARunWithErrorsOffersTheLogWhichShowsItsText)
{
    {
        synctesting::TestWallet a(pathA.toStdWString(), 13, L"pa");
    }
    // The location's folder does not exist: the run ends with errors.
    saveLinks({pathA}, QString::fromStdWString(dir.file("missing")));
    UserPreferences::setSyncConfirm(2);
    seams.modal.expect(
        [&](QDialog& window) { EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000)); });
    // Button 0 accepts the offer to view the log, which opens the second window expected below.
    seams.alerts.expect("Synchronization Errors", 0);
    seams.modal.expect([&](QDialog& log) {
        EXPECT_EQ(log.objectName(), "syncLogWindow");
        auto* view = log.findChild<QTextBrowser*>("logView");
        EXPECT_FALSE(view->toPlainText().isEmpty());
        // With openLinks off, a click on a link does not make the view load the target in place of
        // the log.
        EXPECT_FALSE(view->openLinks());
        log.resize(640, 360);
        EXPECT_TRUE(apptesting::grabToPng(log, "sync-log-window"));
        apptesting::click(log, "closeSyncLogButton");
    });
    controller.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    // The offer and the log window may come after the call has returned, so they are waited for
    // and not just checked.
    EXPECT_TRUE(apptesting::waitUntil([&] { return seams.modal.allRun(); }));
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "Would you like to view the messages in Kestrin's synchronization log?");
}

// The controller is asked directly from another thread, without a run or a sync window. The same
// question is put twice and answered with each button in turn.
TEST_F(SyncControllerTest, ADifferentWalletIsMergedOnlyWhenTheUserPicksMerge)
{
    const QString question = "The wallet at 'Home.wlt on Copies' is not the wallet 'Home' or a copy of it, but a "
                             "different wallet of the same name.  Would you like Kestrin to merge the two?";
    seams.alerts.expect(question, 0);
    seams.alerts.expect(question, 1);
    std::vector<bool> answers;
    std::atomic<bool> done{false};
    // The answers are written by this thread alone and read after the join, so the vector needs no
    // lock.
    std::thread engine([&] {
        answers.push_back(controller.differentWalletShouldWeMergeIt(L"Home", L"Home.wlt on Copies",
                                                                    Sync::DifferentWalletAt::Location));
        answers.push_back(controller.differentWalletShouldWeMergeIt(L"Home", L"Home.wlt on Copies",
                                                                    Sync::DifferentWalletAt::Location));
        done = true;
    });
    EXPECT_TRUE(apptesting::waitUntil([&] { return done.load(); }, 30000));
    engine.join();
    // The first button, and the one a return key takes, changes nothing.
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    ASSERT_EQ(seams.alerts.shown().size(), 2);
    EXPECT_EQ(seams.alerts.shown()[0].buttons, (QStringList{"Don't Merge", "Merge"}));
}

TEST_F(SyncControllerTest, ALogKeptElsewhereIsShownWithWhereAndWhy)
{
    // The first of the places a log may go to when it is not kept at its usual path. SetUp has
    // removed the usual one, so this is the log that gets shown.
    const QString kept = QString::fromStdWString(Sync::logFallbackPaths().front());
    std::filesystem::create_directories(std::filesystem::path(kept.toStdString()).parent_path());
    QFile log(kept);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("<hr>\n<span>SYNC RESULT: FAILURE - the newest run</span><br/>\n");
    // Closing writes out what is still buffered; the viewer opens the file separately and would
    // otherwise not see the text.
    log.close();
    seams.modal.expect([&](QDialog& window) {
        EXPECT_TRUE(window.findChild<QTextBrowser*>("logView")->toPlainText().contains("the newest run"));
        const QLabel* note = window.findChild<QLabel*>("logNote");
        EXPECT_TRUE(note->isVisible());
        // The note has to name both paths: where the log should have been and where it is.
        EXPECT_TRUE(note->text().contains(SyncMain::logPath()));
        EXPECT_TRUE(note->text().contains(kept));
        EXPECT_TRUE(apptesting::grabToPng(window, "sync-log-kept-elsewhere"));
        apptesting::click(window, "closeSyncLogButton");
    });
    controller.viewSyncLog();
    EXPECT_TRUE(seams.modal.allRun());
    // SetUp removes only the log at its usual path, so this one is deleted here. Left behind, it
    // could be shown in the test that expects no log at all.
    QFile::remove(kept);
}

TEST_F(SyncControllerTest, AMissingLogIsSaidAndAnUnreadableOneShowsNothing)
{
    seams.alerts.expect("The synchronization log file cannot be opened.");
    controller.viewSyncLog();
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "The synchronization log file cannot be viewed because it has not been created yet.");

    QFile log(SyncMain::logPath());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // Not valid UTF-8: E9 starts a sequence of three bytes but is followed by a space, and FF does
    // not occur in UTF-8. The window must open with an empty view and not with part of the text or
    // replacement characters.
    log.write("<p>caf\xe9 \xff</p>");
    log.close();
    seams.modal.expect([&](QDialog& window) {
        EXPECT_TRUE(window.findChild<QTextBrowser*>("logView")->toPlainText().isEmpty());
        apptesting::click(window, "closeSyncLogButton");
    });
    controller.viewSyncLog();
    EXPECT_TRUE(seams.modal.allRun());
}
