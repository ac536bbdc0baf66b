/*
 * Changes a wallet's password in the security manager and checks that the cloud wallet on a fake
 * OneDrive service follows, and that syncing still works afterwards. SetUp makes the wallet,
 * stores its two-way link and runs a first sync, so a cloud wallet with the old password exists
 * before the test begins. The test then clicks through the dialog, adds a card as a second
 * computer and syncs in the program. Both computers live in one process and share its sync device
 * id, which has to be put back after acting as the other one.
 */
#include "AppTestSupport.h"
#include "SecurityManagerTestSupport.h"
#include "app/AppController.h"
#include "app/SecurityManagerController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/tests/keyring/KeyringTestSupport.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/SyncWindowsService.h"
#include "appkit/testing/AppTestKit.h"
#include "base/PlatformFactory.h"
#include "base/testing/ScratchFolder.h"
#include "program/ProgramServices.h"
#include "program/tests/support/SavedSetUp.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/testing/WalletContent.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/clouddrive/tests/support/WalletEdits.h"
#include "syncui/run/SyncPassCache.h"

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace clouddrivetesting;

namespace {

// The program as it starts, with a wallet that syncs both ways with a OneDrive account (a fake
// service on 127.0.0.1) whose cloud wallet has the wallet's password, "old".
class CloudPasswordChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_KEYRING();
        resetApplicationState();
        UserPreferences::setValue("LatestBuild", 40000);
        // The fake service comes first, since the program's services are built with cloud caches
        // that it supplies, and the application with those services.
        drive = makeFakeOneDrive();
        // The program's windows' cloud caches talk to the fake service.
        services = std::make_unique<ProgramServices>(drive->windowCaches());
        app = std::make_unique<AppController>(services->shell(), 40000);
        target = drive->makeTarget("stored-token");

        std::filesystem::create_directories(dir.path() / "here");
        here.walletPath = dir.file("here/Guarded.wlt");
        {
            // The block ends the test wallet before the first sync works on its file.
            synctesting::TestWallet wallet(here.walletPath, 13, L"old");
            wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
        }
        ASSERT_TRUE(saveTwoWayLink(target, path()));
        // Taken from the target itself, so that the sync run here by hand uses the folder name
        // belonging to the stored link.
        here.syncDataFolderName = target->syncDataFolderName().toStdWString();
        ScriptedPrompter prompter;
        // Gives the run the password in advance, as no user is there to type it.
        prompter.preload(L"Guarded", L"old");
        const RunOutcome first = syncAs(here, *target->syncLocation(), &prompter);
        ASSERT_EQ(first.state, 0u) << first.text();
        // Confirms the starting point: without it, the later check that the old password fails
        // could pass for the wrong reason.
        ASSERT_EQ(cloudWalletUnlocksWith(L"old"), 0);
    }
    void TearDown() override
    {
        // The application is still null if SetUp ended before making it, as it can at its skip
        // line. Otherwise things go in the reverse order of their making: documents, application,
        // services, then the fake drive they talk to.
        if (app)
            app->documentController().closeAllDocuments();
        app.reset();
        services.reset();
        drive.reset();
        Sync::setSyncDeviceId(0);
        resetApplicationState();
    }

    QString path() const { return QString::fromStdWString(here.walletPath); }

    WalletDocument* openDocument(const QString& password)
    {
        const QUrl url = QUrl::fromLocalFile(path());
        bool done = false;
        // Opening finishes through the callback, so the call waits for it. The callback ignores
        // the result: a wallet that failed to open shows up as a null document, which the caller
        // checks.
        app->documentController().openWallet(url, password,
                                             [&](bool, const std::optional<ErrorObject>&) { done = true; });
        EXPECT_TRUE(apptesting::waitUntil([&] { return done; }));
        return app->documentController().documentForURL(url);
    }

    // 0 when the cloud wallet as the drive holds it now unlocks with the password.
    int32_t cloudWalletUnlocksWith(const wchar_t* password)
    {
        const std::wstring copy = dir.file("downloaded.cwlt");
        // The stream is a temporary, closed at the end of this statement, so the whole copy is on
        // disk before the container reads it. Truncating keeps bytes of an earlier, longer
        // download out, and a file missing from the drive is written as an empty one.
        std::ofstream(std::filesystem::path(copy), std::ios::binary | std::ios::trunc)
            << drive->cloudFile("Guarded.cwlt").value_or("");
        cpplib::TCRefPtr<Sync::CloudWalletContainer> container =
            new Sync::CloudWalletContainer(GetPlatform()->getFileSystem()->makeFile(copy.c_str()));
        const int32_t code = container->load();
        // A code from loading is passed on as it is, so a result other than 0 can mean an
        // unreadable file as well as a wrong password.
        return code != 0 ? code : container->setPassword(password);
    }

    ScratchFolder dir;
    apptesting::ScriptedSeams seams;
    std::unique_ptr<FakeCloudDrive> drive;
    std::shared_ptr<CloudDriveTarget> target;
    std::unique_ptr<ProgramServices> services;
    std::unique_ptr<AppController> app;
    Computer here;
};

} // namespace

