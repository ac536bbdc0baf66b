#pragma once
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "syncui/manager/SyncManagerController.h"

#include <QDialog>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class QStackedWidget;
class SetupWizardWindow;

namespace cloudwizardtesting {

// Every target class of the program, the real ones; phones keep no password, Dropbox locations
// reach their accounts through the access (none: no credentials).
Sync::TargetClassTable realTargetClasses(const std::shared_ptr<const DropboxAccountAccess>& dropbox = nullptr);

// Which fake service a test runs against, and the names the wizard shows for it.
struct Service {
    const char* name;        // "OneDrive", "Google Drive"
    const char* targetClass; // "OneDriveTarget", "GDriveTarget"
    const char* serviceButton;
    std::unique_ptr<clouddrivetesting::FakeCloudDrive> (*make)();
};
inline void PrintTo(const Service& service, std::ostream* out) { *out << service.name; }

// The wizard's tests: one fake service on 127.0.0.1, a scratch folder, scripted seams, the real
// target classes, and the sync manager that opens the wizard.
class CloudWizardTest : public ::testing::TestWithParam<Service> {
protected:
    void SetUp() override;
    void TearDown() override;

    const Service& service() const { return GetParam(); }
    // Puts a ".cwlt" made from a new wallet (one card) into the account's folder.
    void putCloudWallet(const QString& name, const QString& password, const QString& hint, const wchar_t* card);
    // A stored account of the fake service (its location is the fake's account unless another
    // account id is given) under that name.
    std::shared_ptr<Target> storedAccount(const QString& name, const QString& linkedWallet = QString(),
                                          const QString& accountId = clouddrivetesting::kAccountId);
    // Runs the manager for the wallet ("" for none); the script gets the window.
    void runManager(const QString& walletPath, const std::function<void(QDialog&)>& script);

    std::unique_ptr<clouddrivetesting::FakeCloudDrive> fake;
    apptesting::ScriptedSeams seams;
    ScratchFolder dir;
    CurrentDocuments documents;
    // The windows' cloud caches talk to the fake service (set with it).
    SyncLocationKinds locations{.targetClasses = realTargetClasses()};
    syncui::SyncManagerController controller{documents, locations};
};

// Runs the manager for the wallet ("" for none) with the seams; the script gets the window, which
// is closed afterwards; every scripted answer must have been used.
void runSyncManager(apptesting::ScriptedSeams& seams, syncui::SyncManagerController& controller,
                    const QString& walletPath, const std::function<void(QDialog&)>& script);

// A wallet file with that password ("" for none) and hint, holding one card unless the name is empty.
bool makeWalletWithCard(const QString& path, const QString& password, const QString& hint = QString(),
                        const QString& card = QString());

// Packs the wallet into a new cloud wallet container at the path.
bool packCloudWallet(const QString& walletPath, const QString& containerPath);

// The wizard's window over the manager window; null when none is shown.
SetupWizardWindow* wizardOn(QWidget& manager);
// The wizard's page number.
int pageOf(QWidget& wizard);
// Turns the event loop until the wizard shows the page; fails the test after the time-out.
bool waitForPage(QWidget& wizard, int page);
// Opens the wizard of the service from the manager: Add, the cloud button, the service's button.
// A screenshot of the sheet is taken when a name is given.
SetupWizardWindow* openFromSheet(QDialog& manager, const char* serviceButton, const QString& screenshot = QString());
// The rows of a list view and whether each is enabled.
QStringList rowsOf(QWidget& wizard, const QString& listName, QList<bool>* enabled = nullptr);
void selectRow(QWidget& wizard, const QString& listName, int row);
bool shown(QWidget& wizard, const QString& name);
QString textOf(QWidget& wizard, const QString& name);

// The stored set-up's links of the wallet, as "class|name|direction".
QStringList storedLinks(const QString& walletPath);

} // namespace cloudwizardtesting
