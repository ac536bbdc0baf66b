/*
 * Drives the cloud setup wizard from its first page to its last against a fake cloud service, with
 * the parameterized tests run once for OneDrive and once for Google Drive. A test first puts
 * wallet files, stored accounts and cloud wallets in place, then opens the wizard inside
 * runManager's callback and clicks through its pages, and after that reads back the stored links,
 * the cards and the fake's files. The fake, the locations and the alert and panel seams are shared
 * by the steps of a test. Replies to alerts and panels must be queued before the click that raises
 * them, and pages that depend on a service's answer must be waited for.
 */
#include "AppTestSupport.h"
#include "CloudWizardTestSupport.h"
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "sync/delegate/SyncDelegate.h"
#include "sync/locations/Target.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "syncui/run/SyncRunner.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/SetupWizardWindow.h"
#include "walletdb/DefaultWalletPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <atomic>
#include <chrono>
#include <thread>

using namespace cloudwizardtesting;
using apptesting::click;
using apptesting::typeInto;
using Page = CloudServiceSyncSetupController::Page;

namespace {

// The location table's first column.
QStringList locationNames(QDialog& manager)
{
    // Reads the table's model on each call and keeps no copy, so it can be polled inside waitUntil
    // until a location that was just saved turns up in the manager's table.
    QAbstractItemModel& model = *manager.findChild<QTableView*>("locationTable")->model();
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// Another run's delegate that keeps that run going until released.
class HoldingDelegate : public Sync::SyncDelegate {
public:
    // Blocks the thread that reports progress, in steps of one millisecond, so the run can't get
    // past this call. The flag therefore has to be set from a different thread; the test that uses
    // this sets it from its own thread while the run is stuck here.
    bool reportProgress(int) override
    {
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
    std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    std::optional<std::wstring> iPhoneNotReady(const std::wstring&, unsigned) override { return std::nullopt; }
    std::optional<std::wstring> promptForPassword(const std::wstring&, bool) override { return std::nullopt; }
    // Atomic because the test's thread writes it while the held run's thread keeps reading it.
    // With a plain bool the loop above might never see the change.
    std::atomic<bool> released = false;
};

// Whether the service was asked for a listing of the application folder (or, on Google Drive, of its
// folders).
bool listingAsked(const clouddrivetesting::FakeCloudDrive& fake)
{
    // The two services list a folder through different requests. "/children" may stand anywhere in
    // the line, whereas the Drive form must be its beginning, as rfind with position 0 is a prefix
    // test. The question mark matters: "GET /drive/v2/files?q=x" counts as a listing, but "GET
    // /drive/v2/files/x", a request for one file, does not.
    for (const std::string& line : fake.apiRequests())
        if (line.find("/children") != std::string::npos || line.rfind("GET /drive/v2/files?", 0) == 0)
            return true;
    return false;
}

// The location name the wizard proposes after a fresh sign-in, for example "Fake User - Google
// Drive". The tests compare it with the name field, the last page and the stored links, so the
// separator must match the wizard's.
QString signedInName(const Service& service) { return QStringLiteral("Fake User - ") + service.name; }

} // namespace

// Adds nothing to its base; it exists so that these tests form a suite under their own name, which
// the instantiation near the end of the file refers to.
class CloudServiceSyncSetupTest : public CloudWizardTest {};

// The longest path through the wizard: welcome, browser sign-in, wallet list, password, folder
// panel, location name, first sync, last page. No account is stored beforehand, which is why the
// wizard opens on the welcome page and not on the list of accounts.
TEST_P(CloudServiceSyncSetupTest, FetchesACloudWalletIntoAChosenFolderAndRunsTheFirstSync)
{
    // Home carries a password and a hint, so choosing it leads through the password page.
    // notes.txt lies in the same cloud folder to prove that the wizard filters the listing: the
    // rows expected below are the two .cwlt files alone.
    putCloudWallet("Home.cwlt", "right", "the usual one", L"Visa");
    putCloudWallet("Work.cwlt", "", "", L"Desk");
    fake->uploadFromElsewhere("notes.txt", "not a wallet");
    const QString chosen = dir.filePath("Chosen");
    QDir().mkpath(chosen);
    const QString local = chosen + "/Home.wlt";

    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton, "cloud-service-sheet");
        // A failed ASSERT inside this lambda returns from the lambda only, not from the test. The
        // checks after runManager then still run and may report further failures that merely
        // follow from the first one.
        ASSERT_TRUE(wizard);
        EXPECT_EQ(wizard->windowTitle(), QString(service().name) + " Setup");
        EXPECT_EQ(pageOf(*wizard), Page::kWelcomePage);
        EXPECT_EQ(textOf(*wizard, "welcomeToServiceAccount"), QString("Welcome to %1 Sync!").arg(service().name));
        EXPECT_EQ(textOf(*wizard, "cloudLoginButton"), QString("Logon to %1").arg(service().name));
        wizard->resize(520, 360);
        QCoreApplication::processEvents();
        EXPECT_TRUE(apptesting::grabToPng(*wizard, "cloud-wizard-welcome"));

        // Sign-in through the browser, then the account's cloud wallets.
        click(*wizard, "cloudLoginButton");
        // Signing in leads directly to the cloud wallets here. The tests that hand runManager a
        // local wallet get the choose page at this point instead.
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        EXPECT_TRUE(wizard->findChild<QPushButton*>("cloudLoginButton")->isEnabled());
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView"), (QStringList{"Home.cwlt", "Work.cwlt"}));
        EXPECT_FALSE(shown(*wizard, "cloudWalletsWarningTextField"));
        EXPECT_FALSE(shown(*wizard, "checkingCloudTextField"));
        // Next with no row selected must stay on the page and show the warning, and selecting a
        // row must take the warning away again. Both are checked without waiting because no
        // service call is involved.
        click(*wizard, "cloudWalletsNextButton");
        EXPECT_TRUE(shown(*wizard, "cloudWalletsWarningTextField")) << "no row chosen";
        selectRow(*wizard, "cloudWalletsTableView", 0);
        EXPECT_FALSE(shown(*wizard, "cloudWalletsWarningTextField"));
        EXPECT_TRUE(apptesting::grabToPng(*wizard, "cloud-wizard-wallets"));

        // Its password, with its hint: a wrong one is refused on the page.
        click(*wizard, "cloudWalletsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kPasswordPage));
        EXPECT_EQ(textOf(*wizard, "passwordWalletNameField"), "Home");
        EXPECT_EQ(textOf(*wizard, "passwordHintValueTextField"), "the usual one");
        EXPECT_TRUE(shown(*wizard, "passwordHintLabelTextField"));
        typeInto(*wizard, "passwordWalletPasswordTextField", "wrong");
        click(*wizard, "passwordNextButton");
        // The verdict on the password doesn't come within the click, so the warning is waited for.
        // Once it shows, the page must still be the password page.
        ASSERT_TRUE(apptesting::waitUntil([&] { return shown(*wizard, "passwordWarningTextField"); }));
        EXPECT_EQ(pageOf(*wizard), Page::kPasswordPage);
        EXPECT_TRUE(apptesting::grabToPng(*wizard, "cloud-wizard-password"));
        typeInto(*wizard, "passwordWalletPasswordTextField", "right");
        EXPECT_FALSE(shown(*wizard, "passwordWarningTextField")) << "typing hides the warning";

        // The folder it goes into, then the location's name.
        seams.panels.answer(chosen);
        click(*wizard, "passwordNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        ASSERT_EQ(seams.panels.shown().size(), 1);
        const FilePanel& panel = seams.panels.shown().first();
        EXPECT_TRUE(panel.canChooseDirectories);
        EXPECT_FALSE(panel.canChooseFiles);
        EXPECT_EQ(panel.prompt, "Choose");
        EXPECT_EQ(panel.message, "Please choose the location where the downloaded wallet will be saved.");
        // The wallet is already on disk when the name page appears, so the download comes before
        // the link is named and saved, and the first sync then works on an existing local file.
        EXPECT_TRUE(QFile::exists(local));
        EXPECT_EQ(wizard->findChild<QLineEdit*>("locationNameTextField")->text(), signedInName(service()));

        // The first sync, with the wizard as the run's delegate.
        click(*wizard, "syncButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeWalletNameTextField"), local);
        EXPECT_EQ(textOf(*wizard, "completeSyncLocationTextField"), signedInName(service()));
        EXPECT_TRUE(apptesting::grabToPng(*wizard, "cloud-wizard-complete"));
        click(*wizard, "completeCloseButton");
        EXPECT_FALSE(wizard->isVisible());
        // Closing the wizard doesn't promise that the manager's table is up to date at once, so
        // the new location is polled for while the manager is still open.
        ASSERT_TRUE(apptesting::waitUntil([&] { return locationNames(manager).contains(signedInName(service())); }));
    });

