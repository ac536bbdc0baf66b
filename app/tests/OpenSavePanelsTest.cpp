#include "ShellTest.h"

#include "app/LaunchWalletController.h"
#include "app/NewWalletPasswordView.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/AppSeams.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"
#include "appkit/OpenSavePanelDelegate.h"
#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTimer>

namespace {

// The refusal of the recording services' panel delegate (KestrinError 8).
const QString kRefusal =
    "Kestrin files may not be stored directly in iCloud.  Use Sync Manager to set up synchronization with iCloud.";

// Enables every place but one.
class OneDisabled : public OpenSavePanelDelegate {
public:
    explicit OneDisabled(QString disabled) : m_disabled(std::move(disabled)) {}
    bool panelShouldEnableUrl(const QString& path) const override { return path != m_disabled; }
    bool panelValidateUrl(const QString&, ErrorObject*) const override { return true; }
    QString panelUserEnteredFilename(const QString& fileName, bool) const override { return fileName; }

private:
    QString m_disabled;
};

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

// The program's own dialog greys out, and keeps from being chosen, what its delegate does not enable,
// and ends with a place it does.
TEST_F(OpenSavePanelsTest, TheDialogGreysOutWhatItsDelegateDoesNotEnable)
{
    const QString enabled = dir.filePath("Home.wlt");
    const QString disabled = dir.filePath("Work.wlt");
    for (const QString& path : {enabled, disabled}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const OneDisabled delegate(disabled);
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.directory = dir.qtPath();
    panel.delegate = &delegate;
    Qt::ItemFlags enabledFlags, disabledFlags;
    bool accepted = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (!dialog || !dialog->isVisible() || !dialog->proxyModel())
                continue;
            const QAbstractProxyModel* proxy = dialog->proxyModel();
            const auto* files = qobject_cast<const QFileSystemModel*>(proxy->sourceModel());
            ASSERT_TRUE(files);
            enabledFlags = proxy->flags(proxy->mapFromSource(files->index(enabled)));
            disabledFlags = proxy->flags(proxy->mapFromSource(files->index(disabled)));
            dialog->selectFile(enabled);
            accepted = true;
            static_cast<QDialog*>(dialog)->accept(); // the panel's own accept, with its checks
        }
    });
    look.start(20);
    AppSeams::setFilePanels(nullptr);
    const QString chosen = panel.run();
    AppSeams::setFilePanels(&seams.panels);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(chosen, enabled);
    EXPECT_TRUE(enabledFlags & Qt::ItemIsEnabled);
    EXPECT_TRUE(enabledFlags & Qt::ItemIsSelectable);
    EXPECT_FALSE(disabledFlags & Qt::ItemIsEnabled);
    EXPECT_FALSE(disabledFlags & Qt::ItemIsSelectable);
}
