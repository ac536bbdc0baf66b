/*
 * Runs the Dropbox set-up wizard from the sync manager through sign-in, choice of wallet, naming
 * and first sync, and through its cancelled and failing paths. The wizard talks to a fake server,
 * signs in through a fake browser and keeps its credentials in a real keyring store, while
 * accounts and links are checked in the stored set-up. Each test calls startDropbox before it
 * stores accounts, uploads wallets or opens the manager, because these need the server and its
 * endpoints. Tests that leave credentials behind remove them at their end, since the keyring is
 * not part of the scratch folder.
 */
#include "AppTestSupport.h"
#include "ApplicationState.h"
#include "CloudWizardTestSupport.h"
#include "CurrentDocuments.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/WalletDocumentController.h"
#include "program/DropboxKeychainStore.h"
#include "rest/testing/CountingHTTPClient.h"
#include "rest/testing/FakeBrowser.h"
#include "rest/testing/FakeDropboxServer.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/dropbox/DropboxClientsManager.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/DropboxSyncSetupController.h"
#include "syncui/wizards/SetupWizardWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QUuid>

#include <cstdlib>

using namespace cloudwizardtesting;
using apptesting::click;
using apptesting::typeInto;
using Page = CloudServiceSyncSetupController::Page;

namespace {

const char* const appKey = "q8nd2kr7vmx4zte";

// The wizard against the fake Dropbox on 127.0.0.1, signed in through the fake browser, with the
// credentials in the private keyring the test program runs with.
class DropboxSyncSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes before anything is touched and leaves SetUp at once; the test body is
        // then not run, but TearDown still is.
        if (std::getenv("KESTRIN_KEYRING_MISSING"))
            GTEST_SKIP() << "No private keyring";
        resetApplicationState();
        Sync::CloudWalletView::setNewContainerIterationsForTesting(1000);
    }
    void TearDown() override
    {
        // The clients manager is a singleton, so the endpoints and client factory set by a test
        // would otherwise stay in force for the next one.
        DropboxClientsManager::shared().resetForTesting();
        resetApplicationState();
    }

    // The Dropbox account the fake serves, under that display name and e-mail.
    void startDropbox(const std::string& displayName = "Ann", const std::string& email = "ann@example.com")
    {
        // The server knows the same account id that storedAccount writes, so a sign-in and a
        // stored account mean the same account.
        dropbox = std::make_unique<resttesting::FakeDropboxServer>(appKey, account.toStdString(), displayName, email);
        // The consent is decided when the page is opened, from the address the wizard asked for.
        // This lets a test refuse it later with refuseNextConsent without replacing the handler.
        browser.onOpen([this](const resttesting::FakeBrowser& opened) {
            return dropbox->consentRedirectTarget(opened.openedUrl());
        });
        DropboxClientsManager& manager = DropboxClientsManager::shared();
        // Reset first, then the key, endpoints and client factory: a reset after them would undo
        // the set-up.
        manager.resetForTesting();
        manager.setupWithAppKey(appKey);
        manager.setEndpoints(DropboxEndpoints::allAt(QString::fromStdWString(dropbox->base())));
        // The factory holds its own copy of the counter handle, so it does not depend on the
        // fixture while clients are being made. The count lets a test wait until no request is
        // under way.
        manager.setHTTPClientFactory([requests = requestsUnderWay] {
            return cpplib::TCRefPtr<cpprestlib::HTTPClient>(new resttesting::CountingHTTPClient(requests));
        });
    }

    void runManager(const QString& walletPath, const std::function<void(QDialog&)>& script)
    {
        runSyncManager(seams, controller, walletPath, script);
    }

    // A stored account of the fake whose credentials are in the keyring (a finished sign-in).
    std::shared_ptr<DropboxTarget> storedAccount(const QString& name, const QString& linkedWallet = QString(),
                                                 bool revoked = false)
    {
        // Builds the state a finished sign-in leaves, without the browser: tokens the fake has
        // issued go into the keyring, and the target that refers to them goes into the stored
        // set-up. Because no page is opened here, browser.openCount() counts only the wizard's own
        // sign-ins.
        DropboxCredentials credentials;
        credentials.accountId = account;
        credentials.refreshToken = QString::fromStdString(dropbox->lastRefreshToken());
        credentials.accessToken = QString::fromStdString(dropbox->issueAccessToken());
        credentials.expiresAt = 4000000000;
        // The keyring entry belongs to the account id, which is also the target's location below;
        // the two must agree for the target to find its credentials.
        EXPECT_TRUE(store->save(credentials));
        // The empty token and the "SLT" secret are the values the first test finds on a target
        // made by the wizard.
        auto target = std::make_shared<DropboxTarget>(*locations.dropboxAccess, account, "", "SLT", name);
        // Sets only the mark on the stored target. The fake still accepts the tokens unless
        // revokeGrants is called too.
        target->setAuthorizationRevoked(revoked);
        SyncSetup setup{locations.targetClasses};
        setup.load();
        // Without a wallet the account stands in the quick list alone; with one, the link is made
        // from the target, and storedLinks will report it for that wallet.
        if (linkedWallet.isEmpty()) {
            EXPECT_EQ(setup.targetQuickList().addTarget(target), 0);
        } else {
            ErrorObject error;
            EXPECT_TRUE(
                setup.walletTargetLinks().createTargetLinkFromTarget(target, linkedWallet, nullptr, &error).target);
        }
        setup.save();
        return target;
    }

    // A cloud wallet made from a new wallet (one card) in the account's root.
    void putCloudWallet(const QString& name, const QString& password, const wchar_t* card)
    {
        // The wallet is built and packed in the scratch folder, and only the container's bytes go
        // to the server. The "source-" prefix keeps these files apart from the wallets a test
        // makes or expects under their own names.
        const QString wallet = dir.filePath("source-" + name + ".wlt");
        ASSERT_TRUE(makeWalletWithCard(wallet, password, QString(), QString::fromWCharArray(card)));
        const QString container = dir.filePath("source-" + name);
        ASSERT_TRUE(packCloudWallet(wallet, container));
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        dropbox->putFile(name.toStdString(), file.readAll().toStdString());
    }

    // Gives null unless exactly one Dropbox target is stored. A test that asserts the result thus
    // also proves that no second account was added; after a removal, null is the expected answer.
    std::shared_ptr<DropboxTarget> storedTarget()
    {
        SyncSetup stored{locations.targetClasses};
        stored.load();
        const auto targets = stored.targetQuickList().getTargetsOfKind(Sync::kLocationDropbox);
        return targets.size() == 1 ? std::dynamic_pointer_cast<DropboxTarget>(targets.front()) : nullptr;
    }

    // A new id for each test keeps its keyring entry apart from those of other tests and earlier
    // runs.
    QString account = "dbid:" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Members are initialised in the order they are declared, and that order matters here: the
    // access takes the store and the browser's opener, the locations take the access, and the
    // controller takes the documents and locations. Moving one above what it uses would read an
    // object not yet constructed.
    std::shared_ptr<DropboxKeychainStore> store = std::make_shared<DropboxKeychainStore>();
    std::unique_ptr<resttesting::FakeDropboxServer> dropbox;
    resttesting::FakeBrowser browser;
    resttesting::CountingHTTPClient::Counter requestsUnderWay = resttesting::CountingHTTPClient::newCounter();
    apptesting::ScriptedSeams seams;
    ScratchFolder dir;
    CurrentDocuments documents;
    // The wizard signs in through the fake browser and keeps the credentials in the keyring.
    const std::shared_ptr<const DropboxAccountAccess> access =
        std::make_shared<const DropboxAccountAccess>(DropboxAccountAccess{store, browser.opener()});
    // The same access goes to the target classes and to the locations, so the wizard and the
    // stored targets work with one credentials store.
    SyncLocationKinds locations{.targetClasses = realTargetClasses(access), .dropboxAccess = access};
    syncui::SyncManagerController controller{documents, locations};
};