    // Each stored link reads as target class, location name and a further field joined by bars,
    // for example "OneDriveTarget|Fake User - OneDrive|0". Comparing with a list of one also
    // proves that no second link was made.
    EXPECT_EQ(storedLinks(local), QStringList{QString(service().targetClass) + "|" + signedInName(service()) + "|0"});
    // A fresh setup loaded from storage, so the checks below see what was really saved and not
    // what the wizard still held in memory. It needs the same target classes as the wizard in
    // order to rebuild the target as its own type.
    SyncSetup stored{locations.targetClasses};
    stored.load();
    const auto target = std::dynamic_pointer_cast<CloudDriveTarget>(stored.targetLinksArray().at(0)->target);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->accountId().toStdString(), fake->accountIdOfSignIn());
    EXPECT_FALSE(target->refreshToken().isEmpty()) << "the token is kept, sealed with the keychain's key";
    EXPECT_FALSE(target->encryptedToken().contains(target->refreshToken()));
    // The local copy opens with "right", the password of the cloud wallet, so the download kept
    // the password and did not replace it with another one.
    EXPECT_EQ(cardNames(local, L"right"), (std::set<std::wstring>{L"Visa"}));
}

// Runs with Home.wlt really open in an application controller, because the sync has to work on a
// file the application is using. A stored account makes the wizard start on the accounts page, and
// "add" signs in to a further one.
TEST_P(CloudServiceSyncSetupTest, LinksTheOpenWalletAndCreatesItsCloudWallet)
{
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "pw"));
    RecordingServices services;
    AppController app(services.shell(), 40000);
    WalletDocumentController& documents = app.documentController();
    const QUrl url = QUrl::fromLocalFile(home);
    bool opened = false;
    // Opening finishes through a callback, so the flag is waited for before the manager runs. The
    // callback ignores the outcome and records only that the opening has ended.
    documents.openWallet(url, "pw", [&](bool, const std::optional<ErrorObject>&) { opened = true; });
    ASSERT_TRUE(apptesting::waitUntil([&] { return opened; }));
    // Serves two purposes: it brings up the accounts page as the first page, and its name is the
    // one that the duplicate check further down collides with.
    storedAccount("Saved account");

    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        EXPECT_EQ(pageOf(*wizard), Page::kCloudAccountsPage);
        click(*wizard, "addCloudAccountButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        EXPECT_TRUE(wizard->findChild<QRadioButton*>("chooseWalletSelectOpenWalletButton")->isChecked());
        EXPECT_EQ(textOf(*wizard, "chooseWalletOpenWalletTextField"), "Home.wlt");
        EXPECT_EQ(textOf(*wizard, "chooseWalletChooseCloudWalletButton"),
                  QString("Choose a wallet that is on %1.").arg(service().name));
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));

        // The name is checked before anything is saved.
        typeInto(*wizard, "locationNameTextField", "");
        click(*wizard, "syncButton");
        EXPECT_EQ(textOf(*wizard, "locationNameErrorTextField"), "Please enter a location name.");
        EXPECT_TRUE(shown(*wizard, "locationNameErrorTextField"));
        // Differs from the stored "Saved account" only in case, so being refused shows that
        // location names are compared without regard to case. Typing must also clear the error
        // left by the previous attempt.
        typeInto(*wizard, "locationNameTextField", "saved ACCOUNT");
        EXPECT_FALSE(shown(*wizard, "locationNameErrorTextField"));
        click(*wizard, "syncButton");
        EXPECT_EQ(textOf(*wizard, "locationNameErrorTextField"),
                  "Please enter a different location name because this one is already being used.");
        EXPECT_EQ(pageOf(*wizard), Page::kLocationNamePage);
        typeInto(*wizard, "locationNameTextField", "Mine");
        click(*wizard, "syncButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeSyncLocationTextField"), "Mine");
        EXPECT_EQ(textOf(*wizard, "completeTitleTextField"), "Sync is set up.");
        EXPECT_FALSE(shown(*wizard, "completeFirstSyncFailedTextField"));
        click(*wizard, "completeCloseButton");
    });
    EXPECT_TRUE(fake->cloudFile("Home.cwlt")) << "the first sync made the cloud wallet";
    EXPECT_EQ(storedLinks(home), QStringList{QString(service().targetClass) + "|Mine|0"});
    // Reopening the document happens some time after the last page, so it is polled for. Reading
    // it once right after runManager returned could come too early.
    EXPECT_TRUE(apptesting::waitUntil([&] { return documents.documentForURL(url) != nullptr; }))
        << "the wallet is open again after the run";
    documents.closeAllDocuments();
}

