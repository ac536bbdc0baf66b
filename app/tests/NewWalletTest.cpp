/*
 * Takes the New Wallet command from its panel to the file on disk, with file panels, alerts, modal
 * dialogs and the clock answered by scripted seams. A test queues its answers first and then
 * triggers the command, because the answers are used up while the command runs. Afterwards it
 * checks what was shown and, where the content matters, reopens the file through a
 * WalletDatabaseFile of its own. The tests share one path in the documents folder, cleared before
 * and after each of them. Validation is also tested directly on the password view, without a panel
 * around it.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/LaunchWalletController.h"
#include "app/MainMenu.h"
#include "app/NewWalletPasswordView.h"
#include "app/WalletApplication.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/BookmarkController.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// What one try types into the password view. noPassword stands for a click on the box, not for its
// final state, so it turns the box on only if it was off and the question is answered with Yes.
struct Entries {
    QString password;
    QString confirmation;
    QString hint;
    bool noPassword = false;
};

// Fills the password view as a person would.
void fillView(QWidget& view, const Entries& entries)
{
    apptesting::typeInto(view, "newPasswordField", entries.password);
    apptesting::typeInto(view, "confirmPasswordField", entries.confirmation);
    apptesting::typeInto(view, "passwordHintField", entries.hint);
    // The click comes last because a checked box disables the fields. It also raises the question
    // about turning the password off, so the caller must have queued an alert answer before.
    if (entries.noPassword)
        view.findChild<QCheckBox*>("noPasswordButton")->click();
}

// Makes the step that a scripted panel runs before it takes its answer. A failed ASSERT inside
// leaves only the step, and the test itself goes on.
apptesting::ScriptedFilePanels::Step fill(const Entries& entries)
{
    // Captured by value: callers pass a temporary, which is gone by the time the panel runs the
    // step.
    return [entries](const FilePanel& panel) {
        ASSERT_TRUE(panel.accessoryView);
        fillView(*panel.accessoryView, entries);
    };
}

class NewWalletTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QDir().mkpath(FolderUtilities::DocumentsFolder());
        path = QDir(FolderUtilities::DocumentsFolder()).filePath("New Wallet.wlt");
        // A file left here would stop the creation with the "Wallet Already Exists" alert.
        QFile::remove(path);
    }
    void TearDown() override
    {
        // Some tests end with a document still open on path, so the shell is closed before the
        // file is removed.
        closeShell();
        QFile::remove(path);
        ShellTest::TearDown();
    }
    WalletDocumentController& documents() { return app->documentController(); }
    NewWalletPasswordView& view() { return documents().newWalletPasswordView(); }
    // Creates through the New Wallet command and waits for the document.
    WalletDocument* create(QObject* sender = nullptr)
    {
        documents().newDocument(sender);
        // The document may be listed only some time after the command returns. On a timeout the
        // result is null, which callers must assert, and a listed document may still lack its
        // first category, so they wait for that separately.
        apptesting::waitUntil([&] { return !documents().documents().isEmpty(); }, 5000);
        return documents().documents().isEmpty() ? nullptr : documents().documents().first();
    }

    QString path;
};

TEST_F(NewWalletTest, ThePanelProposesANewWalletInDocuments)
{
    // A null answer stands for Cancel. The panel is still recorded, so its settings can be checked
    // without creating a wallet.
    seams.panels.answer(QString());
    documents().newDocument(nullptr);
    ASSERT_EQ(seams.panels.shown().size(), 1);
    const FilePanel& panel = seams.panels.shown().first();
    EXPECT_EQ(panel.kind, FilePanel::Kind::Save);
    EXPECT_EQ(panel.title, "New Wallet");
    EXPECT_EQ(panel.prompt, "Create");
    EXPECT_EQ(panel.nameFieldLabel, "Name as:");
    EXPECT_EQ(panel.fileName, "New Wallet.wlt");
    EXPECT_EQ(panel.directory, FolderUtilities::DocumentsFolder());
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"wlt"});
    // The panel does not ask about overwriting because an existing file is refused afterwards with
    // an alert of the program's own.
    EXPECT_FALSE(panel.confirmOverwrite);
    // isHidden() asks for the box's own state. isVisible() would be false for any child of a view
    // that is not on the screen, and would prove nothing.
    EXPECT_TRUE(view().findChild<QCheckBox*>("touchIDButton")->isHidden());
}

TEST_F(NewWalletTest, ValidationOrder)
{
    struct Case {
        Entries entries;
        bool valid;
        QString passwordError; // empty: hidden
        bool confirmError;
        // The object name of the field that must get the focus, or null where the focus is not
        // checked.
        const char* focus;
    };
    // The rows fix which error wins. An empty password is reported before the confirmation is
    // looked at, so an "x" in the confirmation is not called a mismatch. "pw1" alone puts the
    // error and the focus on the confirmation, while "pw1" against "pw2" reports under the
    // password and sends the focus back there.
    const QList<Case> cases = {
        {{"", "", "", false}, false, "Password cannot be empty.", false, "newPasswordField"},
        {{"", "x", "", false}, false, "Password cannot be empty.", false, "newPasswordField"},
        {{"pw1", "", "", false}, false, "", true, "confirmPasswordField"},
        {{"pw1", "pw2", "", false}, false, "Password and confirmation don't match.", false, "newPasswordField"},
        {{"pw1", "pw1", "", false}, true, "", false, nullptr},
    };
    view().show();
    for (const Case& c : cases) {
        // Starts each row from a reset view, so that an error label shown for the row before
        // cannot decide this one.
        view().initialize();
        fillView(view(), c.entries);
        EXPECT_EQ(view().validate(), c.valid) << c.entries.password.toStdString();
        auto* passwordError = view().findChild<QLabel*>("passwordErrorTextField");
        auto* confirmError = view().findChild<QLabel*>("passwordConfirmErrorTextField");
        EXPECT_EQ(!passwordError->isHidden(), !c.passwordError.isEmpty());
        if (!c.passwordError.isEmpty()) {
            EXPECT_EQ(passwordError->text(), c.passwordError);
        }
        EXPECT_EQ(!confirmError->isHidden(), c.confirmError);
        // This label has a single text, so it can be compared even in rows where it stays hidden.
        EXPECT_EQ(confirmError->text(), "Password confirmation cannot be empty.");
        if (c.focus) {
            // focusWidget() is the child of the view last given the focus, so the check does not
            // need the window to be active.
            EXPECT_EQ(view().focusWidget()->objectName(), c.focus);
        }
    }
    // The box makes any entries valid.
    seams.alerts.expect("Are you sure you want to turn off the password for this wallet?", 0);
    view().initialize();
    // "pw1" against "other" would be a mismatch if the box were not checked.
    fillView(view(), {"pw1", "other", "", true});
    EXPECT_TRUE(view().validate());
    view().hide();
}

TEST_F(NewWalletTest, DecliningTheNoPasswordQuestionKeepsTheTypedPasswords)
{
    view().initialize();
    apptesting::typeInto(view(), "newPasswordField", "pw1");
    apptesting::typeInto(view(), "confirmPasswordField", "pw1");
    auto* box = view().findChild<QCheckBox*>("noPasswordButton");
    // The number is the index of the button pressed: with "Yes" and "No", 1 declines and 0 agrees.
    seams.alerts.expect("Are you sure you want to turn off the password for this wallet?", 1);
    box->click();
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    const Alert& asked = seams.alerts.shown().first();
    EXPECT_EQ(asked.informativeText, "Turning off the password requirement for this wallet means that anyone may look "
                                     "at the information it contains. This is unsafe and not recommended.");
    EXPECT_EQ(asked.buttons, (QStringList{"Yes", "No"}));
    // A click toggles a check box by itself, so declining has to leave it unchecked again.
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(view().password(), "pw1");
    EXPECT_EQ(view().findChild<QLineEdit*>("confirmPasswordField")->text(), "pw1");
    EXPECT_TRUE(view().findChild<QLineEdit*>("newPasswordField")->isEnabled());

    seams.alerts.expect("Are you sure you want to turn off the password for this wallet?", 0);
    box->click();
    EXPECT_TRUE(box->isChecked());
    // With the box on, the view reports no password although "pw1" had been typed.
    EXPECT_EQ(view().password(), "");
    EXPECT_FALSE(view().findChild<QLineEdit*>("newPasswordField")->isEnabled());
    EXPECT_FALSE(view().findChild<QLineEdit*>("passwordHintField")->isEnabled());
    box->click(); // off again: no question
    EXPECT_TRUE(view().findChild<QLineEdit*>("newPasswordField")->isEnabled());
}

TEST_F(NewWalletTest, ANewWalletHasItsPasswordHintAndFirstCategory)
{
    // An invalid try keeps the panel up; the corrected entries create the wallet.
    seams.panels.answer(path, fill({"pw1", "pw2", "", false}));
    // Both answers serve the same command: the first is refused by the validation, and the panel
    // then takes the second.
    seams.panels.answer(path, fill({"pw1", "pw1", "my hint", false}));
    WalletDocument* document = create();
    ASSERT_TRUE(document);
    ASSERT_TRUE(apptesting::waitUntil([&] { return document->walletFile().categories().size() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(view().password(), ""); // not kept in the panel
    // The bookmark is filed under the wallet's path, and its data is that path in UTF-8.
    EXPECT_EQ(BookmarkController::getBookmarkDictionary().value(path), path.toUtf8());
    // Closed first, so that what follows is read from the file and not from the open document.
    document->close();

    WalletDatabaseFile wallet;
    // Opening without a password succeeds even for a protected wallet, and the hint can be read at
    // that point. The categories are loaded after the right password has been given.
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_FALSE(wallet.isNoPasswordWallet());
    EXPECT_EQ(wallet.passwordHint(), "my hint");
    // A wrong password must leave the wallet open for another try.
    EXPECT_FALSE(wallet.providePassword("wrong"));
    ASSERT_TRUE(wallet.providePassword("pw1"));
    ASSERT_TRUE(wallet.loadCategories());
    ASSERT_EQ(wallet.categories().size(), 1);
    EXPECT_EQ(wallet.categories().first()->name(), "My Cards");
    EXPECT_TRUE(wallet.security()->timeoutEnabled());
    wallet.close();
}

TEST_F(NewWalletTest, ANoPasswordWalletOpensWithoutAPrompt)
{
    // Queued before the panel's answer is used, since the question comes up while the step fills
    // the view.
    seams.alerts.expect("Are you sure you want to turn off the password for this wallet?", 0);
    seams.panels.answer(path, fill({"", "", "", true}));
    WalletDocument* document = create();
    ASSERT_TRUE(document);
    ASSERT_TRUE(apptesting::waitUntil([&] { return document->walletFile().categories().size() == 1; }));
    document->close();
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.isNoPasswordWallet());
    wallet.close();
}

TEST_F(NewWalletTest, OneClickOnTheInactivityBoxOfANewWalletTurnsTheAutoLockOn)
{
    seams.panels.answer(path, fill({"pw1", "pw1", "", false}));
    // A QPointer turns null when its object is deleted, which is how the end of the test sees the
    // document go.
    QPointer<WalletDocument> document = create();
    ASSERT_TRUE(document);
    ASSERT_TRUE(apptesting::waitUntil([&] { return document->walletFile().categories().size() == 1; }));
    ASSERT_NE(document->window(), nullptr);
    document->window()->show();
    // Runs inside the dialog's modal loop, during trigger() below, so the locals captured by
    // reference are still alive.
    seams.modal.expect([&](QDialog& dialog) {
        apptesting::click(dialog, "lockOptionsButton");
        auto* box = dialog.findChild<QCheckBox*>("inactivityBox");
        auto* minutes = dialog.findChild<QLineEdit*>("inactivityField");
        ASSERT_TRUE(box && minutes);
        // A new wallet's lock is on at 20 minutes, so the click turns it off ...
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(minutes->text(), "20");
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        EXPECT_FALSE(box->isChecked());
        // ... and the minutes typed then are for a lock that is on.
        minutes->selectAll();
        // Replaces the selected "20"; without the selection the digit would be added to it. Typing
        // also turns the box on again.
        QTest::keyClicks(minutes, "1");
        EXPECT_TRUE(box->isChecked());
        apptesting::click(dialog, "lockOptionsOKButton");
        apptesting::click(dialog, "doneButton");
    });
    QAction* securityManager = document->window()->menu().action("securityManagerAction");
    ASSERT_NE(securityManager, nullptr);
    securityManager->trigger();
    // If the dialog had not come up, the checks in the step would have been skipped without a
    // failure.
    EXPECT_TRUE(seams.modal.allRun());
    ASSERT_TRUE(document);
    // The limit is in minutes, whereas the test clock below is advanced in seconds.
    EXPECT_EQ(document->walletFile().security()->inactiveTimeOut(), 1);

    // The user's last input now; a minute later the wallet is still open, a second more and it closes.
    WalletApplication::instance()->setLastWalletEventTime(seams.clock.now());
    // One minute is 60 seconds, and exactly 60 is not yet past the limit; 61 is.
    seams.clock.advance(60);
    document->postWalletIdleNotification();
    // Gives a close that was wrongly started the chance to happen before the document is checked.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isClosed());
    seams.clock.advance(1);
    // The test posts no notification this time: the document must close and be deleted while the
    // wait runs.
    EXPECT_TRUE(apptesting::waitUntil([&] { return !document; }));
}

TEST_F(NewWalletTest, AnExistingFileIsNotReplaced)
{
    ASSERT_TRUE(makeWallet(path, "old"));
    // The lambda closes the file again before the command runs. If reading failed, the empty bytes
    // would not match the wallet compared at the end.
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The entries are valid, so only the existing file can stop the creation.
    seams.panels.answer(path, fill({"pw1", "pw1", "", false}));
    seams.alerts.expect("Wallet Already Exists");
    documents().newDocument(nullptr);
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "A wallet with this name already exists. Please choose a different name.");
    // Creation may finish after the command returns, so pending events run before the list is
    // checked for being empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(documents().documents().isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(NewWalletTest, OpeningRenewsABookmarkThatNoLongerResolves)
{
    ASSERT_TRUE(makeWallet(path, ""));
    BookmarkController bookmarks;
    // Files a bookmark under the wallet's path whose data leads to "gone.wlt", a file that was not
    // created.
    bookmarks.saveBookmark(QDir(FolderUtilities::DocumentsFolder()).filePath("gone.wlt").toUtf8(),
                           QUrl::fromLocalFile(path));
    bool opened = false;
    documents().openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](WalletDocument* document, bool, const std::optional<ErrorObject>&) { opened = document != nullptr; });
    // The completion may come later than the call, and it writes to a local variable, so the test
    // has to wait for it here.
    ASSERT_TRUE(apptesting::waitUntil([&] { return opened; }));
    EXPECT_EQ(documents().documents().first()->fileURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(BookmarkController::getBookmarkDictionary().value(path), path.toUtf8());
}

TEST_F(NewWalletTest, CancelReturnsToTheLaunchWindowOnlyWhenStartedThere)
{
    documents().showLaunchWalletWindow();
    LaunchWalletController* launch = documents().launchWalletController();
    ASSERT_TRUE(launch);
    auto* button = launch->findChild<QPushButton*>("newWalletButton");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isHidden()); // no recent wallets

    seams.panels.answer(QString());
    button->click();
    // Started from the launch window, so after the cancel that window is still showing.
    EXPECT_TRUE(documents().returnToLaunchWindowOnCancel());
    EXPECT_TRUE(launch->isVisible());

    // Closing only hides the window; the launch pointer and its button are used again below.
    launch->close();
    seams.panels.answer(QString());
    documents().newDocument(nullptr);
    EXPECT_FALSE(documents().returnToLaunchWindowOnCancel());
    EXPECT_FALSE(launch->isVisible());

    // With a recent wallet the button goes.
    documents().noteNewRecentDocumentURL(QUrl::fromLocalFile(path));
    documents().showLaunchWalletWindow();
    EXPECT_TRUE(button->isHidden());
    launch->close();
}

TEST_F(NewWalletTest, ScreenshotOfTheNewWalletPanel)
{
    // The program's own panel, with the password view embedded, rendered offscreen.
    AppSeams::setFilePanels(nullptr);
    view().initialize();
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.title = "New Wallet";
    panel.prompt = "Create";
    panel.nameFieldLabel = "Name as:";
    panel.directory = FolderUtilities::DocumentsFolder();
    panel.fileName = "New Wallet.wlt";
    panel.allowedFileTypes = {"wlt"};
    panel.accessoryView = &view();
    QString png;
    bool grabbed = false;
    // panel.run() blocks until the dialog ends, so the timer is set first and fires inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        apptesting::typeInto(view(), "newPasswordField", "pw1");
        // With no confirmation typed this fails on purpose, so that the picture includes an error
        // label.
        view().validate();
        grabbed = apptesting::grabToPng(*dialog, "new-wallet-panel", &png);
        // Closing counts as a cancel, which ends run() with a null path.
        dialog->close();
    });
    EXPECT_TRUE(panel.run().isNull());
    // Puts the scripted panels back before the fixture is torn down.
    AppSeams::setFilePanels(&seams.panels);
    EXPECT_TRUE(grabbed) << png.toStdString();
}

} // namespace