// The wallet opened as a document, as the manager is opened for it.
class OpenWallet {
public:
    // Opens with the password "pw", so a wallet used here must be made with it. The services are
    // declared before the app because the app is built on their shell.
    explicit OpenWallet(const QString& path) : app(services.shell(), 40000), url(QUrl::fromLocalFile(path))
    {
        bool opened = false;
        // Opening reports back through a callback, so the event loop is turned until it has come;
        // the manager is run only after that.
        app.documentController().openWallet(url, "pw", [&](bool, const std::optional<ErrorObject>&) { opened = true; });
        EXPECT_TRUE(apptesting::waitUntil([&] { return opened; }));
    }
    // Documents are closed while the app still exists, since the members are destroyed after this
    // body.
    ~OpenWallet() { app.documentController().closeAllDocuments(); }
    RecordingServices services;
    AppController app;
    QUrl url;
};

} // namespace

TEST_F(DropboxSyncSetupTest, SignsInLinksTheOpenWalletAndItsRemovalForgetsTheCredentials)
{
    startDropbox();
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "pw", QString(), "Visa"));
    // Keeps the wallet open as a document for the whole test, under both runs of the manager.
    OpenWallet open(home);

    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, "dropboxServiceButton");
        ASSERT_TRUE(wizard);
        EXPECT_EQ(wizard->windowTitle(), "Dropbox Setup");
        EXPECT_EQ(pageOf(*wizard), Page::kWelcomePage) << "no stored account";
        click(*wizard, "cloudLoginButton");
        // With a wallet given to the manager, a sign-in leads to the choice of wallet; without
        // one, the wizard lists the account's cloud wallets instead.
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        EXPECT_EQ(browser.openCount(), 1);
        EXPECT_EQ(textOf(*wizard, "chooseWalletOpenWalletTextField"), "Home.wlt");
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        // The proposal is made from the account's display name: "Ann" gives "Ann - Dropbox".
        EXPECT_EQ(wizard->findChild<QLineEdit*>("locationNameTextField")->text(), "Ann - Dropbox");
        click(*wizard, "syncButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeSyncLocationTextField"), "Ann - Dropbox");
        click(*wizard, "completeCloseButton");
    });
    // The cloud wallet takes the local name with its own ending, Home.wlt becoming Home.cwlt.
    EXPECT_TRUE(dropbox->entry("Home.cwlt")) << "the first sync made the cloud wallet";
    EXPECT_EQ(storedLinks(home), QStringList{"DropboxTarget|Ann - Dropbox|0"});
    // Loaded from the stored set-up, so the checks below see what was saved and not what the
    // wizard held in memory.
    const std::shared_ptr<DropboxTarget> target = storedTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->location(), account);
    EXPECT_EQ(target->userToken(), "");
    EXPECT_EQ(target->userSecret(), "SLT");
    EXPECT_FALSE(target->encryptedSecret().isEmpty());
    EXPECT_NE(target->encryptedSecret(), "SLT") << "kept sealed with the keychain's key";
    // Also a precondition for the second half: only an entry that exists now can show that the
    // removal deletes it.
    ASSERT_TRUE(store->load(account)) << "the sign-in's credentials are in the keyring";

    // Removing the location from the manager forgets them.
    seams.alerts.expect(QString("Are you sure you want to remove the sync location 'Ann - Dropbox'?"), 0);
    runManager(home, [&](QDialog& manager) {
        auto* table = manager.findChild<QTableView*>("locationTable");
        // The location made above is the only one stored, so it is row 0.
        table->selectRow(0);
        click(manager, "removeButton");
    });
    EXPECT_FALSE(store->load(account));
    EXPECT_FALSE(storedTarget());
}