// Without a keyring the token could only be kept in clear: the wizard says what to install or
// unlock, stores nothing, and goes on once the keyring answers.
TEST_P(CloudServiceSyncSetupTest, WithoutAKeyringTheWizardSaysSoAndStoresNothing)
{
    // Same starting point as the previous test: an open wallet plus a stored account, so the path
    // to the name page is accounts, sign-in, choose page.
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "pw"));
    RecordingServices services;
    AppController app(services.shell(), 40000);
    WalletDocumentController& documents = app.documentController();
    const QUrl url = QUrl::fromLocalFile(home);
    bool opened = false;
    documents.openWallet(url, "pw", [&](bool, const std::optional<ErrorObject>&) { opened = true; });
    ASSERT_TRUE(apptesting::waitUntil([&] { return opened; }));
    storedAccount("Saved account");

    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        click(*wizard, "addCloudAccountButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        typeInto(*wizard, "locationNameTextField", "Mine");

        // Replaces both halves of token sealing. The sealing half fails the way a desktop without
        // a secret service does: it fills in the error and returns no sealed text. The error's
        // description is what the alert must quote later on, so its wording and the check for
        // "org.freedesktop.secrets was not provided" belong together.
        setTokenSealingForTesting({[](const QString&, const QString&, ErrorObject* error) {
                                       *error = ErrorObject("NSOSStatusErrorDomain", -67585,
                                                            {{ErrorObject::localizedDescriptionKey,
                                                              "The name org.freedesktop.secrets was not provided"}});
                                       return QString();
                                   },
                                   [](const QString&, const QString&, ErrorObject*) { return QString(); }});
        seams.alerts.expect(QString("Kestrin cannot keep the sign-in to %1.").arg(service().name));
        click(*wizard, "syncButton");
        // Put back directly after the click and before the first ASSERT, since a failed ASSERT
        // leaves the lambda and would let the failing pair live on into later tests. This works
        // because the wizard seals the token within the click; if sealing moved to a later event,
        // the replacement would be gone before it was used.
        setTokenSealingForTesting({});
        ASSERT_TRUE(seams.alerts.allAnswered());
        const QString advice = seams.alerts.shown().last().informativeText;
        EXPECT_TRUE(advice.contains("org.freedesktop.secrets was not provided")) << advice.toStdString();
        EXPECT_TRUE(advice.contains("gnome-keyring")) << advice.toStdString();
        EXPECT_TRUE(advice.contains("unlocked")) << advice.toStdString();
        EXPECT_EQ(pageOf(*wizard), Page::kLocationNamePage);
        EXPECT_TRUE(storedLinks(home).isEmpty()) << "nothing stored";

        // Stored now; its first sync fails, and the last page says so rather than that all is done.
        fake->failNextUpload(500);
        click(*wizard, "syncButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeTitleTextField"), "Sync is set up, but the first sync failed.");
        EXPECT_TRUE(shown(*wizard, "completeFirstSyncFailedTextField"));
        EXPECT_TRUE(apptesting::grabToPng(*wizard, QString("cloud-wizard-first-sync-failed-%1").arg(service().name)));
        click(*wizard, "completeCloseButton");
    });
    // A failed first sync doesn't take the link back: the setup stays stored and can be synced
    // later.
    EXPECT_EQ(storedLinks(home), QStringList{QString(service().targetClass) + "|Mine|0"});
    EXPECT_TRUE(apptesting::waitUntil([&] { return documents.documentForURL(url) != nullptr; }));
    documents.closeAllDocuments();
}

