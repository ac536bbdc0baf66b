/*
 * Prepares and reads what the cloud wizard tests share: a fake service, cloud wallets and stored
 * accounts to start from, and helpers that drive the wizard's widgets by object name. The
 * fixture's SetUp resets the application state before it makes the fake and points the cloud
 * caches at it, so accounts and cloud wallets can be put in place only after that. Set-up data
 * passes through the stored SyncSetup: storedAccount loads, changes and saves it, and storedLinks
 * loads it afresh to see what the wizard saved.
 */
#include "CloudWizardTestSupport.h"

#include "ApplicationState.h"
#include "SyncManagerTestSupport.h"
#include "base/PlatformFactory.h"
#include "base/qt/ErrorObject.h"
#include "program/SyncLocations.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/locations/Target.h"
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "syncui/wizards/SetupWizardWindow.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

namespace cloudwizardtesting {

Sync::TargetClassTable realTargetClasses(const std::shared_ptr<const DropboxAccountAccess>& dropbox)
{
    return everyTargetClass({}, dropbox);
}

void CloudWizardTest::SetUp()
{
    resetApplicationState();
    // Containers made by the first sync: a key derivation count the sanitizers can afford.
    Sync::CloudWalletView::setNewContainerIterationsForTesting(1000);
    // The test's parameter chooses the fake. The caches come from that same object, so they have
    // to be set again for each test.
    fake = service().make();
    locations.cloudDriveCaches = fake->windowCaches();
}

void CloudWizardTest::TearDown()
{
    fake.reset();
    resetApplicationState();
}

void CloudWizardTest::putCloudWallet(const QString& name, const QString& password, const QString& hint,
                                     const wchar_t* card)
{
    const QString wallet = dir.filePath("source-" + name + ".wlt");
    // An ASSERT here ends only this helper, not the calling test; the failure is still recorded.
    ASSERT_TRUE(makeWalletWithCard(wallet, password, hint, QString::fromWCharArray(card)));
    const QString container = dir.filePath("source-" + name);
    ASSERT_TRUE(packCloudWallet(wallet, container));
    QFile file(container);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    fake->uploadFromElsewhere(name.toStdString(), file.readAll().toStdString());
}

std::shared_ptr<Target> CloudWizardTest::storedAccount(const QString& name, const QString& linkedWallet,
                                                       const QString& accountId)
{
    // Loaded first, so that the save below adds to the accounts already stored instead of
    // replacing them. An account without a wallet goes into the quick list; one with a wallet is
    // stored by making the link.
    SyncSetup setup{locations.targetClasses};
    setup.load();
    std::shared_ptr<CloudDriveTarget> target = fake->makeTarget("good-token", accountId);
    target->setName(name);
    if (linkedWallet.isEmpty()) {
        EXPECT_EQ(setup.targetQuickList().addTarget(target), 0);
    } else {
        ErrorObject error;
        EXPECT_TRUE(setup.walletTargetLinks().createTargetLinkFromTarget(target, linkedWallet, nullptr, &error).target);
    }
    setup.save();
    return target;
}

void CloudWizardTest::runManager(const QString& walletPath, const std::function<void(QDialog&)>& script)
{
    runSyncManager(seams, controller, walletPath, script);
}

void runSyncManager(apptesting::ScriptedSeams& seams, syncui::SyncManagerController& controller,
                    const QString& walletPath, const std::function<void(QDialog&)>& script)
{
    runManagerWindow(controller, seams, walletPath, script);
    EXPECT_TRUE(seams.alerts.allAnswered());
    EXPECT_TRUE(seams.panels.allAnswered());
}

bool packCloudWallet(const QString& walletPath, const QString& containerPath)
{
    // The container gets the same low iteration count as SetUp sets for new ones. packWallet
    // reports success as 0.
    cpplib::TCRefPtr<Sync::CloudWalletContainer> cloudWallet = new Sync::CloudWalletContainer(
        GetPlatform()->getFileSystem()->makeFile(containerPath.toStdWString().c_str()), 1000);
    return cloudWallet->packWallet(GetPlatform()->getFileSystem()->makeFile(walletPath.toStdWString().c_str())) == 0;
}

SetupWizardWindow* wizardOn(QWidget& manager)
{
    // A closed wizard can still be a child of the manager, so only a visible one counts.
    for (SetupWizardWindow* wizard : manager.findChildren<SetupWizardWindow*>())
        if (wizard->isVisible())
            return wizard;
    return nullptr;
}

int pageOf(QWidget& wizard) { return wizard.findChild<QStackedWidget*>("setupTabView")->currentIndex(); }

bool waitForPage(QWidget& wizard, int page)
{
    // A page after a first sync waits on key derivations under the sanitizers: on a loaded machine that
    // takes minutes, and the limit is only there to end a page that never comes.
    const bool reached = apptesting::waitUntil([&] { return pageOf(wizard) == page; }, 180000);
    EXPECT_TRUE(reached) << "page " << page << " never came; page " << pageOf(wizard) << " is shown";
    return reached;
}

SetupWizardWindow* openFromSheet(QDialog& manager, const char* serviceButton, const QString& screenshot)
{
    apptesting::click(manager, "addButton");
    apptesting::click(manager, "cloudSyncButton");
    auto* sheet = manager.findChild<QDialog*>("cloudServiceSheet");
    // ASSERT macros work only in functions returning void, so this one checks with EXPECT and
    // returns null; callers assert the wizard.
    EXPECT_TRUE(sheet && sheet->isVisible());
    if (!sheet)
        return nullptr;
    if (!screenshot.isEmpty()) {
        sheet->resize(360, 300);
        // Lets the new size be laid out before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(apptesting::grabToPng(*sheet, screenshot));
    }
    apptesting::click(*sheet, serviceButton);
    EXPECT_FALSE(sheet->isVisible());
    return wizardOn(manager);
}

QStringList rowsOf(QWidget& wizard, const QString& listName, QList<bool>* enabled)
{
    QAbstractItemModel& model = *wizard.findChild<QListView*>(listName)->model();
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows << model.index(row, 0).data().toString();
        // Appended in row order without clearing, so pass an empty list: two wallets of which the
        // second is taken give {true, false}.
        if (enabled)
            *enabled << model.flags(model.index(row, 0)).testFlag(Qt::ItemIsEnabled);
    }
    return rows;
}