TEST_F(DropboxSyncSetupTest, AnAccountWithoutNameOrEmailIsProposedAsMyDropbox)
{
    // Neither a display name nor an e-mail is there to build a name from, which leaves the fixed
    // proposal.
    startDropbox("", "");
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "pw"));

    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, "dropboxServiceButton");
        ASSERT_TRUE(wizard);
        click(*wizard, "cloudLoginButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        EXPECT_EQ(wizard->findChild<QLineEdit*>("locationNameTextField")->text(), "My Dropbox");
        // Cancelled before the sync button, so no link or first sync follows; only the proposed
        // name matters here.
        click(*wizard, "locationNameCancelButton");
    });
    // The sign-in had already finished when the wizard was cancelled, so its credentials are
    // cleared here.
    store->remove(account);
}

TEST_F(DropboxSyncSetupTest, WithoutAWalletACloudWalletIsUnpackedIntoTheChosenFolderAndSynced)
{
    startDropbox();
    const QString work = dir.filePath("Work.wlt");
    ASSERT_TRUE(makeWalletWithCard(work, "pw"));
    // Linked to Work.wlt so that the account is already known to the wizard and Work.cwlt counts
    // as taken in the list further down.
    storedAccount("Ann's box", work);
    // The two containers differ in password: Home needs "right", which brings up the password
    // page, while Work has none and is never chosen.
    putCloudWallet("Home.cwlt", "right", L"Visa");
    putCloudWallet("Work.cwlt", "", L"Desk");
    const QString chosen = dir.filePath("Chosen");
    QDir().mkpath(chosen);
    const QString local = chosen + "/Home.wlt";

    // No wallet is given, so the wizard has to fetch one from the account. Since an account is
    // stored, it starts on the accounts page and not on the welcome page.
    runManager("", [&](QDialog& manager) {
        click(manager, "addButton");
        click(manager, "dropboxSetupButton");
        SetupWizardWindow* wizard = wizardOn(manager);
        ASSERT_TRUE(wizard);
        EXPECT_EQ(pageOf(*wizard), Page::kCloudAccountsPage);
        EXPECT_EQ(rowsOf(*wizard, "cloudAccountsTableView"), QStringList{"Ann's box"});
        wizard->resize(520, 360);
        QCoreApplication::processEvents();
        EXPECT_TRUE(apptesting::grabToPng(*wizard, "dropbox-wizard-accounts"));
        selectRow(*wizard, "cloudAccountsTableView", 0);
        click(*wizard, "cloudAccountsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        QList<bool> enabled;
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView", &enabled), (QStringList{"Home.cwlt", "Work.cwlt"}));
        // The flags follow the order of the rows, so false belongs to Work.cwlt.
        EXPECT_EQ(enabled, (QList<bool>{true, false})) << "Work already syncs with this account";
        selectRow(*wizard, "cloudWalletsTableView", 0);
        click(*wizard, "cloudWalletsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kPasswordPage));
        typeInto(*wizard, "passwordWalletPasswordTextField", "right");
        // The folder panel opens during the next click, so its answer has to be waiting already.
        seams.panels.answer(chosen);
        click(*wizard, "passwordNextButton");
        // The account is stored: no name is asked, the wallet's link to it is set up and synced.
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_TRUE(QFile::exists(local)) << "unpacked and moved into the chosen folder";
        // The page shows the full path, since the wallet is new on this computer.
        EXPECT_EQ(textOf(*wizard, "completeWalletNameTextField"), local);
        click(*wizard, "completeCloseButton");
    });
    EXPECT_EQ(storedLinks(local), QStringList{"DropboxTarget|Ann's box|0"});
    // The unpacked wallet opens with the container's password and holds its one card, so the
    // contents arrived and not just a file of that name.
    EXPECT_EQ(cardNames(local, L"right"), (std::set<std::wstring>{L"Visa"}));
    store->remove(account);
}

TEST_F(DropboxSyncSetupTest, AStoredLinkKeepingTheUidAsAccountIdIsFoundAndUpdated)
{
    startDropbox();
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "pw", QString(), "Visa"));
    OpenWallet open(home);
    {
        // An older archive: the account id only in accountId, the location something else.
        auto target =
            std::make_shared<DropboxTarget>(*locations.dropboxAccess, "older-location", "", "SLT", "Ann's box");
        // This id is what the sign-in can recognise, because the location does not match the
        // fake's account. No credentials are saved for it here; the sign-in below supplies them.
        target->setAccountId(account);
        SyncSetup setup{locations.targetClasses};
        setup.load();
        ASSERT_EQ(setup.targetQuickList().addTarget(target), 0);
        // Saved before the manager opens, which is why the wizard starts on the accounts page.
        setup.save();
    }

    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, "dropboxServiceButton");
        ASSERT_TRUE(wizard);
        ASSERT_EQ(pageOf(*wizard), Page::kCloudAccountsPage);
        // Signs in as if for a new account instead of choosing the stored row, so the match has to
        // be made from the account id the sign-in returns.
        click(*wizard, "addCloudAccountButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        // The account is known by its id: no name is asked and no alert says it cannot be set up.
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeSyncLocationTextField"), "Ann's box");
        click(*wizard, "completeCloseButton");
    });
    EXPECT_EQ(storedLinks(home), QStringList{"DropboxTarget|Ann's box|0"});
    const std::shared_ptr<DropboxTarget> target = storedTarget();
    ASSERT_TRUE(target);
    // The old location stays, and storedTarget has found just one target: the stored account was
    // reused, not replaced or doubled.
    EXPECT_EQ(target->location(), "older-location");
    store->remove(account);
}