// A sign-in that ends without authorizing Kestrin is no error to present, but the welcome page says
// why, in the words the service gave: the account refused after the browser's consent, or the
// browser said "Authentication Complete" and the token exchange was refused.
TEST_P(CloudServiceSyncSetupTest, ASignInThatDoesNotAuthorizeSaysWhyOnThePageAndMayBeTriedAgain)
{
    putCloudWallet("Home.cwlt", "", "", L"Visa");
    // Each case pairs the fake's method that arms a single refusal with the text the page has to
    // contain for it. The refusals are held as pointers to member functions so that one loop can
    // run the same checks for both.
    const struct {
        const char* what;
        void (clouddrivetesting::FakeCloudDrive::*refuse)();
        const char* cause;
    } cases[] = {
        {"the account read", &clouddrivetesting::FakeCloudDrive::refuseNextAccountRead, ""},
        {"the token exchange", &clouddrivetesting::FakeCloudDrive::refuseNextTokenExchange, "invalid_grant"},
    };
    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        auto* login = wizard->findChild<QPushButton*>("cloudLoginButton");
        EXPECT_FALSE(shown(*wizard, "loginFailureTextField"));
        // Both refusals run in the same wizard without reopening it, so the second round also
        // proves that the first one left the page usable and that its message is removed when a
        // new attempt starts.
        for (const auto& refused : cases) {
            ((*fake).*refused.refuse)();
            click(*wizard, "cloudLoginButton");
            // The login button is disabled as long as a sign-in is under way, and its coming back
            // is the signal that the attempt has ended. It has to be seen disabled first, or the
            // wait below could succeed before anything had happened.
            EXPECT_FALSE(login->isEnabled()) << refused.what;
            EXPECT_FALSE(shown(*wizard, "loginFailureTextField")) << "a new sign-in clears the last one's cause";
            ASSERT_TRUE(apptesting::waitUntil([&] { return login->isEnabled(); })) << refused.what;
            EXPECT_EQ(pageOf(*wizard), Page::kWelcomePage) << refused.what;
            EXPECT_TRUE(seams.alerts.shown().isEmpty()) << refused.what;
            EXPECT_TRUE(shown(*wizard, "loginFailureTextField")) << refused.what;
            const QString said = textOf(*wizard, "loginFailureTextField");
            EXPECT_TRUE(said.startsWith(QString("Kestrin could not sign in to %1: ").arg(service().name)))
                << said.toStdString();
            EXPECT_TRUE(said.contains(refused.cause)) << said.toStdString();
        }
        EXPECT_TRUE(apptesting::grabToPng(*wizard, QString("cloud-wizard-sign-in-refused-%1").arg(service().name)));

        // The next sign-in goes through.
        click(*wizard, "cloudLoginButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView"), QStringList{"Home.cwlt"});
        click(*wizard, "cloudWalletsCancelButton");
    });
}

