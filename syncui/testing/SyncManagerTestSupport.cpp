#include "SyncManagerTestSupport.h"

#include "ApplicationState.h"
#include "base/qt/ErrorObject.h"
#include "sync/locations/Target.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

void SyncManagerTestBase::SetUp() { resetApplicationState(); }

void SyncManagerTestBase::TearDown() { resetApplicationState(); }

QString SyncManagerTestBase::walletFile(const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

QString SyncManagerTestBase::folder(const QString& name)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    return path;
}

std::shared_ptr<FolderTarget> SyncManagerTestBase::folderTarget(const QString& folderName, const QString& name)
{
    return std::make_shared<FolderTarget>(folder(folderName), name);
}

void SyncManagerTestBase::link(SyncSetup& setup, const std::shared_ptr<Target>& target, const QString& walletPath,
                               int32_t direction)
{
    if (direction == 3) {
        setup.targetQuickList().addTarget(target);
        return;
    }
    ErrorObject error;
    WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(target, walletPath, nullptr, &error);
    ASSERT_TRUE(made.target) << error.code();
    ASSERT_EQ(setup.walletTargetLinks().setDirection(direction, &made, nullptr), 0);
}

void runManagerWindow(syncui::SyncManagerController& controller, apptesting::ScriptedSeams& seams,
                      const QString& walletPath, const std::function<void(QDialog&)>& script)
{
    seams.modal.expect([&](QDialog& window) {
        window.resize(640, 520);
        script(window);
        if (window.isVisible())
            apptesting::click(window, "closeButton");
    });
    controller.showSyncManagerWindow(walletPath);
    EXPECT_TRUE(seams.modal.allRun());
}

void SyncManagerTestBase::runManager(const QString& walletPath, const std::function<void(QDialog&)>& script)
{
    runManagerWindow(controller, seams, walletPath, script);
}

QTableView& SyncManagerTestBase::table(QDialog& window) { return *window.findChild<QTableView*>("locationTable"); }

QStringList SyncManagerTestBase::column(QDialog& window, int column)
{
    QAbstractItemModel& model = *table(window).model();
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

void SyncManagerTestBase::selectRowNamed(QDialog& window, const QString& name)
{
    const int row = static_cast<int>(column(window, 0).indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    table(window).selectRow(row);
}

void SyncManagerTestBase::chooseMenuItem(QDialog& window, const QString& rowName, const QString& itemName)
{
    const int row = static_cast<int>(column(window, 0).indexOf(rowName));
    ASSERT_GE(row, 0) << rowName.toStdString();
    QTableView& view = table(window);
    table(window).clearSelection();
    emit view.customContextMenuRequested(view.visualRect(view.model()->index(row, 0)).center());
    auto* menu = window.findChild<QMenu*>("directionMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(apptesting::waitUntil([&] { return menu->isVisible(); }));
    auto* item = menu->findChild<QAction*>(itemName);
    if (!item) {
        for (QAction* action : menu->actions())
            if (action->objectName() == itemName)
                item = action;
    }
    ASSERT_NE(item, nullptr) << itemName.toStdString();
    ASSERT_TRUE(item->isEnabled()) << itemName.toStdString();
    menu->hide();
    item->trigger();
}

QStringList SyncManagerTestBase::storedLinks(const QString& walletPath)
{
    SyncSetup stored(standins::locationKinds().targetClasses);
    stored.load();
    QStringList lines;
    for (const WalletTargetLink& link : stored.targetQuickList().getWalletTargetLinksForWallet(walletPath))
        lines << QStringLiteral("%1|%2").arg(link.target->userFriendlyName()).arg(link.direction);
    return lines;
}
