#include "DevicePairingSupport.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/wizards/DeviceSyncSetupController.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

class DeviceSyncSetupTest : public DevicePairingTestBase {
protected:
    static QString page(QDialog& wizard)
    {
        return wizard.findChild<QStackedWidget*>("tabView")->currentWidget()->objectName();
    }
    static QAbstractItemModel& rows(QDialog& wizard)
    {
        return *wizard.findChild<QListView*>("walletListTableView")->model();
    }

    // The wizard on its own for a device known to the set-up, with no open wallet; the chosen path.
    QString runWizard(SyncSetup& setup, const std::shared_ptr<PhoneTarget>& device)
    {
        QString chosen = QStringLiteral("<not called>");
        DeviceSyncSetupController::beginSheetWithParent(nullptr, setup, *targets, device, QString(""),
                                                        [&](const QString& path) { chosen = path; });
        return chosen;
    }
};

const QMap<QString, QByteArray> kTabletTxt{{"name", "Tablet"}, {"platform", "Android"}};

} // namespace

// Download on a paired tablet: the wizard looks for it, reads its wallets as soon as it announces
// itself, and the chosen wallet gets a place here and a two-way link.
TEST_F(DeviceSyncSetupTest, DownloadFindsTheTabletThatAnnouncesItselfLaterAndLinksTheChosenWallet)
{
    PhoneApp tablet({"--family", "android", "--service-id", "SVC-T", "--device-name", "Tablet"});
    QFile(tablet.pathOf("Home.wlt")).open(QIODevice::WriteOnly);
    QFile(tablet.pathOf("Work.wlt")).open(QIODevice::WriteOnly);
    const QString work = walletFile("Work.wlt");
    {
        SyncSetup setup{standins::locationKinds().targetClasses};
        link(setup, std::make_shared<AndroidWirelessTarget>("SVC-T", "Tablet", SecretSealing()), work, 0);
        setup.save();
    }
    const QString taken = folder("Taken");
    walletFile("Taken/Home.wlt");
    const QString fresh = folder("Fresh");

    runManager("", [&](QDialog& window) {
        seams.modal.expect([&](QDialog& wizard) {
            EXPECT_EQ(wizard.objectName(), "deviceSyncSetup");
            EXPECT_EQ(page(wizard), "waitingTabItem");
            QStringList pages;
            QObject::connect(wizard.findChild<QStackedWidget*>("tabView"), &QStackedWidget::currentChanged,
                             [&](int) { pages << page(wizard); });
            auto* prompt = wizard.findChild<QLabel*>("waitingPromptTextField");
            ASSERT_TRUE(apptesting::waitUntil([&] { return prompt->text() == "Looking for \"Tablet\""; }));
            EXPECT_TRUE(apptesting::grabToPng(wizard, "device-wizard-waiting"));
            QTimer::singleShot(1000, [&] { browser->announce("SVC-T", tablet.port(), kTabletTxt); });
            ASSERT_TRUE(apptesting::waitUntil([&] { return page(wizard) == "walletListTabItem"; }));
            EXPECT_EQ(prompt->text(), "Accessing the Device...");
            EXPECT_FALSE(pages.contains("deviceNotFoundTabItem"));
            // Wait past the 2.5 seconds: the cancelled wait shows nothing more.
            QTest::qWait(DeviceSyncSetupController::kWaitForDeviceMs);
            EXPECT_EQ(page(wizard), "walletListTabItem");

            QAbstractItemModel& list = rows(wizard);
            ASSERT_EQ(list.rowCount(), 2);
            EXPECT_EQ(list.index(0, 0).data().toString(), "Home.wlt");
            EXPECT_TRUE(list.flags(list.index(0, 0)) & Qt::ItemIsSelectable);
            // Work.wlt already syncs with this tablet.
            EXPECT_EQ(list.flags(list.index(1, 0)), Qt::NoItemFlags);
            auto* error = wizard.findChild<QLabel*>("walletListErrorMsg");
            apptesting::click(wizard, "walletListOkButton");
            EXPECT_TRUE(error->isVisible());
            auto* view = wizard.findChild<QListView*>("walletListTableView");
            view->selectionModel()->select(list.index(0, 0), QItemSelectionModel::ClearAndSelect);
            EXPECT_FALSE(error->isVisible());
            EXPECT_TRUE(apptesting::grabToPng(wizard, "device-wizard-list"));

            // A folder holding a Home.wlt, which the user does not want to sync with, then a fresh one.
            seams.panels.answer(taken);
            seams.panels.answer(fresh);
            seams.alerts.expect("Use Existing File?", 1);
            seams.alerts.expect("Would you like to synchronize now?", 1);
            apptesting::click(wizard, "walletListOkButton");
            EXPECT_FALSE(wizard.isVisible());
        });
        selectRowNamed(window, "Tablet");
        apptesting::click(window, "downloadButton");
    });
    ASSERT_EQ(seams.panels.shown().size(), 1);
    EXPECT_EQ(seams.panels.shown()[0].prompt, "Choose");
    EXPECT_EQ(seams.panels.shown()[0].message, "Please choose the location where the downloaded wallet will be saved.");
    // The placeholder that carried the bookmark is gone again.
    EXPECT_FALSE(QFileInfo::exists(fresh + "/Home.wlt"));
    EXPECT_EQ(storedLinks(fresh + "/Home.wlt"), QStringList{"Tablet|0"});
    EXPECT_EQ(storedLinks(work), QStringList{"Tablet|0"});
}