// The account signed in to is taken for a stored one whose id differs only in case, but no link of
// the open wallet names it exactly: the wizard says so, keeps the page and saves nothing.
TEST_P(CloudServiceSyncSetupTest, ASignedInAccountStoredUnderAnotherCaseCannotBeSetUp)
{
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "", "", "Mine"));
    // Stores the very id the fake will sign in with, but in upper case. A comparison that ignores
    // case finds this account, while an exact one doesn't, and that disagreement is what the test
    // is about.
    storedAccount("Saved account", QString(), QString::fromStdString(fake->accountIdOfSignIn()).toUpper());
    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        click(*wizard, "addCloudAccountButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        seams.alerts.expect("Unable to Set Up Sync");
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        // The message names the location after the user who signed in, "Fake User", and not after
        // the stored account, "Saved account".
        EXPECT_EQ(seams.alerts.shown().last().informativeText,
                  "Unable to set up the wallet Home.wlt to sync with the existing sync location named Fake User.");
        EXPECT_EQ(pageOf(*wizard), Page::kChooseWalletPage);
        click(*wizard, "chooseWalletCancelButton");
        EXPECT_FALSE(wizard->isVisible());
    });
    EXPECT_TRUE(storedLinks(home).isEmpty());
    EXPECT_FALSE(fake->cloudFile("Home.cwlt"));
}

// The stored account is linked to Work.wlt, so after signing in again the wizard has to decide
// whether Work.cwlt is already taken. The refresh is refused twice, once to cancel the alert and
// once to accept it.
TEST_P(CloudServiceSyncSetupTest, AStoredAccountThatLostItsAuthorizationSignsInAgain)
{
    const QString work = dir.filePath("Work.wlt");
    ASSERT_TRUE(makeWalletWithCard(work, "pw"));
    storedAccount("Saved account", work);
    putCloudWallet("Home.cwlt", "", "", L"Visa");
    putCloudWallet("Work.cwlt", "", "", L"Desk");

    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        EXPECT_EQ(pageOf(*wizard), Page::kCloudAccountsPage);
        EXPECT_EQ(rowsOf(*wizard, "cloudAccountsTableView"), QStringList{"Saved account"});
        click(*wizard, "cloudAccountsNextButton");
        EXPECT_TRUE(shown(*wizard, "cloudAccountsWarningTextField"));
        selectRow(*wizard, "cloudAccountsTableView", 0);
        EXPECT_FALSE(shown(*wizard, "cloudAccountsWarningTextField"));

        // Cancel in the alert returns to the accounts.
        const QString unauthorized =
            "Kestrin is not authorized to access this account.  You'll need to login again to allow Kestrin access.";
        // Holds for a single refresh, so it must be armed anew before each attempt. The number
        // given with the expected alert picks the button: 1 is Cancel here and 0 is OK.
        fake->revokeNextRefresh();
        seams.alerts.expect("Unauthorized", 1);
        click(*wizard, "cloudAccountsNextButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        EXPECT_EQ(seams.alerts.shown().last().informativeText, unauthorized);
        EXPECT_EQ(pageOf(*wizard), Page::kCloudAccountsPage);

        // OK signs in afresh, and the account's wallets follow; the one this account already syncs
        // is shown but cannot be chosen.
        fake->revokeNextRefresh();
        seams.alerts.expect("Unauthorized", 0);
        click(*wizard, "cloudAccountsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        QList<bool> enabled;
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView", &enabled), (QStringList{"Home.cwlt", "Work.cwlt"}));
        // Work.cwlt is blocked only if the new sign-in yields the account that Work.wlt is linked
        // with. With equal ids the list is true, false; with different ids the link belongs to
        // another account, so both rows are free and the list is true, true.
        EXPECT_EQ(enabled, (QList<bool>{true, fake->accountIdOfSignIn() != clouddrivetesting::kAccountId}));
        click(*wizard, "cloudWalletsCancelButton");
        EXPECT_FALSE(wizard->isVisible());
    });
}

// Uses the stored account's authorization, so no sign-in takes place. Work.cwlt counts as already
// syncing because Work.wlt is linked with this account; Home.cwlt is free and is fetched.
TEST_P(CloudServiceSyncSetupTest, TheWalletsOfTheStoredAccountAndTheOnesItSyncsAlready)
{
    const QString work = dir.filePath("Work.wlt");
    ASSERT_TRUE(makeWalletWithCard(work, "pw"));
    storedAccount("Saved account", work);
    putCloudWallet("Home.cwlt", "", "", L"Visa");
    putCloudWallet("Work.cwlt", "", "", L"Desk");
    const QString chosen = dir.filePath("Chosen");
    QDir().mkpath(chosen);

    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        selectRow(*wizard, "cloudAccountsTableView", 0);
        click(*wizard, "cloudAccountsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        QList<bool> enabled;
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView", &enabled), (QStringList{"Home.cwlt", "Work.cwlt"}));
        EXPECT_EQ(enabled, (QList<bool>{true, false}));
        // Picks the disabled row on purpose: Next has to refuse it too, so the protection doesn't
        // rest on the table's greyed-out look alone.
        selectRow(*wizard, "cloudWalletsTableView", 1);
        click(*wizard, "cloudWalletsNextButton");
        EXPECT_TRUE(shown(*wizard, "cloudWalletsWarningTextField")) << "a wallet already syncing is refused";

        // A cloud wallet without password goes straight to the folder; the account is known, so
        // the link is saved without a name page and the first sync runs.
        selectRow(*wizard, "cloudWalletsTableView", 0);
        seams.panels.answer(chosen);
        click(*wizard, "cloudWalletsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeSyncLocationTextField"), "Saved account");
        click(*wizard, "completeCloseButton");
    });
    EXPECT_EQ(storedLinks(chosen + "/Home.wlt"), QStringList{QString(service().targetClass) + "|Saved account|0"});
    // A wallet without a password of its own is opened with the library's default password, so
    // that is what reads the downloaded copy.
    EXPECT_EQ(cardNames(chosen + "/Home.wlt", DBWallet::defaultWalletPassword()), (std::set<std::wstring>{L"Visa"}));
}