TEST_F(CloudPasswordChangeTest, TheSecurityManagerChangesTheCloudWalletTooAndTheNextSyncRuns)
{
    WalletDocument* document = openDocument("old");
    ASSERT_NE(document, nullptr);
    // Set up before the security manager is shown, because that call returns only when the dialog
    // has closed.
    seams.modal.expect([&](QDialog& dialog) {
        auto* cloudBox = dialog.findChild<QWidget*>("cloudPasswordBox");
        ASSERT_NE(cloudBox, nullptr);
        // Asks whether the box would show whenever the dialog does, so the answer does not depend
        // on the dialog being on screen already.
        EXPECT_TRUE(cloudBox->isVisibleTo(&dialog)) << "the wallet has a cloud link";
        apptesting::click(dialog, "changePasswordButton");
        apptesting::typeInto(dialog, "currentPasswordField", "old");
        apptesting::click(dialog, "currentPasswordNextButton");
        apptesting::typeInto(dialog, "newPasswordField", "n3w");
        apptesting::typeInto(dialog, "newConfirmField", "n3w");
        apptesting::typeInto(dialog, "newHintField", "the new one");
        apptesting::click(dialog, "newPasswordSaveButton");
        // Each page follows key derivations, slow under the sanitizers on a busy machine: the bound only ends a test that would otherwise wait forever.
        ASSERT_TRUE(
            apptesting::waitUntil([&] { return currentPageName(dialog) == "cloudWalletPasswordPage"; }, 300000));
        // The wallet's own password is saved by now; this answer extends the change to the cloud
        // wallet, and the main page returns when that is done.
        apptesting::click(dialog, "cloudPasswordYesButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "mainPage"; }, 300000));
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(*document));
    EXPECT_TRUE(seams.modal.allRun());
    EXPECT_TRUE(seams.alerts.shown().isEmpty()) << "no error was presented";

    EXPECT_EQ(cloudWalletUnlocksWith(L"n3w"), 0) << "the cloud wallet opens with the new password";
    // Together with the check above, this shows the old password being refused: the same file has
    // just loaded and opened with the new one.
    EXPECT_NE(cloudWalletUnlocksWith(L"old"), 0);

    // Another computer, already on the new password, adds a card through the cloud wallet.
    const int64_t hereDevice = Sync::getSyncDeviceId();
    std::filesystem::create_directories(dir.path() / "there");
    Computer there{dir.file("there/Guarded.wlt"), L"There"};
    {
        synctesting::TestWallet empty(there.walletPath, 13, L"n3w");
    }
    ScriptedPrompter prompter;
    prompter.preload(L"Guarded", L"n3w");
    // The first run joins the empty wallet to the cloud wallet; the second, below, carries up the
    // card added in between.
    ASSERT_EQ(syncAs(there, *target->syncLocation(), &prompter).state, 0u);
    {
        OpenWallet wallet(there.walletPath, L"n3w");
        wallet.wallet.addCard(L"Passport", wallet.wallet.addCategory(L"Travel"), L"P-1");
    }
    ASSERT_EQ(syncAs(there, *target->syncLocation(), &prompter).state, 0u);
    // Puts back the id saved before acting as the other computer, so the program's run counts as
    // this computer again.
    Sync::setSyncDeviceId(hereDevice);

    // Sync Now in the program: the wallet and its cloud wallet share the new password, so nothing is asked.
    UserPreferences::setSyncConfirm(2);
    const std::unique_ptr<SyncRunStarter> sync =
        services->shell().syncWindows.makeSyncController(app->documentController());
    // The step clicks nothing and only waits for the window to close by itself, so a run that
    // stopped to ask something would fail here after a minute.
    seams.modal.expect(
        [&](QDialog& window) { EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000)); });
    sync->synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_TRUE(seams.modal.allRun());
    EXPECT_EQ(UserPreferences::intValue("lastSyncResult"), 1) << "finished without messages";
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
    // The passwords kept for the run may be dropped only after the call has returned, hence the
    // wait before the documents are closed.
    ASSERT_TRUE(apptesting::waitUntil([&] { return syncPassCache().walletUrls().isEmpty(); }));
    app->documentController().closeAllDocuments();

    // Read from the file with the new password. A count of exactly one also rules out a card
    // doubled by the merge.
    const auto content = synctesting::contentOf(here.walletPath, L"n3w");
    EXPECT_EQ(content.count(L"Visa"), 1u);
    EXPECT_EQ(content.count(L"Passport"), 1u) << "the run merged the cloud wallet's new card";
}
