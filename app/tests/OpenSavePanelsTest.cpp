#include "ShellTest.h"

#include "app/LaunchWalletController.h"
#include "app/NewWalletPasswordView.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"
#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The refusal of the recording services' panel delegate (KestrinError 8).
const QString kRefusal =
    "Kestrin files may not be stored directly in iCloud.  Use Sync Manager to set up synchronization with iCloud.";

class OpenSavePanelsTest : public ShellTest {
protected:
    WalletDocumentController& documents() { return app->documentController(); }

    ScratchFolder dir;
};

} // namespace

// The new-wallet panel asks the document controller's delegate before its own checks: a refused
// place is presented and the panel stays for another name.
TEST_F(OpenSavePanelsTest, ANewWalletPanelKeptFromAPlaceItsDelegateRefuses)
{
    const QString refused = dir.filePath("Refused.wlt");
    const QString accepted = dir.filePath("Accepted.wlt");
    services.refusedPanelPaths = {refused};
    // Empty password fields would fail the panel's own check: the delegate answered first.
    seams.panels.answer(refused);
    seams.panels.answer(accepted, [](const FilePanel& panel) {
        apptesting::typeInto(*panel.accessoryView, "newPasswordField", "pw1");
        apptesting::typeInto(*panel.accessoryView, "confirmPasswordField", "pw1");
    });
    seams.alerts.expect(kRefusal);
    documents().newDocument(nullptr);
    ASSERT_TRUE(apptesting::waitUntil([&] { return !documents().documents().isEmpty(); }, 5000));
    ASSERT_TRUE(
        apptesting::waitUntil([&] { return documents().documents().first()->walletFile().categories().size() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(accepted));
    EXPECT_FALSE(QFileInfo::exists(refused));
    ASSERT_EQ(seams.panels.shown().size(), 1);
    EXPECT_EQ(seams.panels.shown().first().delegate, documents().openSaveDelegate());
    EXPECT_EQ(seams.alerts.shown().first().messageText, kRefusal);
    EXPECT_TRUE(seams.alerts.allAnswered());
}

// The Open… panel, the launch window's browse panel and a document's Save As and export panels each
// carry their window's delegate, made once when first asked for.
TEST_F(OpenSavePanelsTest, EachWalletPanelCarriesItsWindowsDelegate)
{
    EXPECT_EQ(services.panelDelegatesMade, 0) << "made on first use only";
    seams.panels.answer(QString());
    documents().openDocument();
    ASSERT_EQ(seams.panels.shown().size(), 1);
    const OpenSavePanelDelegate* controllers = documents().openSaveDelegate();
    ASSERT_TRUE(controllers);
    EXPECT_EQ(seams.panels.shown().last().delegate, controllers);
    EXPECT_EQ(services.panelDelegatesMade, 1);

    documents().showLaunchWalletWindow();
    LaunchWalletController* launch = documents().launchWalletController();
    ASSERT_TRUE(launch);
    seams.panels.answer(QString());
    launch->browseForWallet();
    ASSERT_EQ(seams.panels.shown().size(), 2);
    EXPECT_EQ(seams.panels.shown().last().delegate, launch->openSaveDelegate());
    EXPECT_NE(launch->openSaveDelegate(), controllers);
    launch->close();

    WalletDocument* document = openSampleWallet(dir.filePath("Home.wlt"));
    ASSERT_TRUE(document);
    // Save As into a refused place: presented, nothing copied, the next name is taken.
    const QString refused = dir.filePath("Refused.wlt");
    const QString copy = dir.filePath("Copy.wlt");
    services.refusedPanelPaths = {refused};
    seams.panels.answer(refused);
    seams.panels.answer(copy);
    seams.alerts.expect(kRefusal);
    document->doSaveAsKestrinFile();
    EXPECT_EQ(seams.panels.shown().last().delegate, document->openSaveDelegate());
    EXPECT_FALSE(QFileInfo::exists(refused));
    EXPECT_TRUE(QFileInfo::exists(copy));

    const QString text = dir.filePath("Home Export.txt");
    seams.panels.answer(text);
    document->doSaveAsTextFile();
    EXPECT_EQ(seams.panels.shown().last().delegate, document->openSaveDelegate());
    EXPECT_TRUE(QFileInfo::exists(text));
    EXPECT_EQ(services.panelDelegatesMade, 3) << "the controller's, the launch window's and the document's";
    EXPECT_TRUE(seams.alerts.allAnswered());
}