// Contrasts two outcomes in one wizard: an account with nothing to set up leads back to the
// accounts, while cancelling the folder panel closes the wizard.
TEST_P(CloudServiceSyncSetupTest, RefusalsEndOrKeepTheWizardAsTheUserExpects)
{
    storedAccount("Saved account");
    runManager("", [&](QDialog& manager) {
        // No wallets in the account: the alert, then the accounts again.
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        selectRow(*wizard, "cloudAccountsTableView", 0);
        seams.alerts.expect("No Wallets");
        click(*wizard, "cloudAccountsNextButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        EXPECT_EQ(seams.alerts.shown().last().informativeText,
                  "There are no wallets to set up.  Either there are no wallets present or all the wallets are "
                  "already set up to sync.");
        EXPECT_EQ(pageOf(*wizard), Page::kCloudAccountsPage);

        // Cancelling the folder panel ends the wizard.
        putCloudWallet("Home.cwlt", "", "", L"Visa");
        // The account row is still selected from the first attempt, so Next works without choosing
        // it again. The listing is fetched anew, which is how the wallet added a moment ago
        // appears.
        click(*wizard, "cloudAccountsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        selectRow(*wizard, "cloudWalletsTableView", 0);
        seams.panels.answer(QString());
        // The wizard may be deleted once it ends, and a raw pointer would then dangle. QPointer
        // turns null on deletion, so the wait accepts either a deleted wizard or a hidden one.
        const QPointer<SetupWizardWindow> ending(wizard);
        click(*wizard, "cloudWalletsNextButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return !ending || !ending->isVisible(); }));
    });
    EXPECT_TRUE(storedLinks("").isEmpty());
}

TEST_P(CloudServiceSyncSetupTest, AServiceThatStopsAnsweringShowsItsErrorAndGoesBack)
{
    storedAccount("Saved account");
    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        selectRow(*wizard, "cloudAccountsTableView", 0);
        fake->stop();
        seams.alerts.expect(QString());
        click(*wizard, "cloudAccountsNextButton");
        // Read without waiting: the click itself has to bring up the waiting page, while the
        // failure arrives later through the event loop and leads back to the accounts.
        EXPECT_EQ(pageOf(*wizard), Page::kWaitingPage);
        EXPECT_EQ(textOf(*wizard, "waitingPromptTextField"), QString("Accessing %1...").arg(service().name));
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudAccountsPage));
        EXPECT_TRUE(seams.alerts.allAnswered());

        // Cancel while waiting ends the wizard, and the late answer shows nothing.
        click(*wizard, "cloudAccountsNextButton");
        click(*wizard, "waitingCancelButton");
        EXPECT_FALSE(wizard->isVisible());
        // The test stays until the abandoned request has finished, so that its late answer comes
        // while the wizard's surroundings still exist and would show up if it did anything.
        ASSERT_TRUE(apptesting::waitUntil([&] { return fake->windowRequestsUnderWay() == 0; }));
    });
}

TEST_P(CloudServiceSyncSetupTest, AServiceThatGoesSilentKeepsTheWaitingPageUntilCancel)
{
    storedAccount("Saved account");
    fake->silenceListings();
    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        selectRow(*wizard, "cloudAccountsTableView", 0);
        click(*wizard, "cloudAccountsNextButton");
        // The account answers; its wallet list never comes.
        ASSERT_TRUE(apptesting::waitUntil([&] { return listingAsked(*fake); }));
        // Handles whatever events are already pending, so the check that follows would notice a
        // wizard that left the waiting page before its list arrived.
        QCoreApplication::processEvents();
        EXPECT_EQ(pageOf(*wizard), Page::kWaitingPage);
        EXPECT_TRUE(shown(*wizard, "waitingProgressIndicator"));
        click(*wizard, "waitingCancelButton");
        EXPECT_FALSE(wizard->isVisible());
    });
    // The service goes away: the request it held open fails and lets its cache go.
    fake->stop();
    ASSERT_TRUE(apptesting::waitUntil([&] { return fake->windowRequestsUnderWay() == 0; }));
}