// No twin: after 2.5 seconds the device is not found; at a typed address another device is refused
// and the right one is read.
TEST_F(DeviceSyncSetupTest, ADeviceThatIsNotAnnouncedIsLookedForByItsAddress)
{
    PhoneApp tablet({"--family", "android", "--service-id", "SVC-T", "--device-name", "Tablet"});
    QFile(tablet.pathOf("Home.wlt")).open(QIODevice::WriteOnly);
    PhoneApp stranger({"--family", "android", "--service-id", "SVC-X", "--device-name", "Someone else"});
    SyncSetup setup{standins::locationKinds().targetClasses};
    auto device = std::make_shared<AndroidWirelessTarget>("svc-t", "Tablet", SecretSealing());

    seams.modal.expect([&](QDialog& wizard) {
        ASSERT_TRUE(apptesting::waitUntil([&] { return page(wizard) == "deviceNotFoundTabItem"; }));
        // Try Again looks once more.
        apptesting::click(wizard, "notDetectedTryAgainButton");
        EXPECT_EQ(page(wizard), "waitingTabItem");
        ASSERT_TRUE(apptesting::waitUntil([&] { return page(wizard) == "deviceNotFoundTabItem"; }));
        apptesting::click(wizard, "notDetectedEnterIpButton");
        EXPECT_EQ(page(wizard), "enterIpAddressTabItem");
        apptesting::typeInto(wizard, "ipAddressTextField", "127.0.0.1");
        probeGoesTo(stranger);
        seams.alerts.expect("Incorrect Device");
        apptesting::click(wizard, "enterIpOkButton");
        EXPECT_EQ(page(wizard), "enterIpAddressTabItem");
        probeGoesTo(tablet);
        apptesting::click(wizard, "enterIpOkButton");
        EXPECT_EQ(page(wizard), "walletListTabItem");
        EXPECT_EQ(rows(wizard).index(0, 0).data().toString(), "Home.wlt");
        apptesting::click(wizard, "walletListCancelButton");
    });
    EXPECT_TRUE(runWizard(setup, device).isNull());
    EXPECT_EQ(seams.alerts.shown()[0].informativeText, "The device at this address is not the correct device.");
    EXPECT_EQ(targets->delegate(), nullptr);
}

// A list that cannot be read asks to try again; Yes looks for the device again from the waiting
// page, No ends the wizard.
TEST_F(DeviceSyncSetupTest, AFailedReadAsksToTryAgainAndStartsOverOnTheWaitingPage)
{
    const int port = PhoneApp::closedPort();
    browser->announce("SVC-T", port, kTabletTxt);
    SyncSetup setup{standins::locationKinds().targetClasses};
    auto device = std::make_shared<AndroidWirelessTarget>("SVC-T", "Tablet", SecretSealing());
    seams.modal.expect([&](QDialog& wizard) {
        QStringList pages;
        QObject::connect(wizard.findChild<QStackedWidget*>("tabView"), &QStackedWidget::currentChanged,
                         [&](int) { pages << page(wizard); });
        seams.alerts.expect("An error occurred while downloading the file.", 0);
        seams.alerts.expect("An error occurred while downloading the file.", 1);
        ASSERT_TRUE(apptesting::waitUntil([&] { return !wizard.isVisible(); }));
        // Looked for twice, from the waiting page, which no list ever replaced.
        EXPECT_FALSE(pages.contains("walletListTabItem"));
        EXPECT_EQ(page(wizard), "waitingTabItem");
    });
    EXPECT_TRUE(runWizard(setup, device).isNull());
    ASSERT_EQ(seams.alerts.shown().size(), 2);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "Please make sure your mobile device is in sync mode.\n\nDo you want to try again?");
    EXPECT_EQ(seams.alerts.shown()[0].buttons, (QStringList{"Yes", "No"}));
}