void selectRow(QWidget& wizard, const QString& listName, int row)
{
    auto* list = wizard.findChild<QListView*>(listName);
    // ClearAndSelect replaces an earlier selection, so one row is chosen however often this is
    // called.
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

bool shown(QWidget& wizard, const QString& name)
{
    QWidget* widget = wizard.findChild<QWidget*>(name);
    // isVisibleTo ignores whether the wizard itself is on screen, but a widget on a stacked page
    // that is not current counts as hidden. A name that is not found gives false.
    return widget && widget->isVisibleTo(&wizard);
}

// Labels are tried before buttons; a name that is neither gives a null string.
QString textOf(QWidget& wizard, const QString& name)
{
    if (auto* label = wizard.findChild<QLabel*>(name))
        return label->text();
    if (auto* button = wizard.findChild<QAbstractButton*>(name))
        return button->text();
    return QString();
}

QStringList storedLinks(const QString& walletPath)
{
    // Reads the stored set-up anew, so a link that was made but not saved does not appear. A
    // Dropbox link reads "DropboxTarget|Ann - Dropbox|0".
    SyncSetup setup{realTargetClasses()};
    setup.load();
    QStringList links;
    for (const WalletTargetLink& link : setup.walletTargetLinks().getAll())
        if (link.walletPath == walletPath)
            links << link.target->className() + "|" + link.target->name() + "|" + QString::number(link.direction);
    return links;
}

} // namespace cloudwizardtesting