TEST_F(DropboxSyncSetupTest, RelinkingARevokedAccountTwoWayClearsItsRevokedMark)
{
    startDropbox();
    const QString home = dir.filePath("Home.wlt");
    ASSERT_TRUE(makeWalletWithCard(home, "pw", QString(), "Visa"));
    OpenWallet open(home);
    // Only the stored mark says revoked. The tokens are still good at the fake, so the wizard can
    // go on without signing in again.
    storedAccount("Ann's box", QString(), true);

    runManager(home, [&](QDialog& manager) {
        SetupWizardWindow* wizard = openFromSheet(manager, "dropboxServiceButton");
        ASSERT_TRUE(wizard);
        selectRow(*wizard, "cloudAccountsTableView", 0);
        click(*wizard, "cloudAccountsNextButton");
        // The wizard accepts the marked account and goes straight to the choice of wallet, with no
        // alert scripted for it.
        ASSERT_TRUE(waitForPage(*wizard, Page::kChooseWalletPage));
        click(*wizard, "chooseWalletNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        click(*wizard, "completeCloseButton");
    });
    EXPECT_EQ(storedLinks(home), QStringList{"DropboxTarget|Ann's box|0"});
    const std::shared_ptr<DropboxTarget> target = storedTarget();
    ASSERT_TRUE(target);
    // Read from the stored set-up, so the mark has been cleared there as well and not only on the
    // wizard's own target.
    EXPECT_FALSE(target->authorizationRevoked());
    EXPECT_TRUE(dropbox->entry("Home.cwlt")) << "synced with the stored credentials";
    store->remove(account);
}

TEST_F(DropboxSyncSetupTest, ARevokedAccountIsToldAndSignsInAgain)
{
    startDropbox();
    storedAccount("Ann's box");
    putCloudWallet("Home.cwlt", "", L"Visa");
    // Comes after the account is stored, since storedAccount takes its tokens from the server. The
    // target carries no revoked mark, so the wizard learns of the refusal only by asking the
    // service.
    dropbox->revokeGrants();
    const QString unauthorized = "Kestrin is not authorized to access this Dropbox account.  You'll need to login "
                                 "again to allow Kestrin access.";

    runManager("", [&](QDialog& manager) {
        click(manager, "addButton");
        click(manager, "dropboxSetupButton");
        SetupWizardWindow* wizard = wizardOn(manager);
        ASSERT_TRUE(wizard);
        selectRow(*wizard, "cloudAccountsTableView", 0);
        // Cancel in the alert: back to the accounts.
        seams.alerts.expect("Unauthorized", 1);
        click(*wizard, "cloudAccountsNextButton");
        // The alert appears only once the service has refused the tokens, so the test waits for
        // its answer to be used before it reads the text.
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        EXPECT_EQ(seams.alerts.shown().last().informativeText, unauthorized);
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudAccountsPage));
        // OK: a fresh sign-in, then the account's wallets.
        seams.alerts.expect("Unauthorized", 0);
        click(*wizard, "cloudAccountsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        // One visit in all: cancelling the first alert opened no browser.
        EXPECT_EQ(browser.openCount(), 1);
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView"), QStringList{"Home.cwlt"});
        click(*wizard, "cloudWalletsCancelButton");
    });
    store->remove(account);
}