TEST_P(CloudServiceSyncSetupTest, AWalletSyncsWithOneCloudAccountOnly)
{
    // The open wallet already syncs with another account: the choose page refuses it.
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "", "", "Mine"));
    // Links Home.wlt with the stored account. Both halves of the test build on that link: the
    // first meets it through the open wallet, the second through a download that would land on the
    // same file.
    storedAccount("Saved account", home);
    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        click(*wizard, "addCloudAccountButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        seams.alerts.expect("Already Syncing With Cloud");
        click(*wizard, "chooseWalletNextButton");
        EXPECT_EQ(seams.alerts.shown().last().informativeText,
                  "The wallet, Home.wlt, is already set up to sync with Saved account.\r\n\r\nA wallet can only sync "
                  "with one Cloud Sync account.  If you'd like to sync it with a different Cloud Sync account then use "
                  "the Sync Manager to first turn off syncing with Saved account.");
        EXPECT_EQ(pageOf(*wizard), Page::kChooseWalletPage);
        click(*wizard, "chooseWalletCancelButton");
    });

    // Fetching the cloud wallet of another account into the folder of that file: the user is asked
    // twice; No keeps the panel, Yes turns the old link off before the new one is made.
    putCloudWallet("Home.cwlt", "", "", L"Visa");
    // The folder that already holds Home.wlt. Home.cwlt would be saved there as Home.wlt, and that
    // clash is what raises the question about the existing file.
    const QString folder = QString::fromStdString(dir.path().string());
    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        click(*wizard, "addCloudAccountButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        selectRow(*wizard, "cloudWalletsTableView", 0);
        // Three rounds, in the order they are asked. First the folder, then No to using the
        // existing file, which opens the panel again. Next the folder, Yes to the file, but No to
        // moving the sync, which opens it once more. Last the folder and Yes to both. That takes
        // three panel answers and five alert answers; changing their order would answer the wrong
        // question.
        seams.panels.answer(folder);
        seams.alerts.expect("Use Existing File?", 1);
        seams.panels.answer(folder);
        seams.alerts.expect("Use Existing File?", 0);
        seams.alerts.expect("Already Syncing With Cloud Account", 1);
        seams.panels.answer(folder);
        seams.alerts.expect("Use Existing File?", 0);
        seams.alerts.expect("Already Syncing With Cloud Account", 0);
        click(*wizard, "cloudWalletsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        // Searched by title because the list also holds the alerts of the first half and the
        // questions about the existing file. The title occurs twice and the first occurrence is
        // taken.
        const auto asked =
            std::find_if(seams.alerts.shown().begin(), seams.alerts.shown().end(),
                         [](const Alert& alert) { return alert.messageText == "Already Syncing With Cloud Account"; });
        ASSERT_NE(asked, seams.alerts.shown().end());
        // The question names the new account without its service: section cuts "Fake User -
        // OneDrive" at " - " and keeps the first piece, "Fake User".
        EXPECT_EQ(asked->informativeText,
                  QString("The wallet 'Home.wlt' can only be set up to sync with one Cloud Sync account. It is "
                          "already syncing with Saved account.\r\n\r\nWould you like to turn off syncing with Saved "
                          "account and turn on syncing with %1?")
                      .arg(signedInName(service()).section(" - ", 0, 0)));

        // Escape during the first sync is its Cancel: the run stops; the last page follows.
        click(*wizard, "syncButton");
        // Called before the sync had a chance to finish. The window must stay visible, since
        // stopping takes its course and the last page still has to appear; closing at once would
        // abandon a run in progress.
        wizard->reject();
        EXPECT_TRUE(wizard->isVisible());
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        click(*wizard, "completeCloseButton");
    });
    // A single link under the new name shows that the one to "Saved account" was removed and not
    // merely joined by a second.
    EXPECT_EQ(storedLinks(home), QStringList{QString(service().targetClass) + "|" + signedInName(service()) + "|0"});
    EXPECT_EQ(cardNames(home, DBWallet::defaultWalletPassword()), (std::set<std::wstring>{L"Mine"}))
        << "the existing file was kept, not replaced by the cloud wallet";
}

// Enters the wizard through the manager's download button instead of the service sheet. The
// account is the row selected in the table, so the wizard skips its accounts page and starts by
// waiting for that account's wallets.
TEST_P(CloudServiceSyncSetupTest, DownloadOnAnAccountOpensTheWizardForIt)
{
    storedAccount("Saved account");
    putCloudWallet("Home.cwlt", "", "", L"Visa");
    runManager("", [&](QDialog& manager) {
        auto* table = manager.findChild<QTableView*>("locationTable");
        table->selectRow(0);
        auto* download = manager.findChild<QPushButton*>("downloadButton");
        ASSERT_TRUE(download->isEnabled());
        download->click();
        SetupWizardWindow* wizard = wizardOn(manager);
        ASSERT_TRUE(wizard);
        EXPECT_EQ(pageOf(*wizard), Page::kWaitingPage);
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView"), QStringList{"Home.cwlt"});
        // Cancel on the first page the wizard showed ends it.
        click(*wizard, "cloudWalletsCancelButton");
        EXPECT_FALSE(wizard->isVisible());
    });
}

