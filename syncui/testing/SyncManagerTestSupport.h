#pragma once
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "sync/locations/FolderTarget.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/SyncManagerController.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QTableView;

// Runs the manager for the wallet ("" for none) with the seams' modal runner; the script gets the
// window, which closes through its Close button unless the script closed it.
void runManagerWindow(syncui::SyncManagerController& controller, apptesting::ScriptedSeams& seams,
                      const QString& walletPath, const std::function<void(QDialog&)>& script);

// The sync manager's tests: a scratch folder with wallet files, a set-up stored in the settings,
// scripted seams, and the manager run with a script.
class SyncManagerTestBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An empty file of that name in the scratch folder (the windows only ask whether it exists).
    QString walletFile(const QString& name);
    QString folder(const QString& name);
    std::shared_ptr<FolderTarget> folderTarget(const QString& folderName, const QString& name);
    // Links the wallet to the target (adding the target) in that direction; 3 adds the target only.
    static void link(SyncSetup& setup, const std::shared_ptr<Target>& target, const QString& walletPath,
                     int32_t direction);
    // Runs the manager for the wallet ("" for none); the script gets the window, which closes
    // through its Close button unless the script closed it.
    void runManager(const QString& walletPath, const std::function<void(QDialog&)>& script);

    static QTableView& table(QDialog& window);
    static QStringList column(QDialog& window, int column);
    static void selectRowNamed(QDialog& window, const QString& name);
    // The direction menu as a right click on the row shows it; the item of that name is triggered.
    static void chooseMenuItem(QDialog& window, const QString& rowName, const QString& itemName);
    // The stored set-up's links of the wallet, as "name|direction".
    static QStringList storedLinks(const QString& walletPath);

    apptesting::ScriptedSeams seams;
    ScratchFolder dir;
    CurrentDocuments documents;
    // What the manager is handed; a test may give it other target classes before it runs.
    SyncLocationKinds locations = standins::locationKinds();
    syncui::SyncManagerController controller{documents, locations};
};