TEST_F(DropboxSyncSetupTest, FailuresArePresentedAndTheWizardStaysWhereItWas)
{
    startDropbox();
    // No account is stored, so the wizard opens on its welcome page, and each of the three
    // failures below has to bring it back there.
    runManager("", [&](QDialog& manager) {
        click(manager, "addButton");
        click(manager, "dropboxSetupButton");
        SetupWizardWindow* wizard = wizardOn(manager);
        ASSERT_TRUE(wizard);
        ASSERT_EQ(pageOf(*wizard), Page::kWelcomePage);

        // A refused consent ends the sign-in as cancelled, without an error to show.
        auto* login = wizard->findChild<QPushButton*>("cloudLoginButton");
        dropbox->refuseNextConsent();
        click(*wizard, "cloudLoginButton");
        // Checked straight after the click, while the sign-in is still under way. Waiting for the
        // button to come back then shows that it has ended.
        EXPECT_FALSE(login->isEnabled());
        ASSERT_TRUE(apptesting::waitUntil([&] { return login->isEnabled(); }));
        EXPECT_EQ(pageOf(*wizard), Page::kWelcomePage);

        // A refused code exchange says the account does not authorize Kestrin: with its error,
        // that is shown too (no result is exempt).
        const std::string body = R"({"error": "invalid_grant", "error_description": "the code has expired"})";
        dropbox->failNext("POST /oauth2/token",
                          {"HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body});
        seams.alerts.expect(QString());
        click(*wizard, "cloudLoginButton");
        // Two waits, because the alert is answered first and the button comes back when the
        // sign-in has been wound up. Clicking again before that would meet a disabled button.
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        EXPECT_EQ(seams.alerts.shown().last().messageText, "the code has expired");
        ASSERT_TRUE(apptesting::waitUntil([&] { return login->isEnabled(); }));
        EXPECT_EQ(pageOf(*wizard), Page::kWelcomePage);

        // The service failing the listing: its error, then back to the welcome page.
        dropbox->failNext("POST /2/files/list_folder",
                          {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
        seams.alerts.expect(QString());
        click(*wizard, "cloudLoginButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        ASSERT_TRUE(waitForPage(*wizard, Page::kWelcomePage));
        click(*wizard, "welcomeCancelButton");
        EXPECT_FALSE(wizard->isVisible());
    });
    // The last sign-in succeeded before its listing failed, so there are credentials to remove.
    store->remove(account);
}

TEST_F(DropboxSyncSetupTest, CancelWhileWaitingDropsTheRequestAndNoAnswerArrivesLater)
{
    startDropbox();
    storedAccount("Ann's box");
    runManager("", [&](QDialog& manager) {
        click(manager, "addButton");
        click(manager, "dropboxSetupButton");
        // A QPointer becomes null when the wizard is deleted, so the check after the cancel holds
        // whether the window was only closed or is already gone.
        QPointer<SetupWizardWindow> wizard = wizardOn(manager);
        ASSERT_TRUE(wizard);
        selectRow(*wizard, "cloudAccountsTableView", 0);
        click(*wizard, "cloudAccountsNextButton");
        // Checked without waiting on purpose: turning the event loop here could let the answer
        // arrive, and there would be nothing left to cancel.
        ASSERT_EQ(pageOf(*wizard), Page::kWaitingPage);
        click(*wizard, "waitingCancelButton");
        EXPECT_FALSE(wizard && wizard->isVisible());
        // The check's request had gone out; its answer finds nobody (an unexpected alert or page
        // change would fail here, a use of the freed wizard under the sanitizers).
        ASSERT_TRUE(apptesting::waitUntil([&] { return *requestsUnderWay == 0; }));
        EXPECT_FALSE(wizardOn(manager));
    });
    store->remove(account);
}

TEST_F(DropboxSyncSetupTest, DownloadOnTheLocationOpensTheWizardForItsAccount)
{
    startDropbox();
    const QString work = dir.filePath("Work.wlt");
    ASSERT_TRUE(makeWalletWithCard(work, "pw"));
    // The account is linked to Work.wlt, which puts a location into the manager's table to start
    // the download from. Work itself is not uploaded, so the list further down holds Home.cwlt
    // alone.
    storedAccount("Ann's box", work);
    putCloudWallet("Home.cwlt", "", L"Visa");

    runManager("", [&](QDialog& manager) {
        manager.findChild<QTableView*>("locationTable")->selectRow(0);
        auto* download = manager.findChild<QPushButton*>("downloadButton");
        // The button depends on the selection above, so the row has to be chosen first.
        ASSERT_TRUE(download->isEnabled());
        download->click();
        SetupWizardWindow* wizard = wizardOn(manager);
        ASSERT_TRUE(wizard);
        EXPECT_EQ(wizard->windowTitle(), "Dropbox Setup");
        // The account is opened at once (its check on the waiting page), then its wallets.
        EXPECT_EQ(pageOf(*wizard), Page::kWaitingPage);
        EXPECT_EQ(textOf(*wizard, "waitingPromptTextField"), "Accessing Dropbox...");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView"), QStringList{"Home.cwlt"});
        // Cancelled at the list, since how the wizard got there is the point; unpacking a chosen
        // wallet has its own test.
        click(*wizard, "cloudWalletsCancelButton");
    });
    store->remove(account);
}