TEST_P(CloudServiceSyncSetupTest, ASignInThatCannotStartShowsItsErrorAndTheOpenWalletMayTakeACloudWallet)
{
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "", "", "Mine"));
    putCloudWallet("Work.cwlt", "", "", L"Desk");
    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        fake->refuseToStartRequests();
        seams.alerts.expect(QString());
        click(*wizard, "cloudLoginButton");
        EXPECT_FALSE(wizard->findChild<QPushButton*>("cloudLoginButton")->isEnabled()) << "one sign-in at a time";
        // The refusal is reported after the click has returned, so the alert is waited for; by
        // then the button must be usable again for another try.
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        EXPECT_TRUE(wizard->findChild<QPushButton*>("cloudLoginButton")->isEnabled());
        EXPECT_EQ(pageOf(*wizard), Page::kWelcomePage);
    });

    // With the service answering again, the cloud-wallet radio of the choose page lists the
    // account's wallets even though a wallet is open. (The old fake goes first: it uninstalls its
    // caches.)
    fake.reset();
    fake = service().make();
    // The locations still point at the caches of the fake that was just destroyed, so they must be
    // given the new one's before the manager runs again. The cloud wallet is put there again as
    // well, because the files live in the fake.
    locations.cloudDriveCaches = fake->windowCaches();
    putCloudWallet("Work.cwlt", "", "", L"Desk");
    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        click(*wizard, "cloudLoginButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        wizard->findChild<QRadioButton*>("chooseWalletChooseCloudWalletButton")->click();
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView"), QStringList{"Work.cwlt"});
        click(*wizard, "cloudWalletsCancelButton");
    });
}

TEST_P(CloudServiceSyncSetupTest, AFirstSyncThatCannotStartLeavesItsErrorOnTheSyncingPage)
{
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "", "", "Mine"));
    // A second runner, with a setup of its own, occupies the sync so that the wizard's run is
    // turned down. These objects are declared before the runner that uses them, so they are
    // destroyed after it.
    SyncSetup otherSetup{locations.targetClasses};
    HoldingDelegate holding;
    CurrentDocuments documents;
    // The setup lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would try to free a local variable.
    SyncRunner other(locations, std::shared_ptr<SyncSetup>(&otherSetup, [](SyncSetup*) {}), nullptr, documents);
    bool otherEnded = false;
    // No links are needed, since the run only has to be under way: the holding delegate keeps it
    // at its first progress report. Its start is asserted because without it the wizard's sync
    // would simply succeed.
    ASSERT_TRUE(other.runSyncWithWalletTargetLinks({}, &holding, false, false, nullptr,
                                                   [&](SyncResult) { otherEnded = true; }));
    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, service().serviceButton);
        ASSERT_TRUE(wizard);
        click(*wizard, "cloudLoginButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        seams.alerts.expect(QString());
        click(*wizard, "syncButton");
        // Checked directly after the click, with no wait, because the refusal comes back from the
        // attempt to start. The page has already changed to the syncing page by then and stays
        // there.
        EXPECT_TRUE(seams.alerts.allAnswered()) << "the driver's refusal is shown";
        EXPECT_EQ(pageOf(*wizard), Page::kSyncingPage);
        // The other run must end before the test does, as it still uses the delegate and the flag
        // that live on this stack. Releasing it doesn't restart the wizard's sync.
        holding.released = true;
        ASSERT_TRUE(apptesting::waitUntil([&] { return otherEnded; }));
        // The run never started: Cancel ends the wizard, and the link made stays saved.
        click(*wizard, "syncingCancelButton");
        EXPECT_FALSE(wizard->isVisible());
    });
    // The link is stored before the run is attempted, so it survives the refusal, whereas the
    // cloud wallet, which the first sync would have created, is absent.
    EXPECT_EQ(storedLinks(home), QStringList{QString(service().targetClass) + "|" + signedInName(service()) + "|0"});
    EXPECT_FALSE(fake->cloudFile("Home.cwlt"));
}

// Each entry gives the display name, the stored target class, the object name of the sheet's
// button and the function that makes the fake. The suffix is chosen by position because test names
// may not contain the space in "Google Drive". Swapping the entries would mislabel the results,
// and a third one would get a duplicate name unless the lambda is extended.
INSTANTIATE_TEST_SUITE_P(Services, CloudServiceSyncSetupTest,
                         ::testing::Values(Service{"OneDrive", "OneDriveTarget", "oneDriveServiceButton",
                                                   &clouddrivetesting::makeFakeOneDrive},
                                           Service{"Google Drive", "GDriveTarget", "gdriveServiceButton",
                                                   &clouddrivetesting::makeFakeGoogleDrive}),
                         [](const auto& info) { return std::string(info.index == 0 ? "OneDrive" : "GoogleDrive"); });

// Needs neither a wizard nor a fake, as the translation is a static function. Code -1009 gets the
// application's own sentence, while -1001 from the same domain keeps its code, so the choice
// depends on the code and not on the domain alone.
TEST(CloudServiceSyncSetupErrors, ANoConnectionFailureIsPresentedAsTheApplicationsOwn)
{
    const ErrorObject notConnected(QStringLiteral("NSURLErrorDomain"), -1009);
    EXPECT_EQ(CloudServiceSyncSetupController::willPresentError(notConnected).localizedDescription(),
              "There is no Internet connection.");
    const ErrorObject other(QStringLiteral("NSURLErrorDomain"), -1001);
    EXPECT_EQ(CloudServiceSyncSetupController::willPresentError(other).code(), -1001);
}
