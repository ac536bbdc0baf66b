#include "AppTestSupport.h"
#include "ApplicationState.h"
#include "DevicePairingSupport.h"
#include "LocationStandIns.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetupError.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/manager/PartnershipAlerts.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "syncui/run/SyncController.h"
#include "syncui/run/SyncPassCache.h"
#include "syncui/run/SyncRunner.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The 32-pixel picture of the sheet's button.
QImage pictureOf(QDialog& sheet, const char* button)
{
    const QIcon icon = sheet.findChild<QPushButton*>(button)->icon();
    // Both sides of a comparison are brought to this format, since QImage equality depends on the
    // format as well as the pixels.
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

const QString kIPhoneTitle = QStringLiteral("Setup sync for iPhone & iPad");
// The %1 takes the device name, which the tests fill in with arg().
const QString kCodeMessage =
    QStringLiteral("Please confirm that you would like to establish '%1' as a sync location by "
                   "entering the authorization code that appears on the device.");
const QString kRequestFailed = QStringLiteral("An error occurred while asking the device to provide the authorization "
                                              "code necessary to set up a synchronization partnership.");
// Expected as the informative text beside kRequestFailed when the device could not be reached or
// gave an unexpected answer.
const QString kFirewall = QStringLiteral("Please make sure your firewall is not set to block outgoing connections.  If "
                                         "you are connected to a VPN, have an ad hoc network with your device, or "
                                         "have multiple network interfaces then please make sure your routing is set "
                                         "up so that your computer can make an outgoing connection to the device.");
const QString kTooOld = QStringLiteral("Kestrin cannot setup a sync partnership with the device because an older "
                                       "version of Kestrin is running on the device.");

class DevicePairingTest : public DevicePairingTestBase {
protected:
    void SetUp() override
    {
        DevicePairingTestBase::SetUp();
        UserPreferences::setValue("LatestBuild", 40000);
        // Sets the path alone; tests that need the wallet itself create it with walletFile() or
        // makeWalletsThatDiffer().
        home = dir.filePath("Home.wlt");
    }

    // The continue panel: its text checked, then Continue.
    void expectContinuePanel(const QString& deviceWord)
    {
        // Continue is clicked while no device is announced, which sends the pairing on to the
        // address sheet.
        seams.modal.expect([deviceWord](QDialog& panel) {
            EXPECT_EQ(panel.objectName(), "deviceContinuePanel");
            EXPECT_EQ(shown(panel, "continueText"),
                      QStringLiteral("On your %1, please make sure you have started Kestrin and tapped the Synchronize "
                                     "button, then click Continue below.")
                          .arg(deviceWord));
            apptesting::click(panel, "continueDetectingButton");
        });
    }

    // The phone's set-up as stored: "name|location|host|user".
    QStringList storedPhones() const
    {
        // A fresh set-up loaded from the saved state shows what pairing really stored, not what
        // the manager still holds in memory.
        SyncSetup stored(locations.targetClasses);
        stored.load();
        QStringList phones;
        // iPhones are listed before Android devices, whatever order they were paired in.
        for (const Sync::SyncLocationKind kind : {Sync::kLocationIPhone, Sync::kLocationAndroidWireless})
            for (const auto& target : stored.targetQuickList().getTargetsOfKind(kind)) {
                auto* phone = dynamic_cast<PhoneTarget*>(target.get());
                phones << QStringLiteral("%1|%2|%3|%4")
                              .arg(phone->userFriendlyName(), phone->location(), phone->hostName(), phone->userName());
            }
        return phones;
    }

    QString home;
};

} // namespace

// The whole way from the sync manager of an open wallet to the first sync with an iPhone that
// starts announcing itself while the continue panel waits.
TEST_F(DevicePairingTest, AnIPhoneAnnouncedWhileThePanelWaitsIsPairedAndTheFirstSyncMergesTheWallets)
{
    PhoneApp phone({"--device-name", "Ann's iPhone", "--service-id", "SVC-77"});
    ASSERT_NE(phone.port(), 0);
    const QString onPhone = phone.pathOf("Home.wlt");
    // A fatal assertion inside the helper would just return from it, so the macro is needed to
    // stop the test here.
    ASSERT_NO_FATAL_FAILURE(makeWalletsThatDiffer(home, onPhone, L"ph"));

    // Declared before `app`, which works with its shell, so it is destroyed after it.
    RecordingServices services;

    AppController app(services.shell(), 40000);
    WalletDocumentController& documents = app.documentController();
    const QUrl url = QUrl::fromLocalFile(home);
    bool opened = false;
    // Opening reports back through a callback, so the test waits for that before the manager runs
    // on this wallet.
    documents.openWallet(url, "ph", [&](bool, const std::optional<ErrorObject>&) { opened = true; });
    ASSERT_TRUE(apptesting::waitUntil([&] { return opened; }));

    runManager(home, [&](QDialog& window) {
        // Four sheets are queued in the order in which they will open: type, continue panel,
        // chooser, code. The two clicks at the end of the callback set them going.
        seams.modal.expect([&](QDialog& sheet) {
            EXPECT_EQ(sheet.objectName(), "deviceTypeSheet");
            // Each kind shows its own picture, and the sheet none of one kind only.
            EXPECT_EQ(pictureOf(sheet, "iOSButton"),
                      syncSetupImage("iPhoneAndIPad32").toImage().convertToFormat(QImage::Format_ARGB32));
            EXPECT_EQ(pictureOf(sheet, "androidButton"),
                      syncSetupImage("Android32").toImage().convertToFormat(QImage::Format_ARGB32));
            for (const QLabel* label : sheet.findChildren<QLabel*>())
                EXPECT_TRUE(label->pixmap().isNull()) << label->objectName().toStdString();
            EXPECT_TRUE(apptesting::grabToPng(sheet, "device-type-sheet"));
            apptesting::click(sheet, "iOSButton");
        });
        seams.modal.expect([&](QDialog& panel) {
            EXPECT_EQ(panel.objectName(), "deviceContinuePanel");
            EXPECT_EQ(shown(panel, "continueText"),
                      "On your iPhone or iPad, please make sure you have started Kestrin and tapped the Synchronize "
                      "button, then click Continue below.");
            EXPECT_TRUE(apptesting::grabToPng(panel, "device-continue-panel"));
            // The device starts announcing itself: the panel goes on without a click.
            announce(phone, "SVC-77", "Ann's iPhone");
            // Nobody clicks Continue here: the panel has to close by itself, and with Accepted the
            // pairing goes on to the chooser.
            EXPECT_TRUE(apptesting::waitUntil([&] { return !panel.isVisible(); }));
            EXPECT_EQ(panel.result(), QDialog::Accepted);
        });
        seams.modal.expect([&](QDialog& chooser) {
            EXPECT_EQ(shown(chooser, "deviceChooserTitle"), kIPhoneTitle);
            EXPECT_EQ(chooser.findChild<QListWidget*>("deviceList")->item(0)->text(), "Ann's iPhone");
            EXPECT_TRUE(apptesting::grabToPng(chooser, "device-chooser"));
            // The single device is in the first row, which is preselected, so OK needs no
            // selection.
            apptesting::click(chooser, "okChooseDeviceButton");
        });
        seams.modal.expect([&](QDialog& sheet) {
            EXPECT_EQ(shown(sheet, "codeMessage"), kCodeMessage.arg("Ann's iPhone"));
            // The device shows its code once the partnership was asked for.
            EXPECT_TRUE(phone.commands().contains("SHOWCODE AB12C"));
            // The field turns letters into capitals and stops at five characters: "ab12c" becomes
            // "AB12C", and in "ab12c9" the trailing 9 is dropped. Either way the submitted code
            // equals the one the device was told to show.
            apptesting::typeInto(sheet, "codeField", "ab12c");
            EXPECT_EQ(sheet.findChild<QLineEdit*>("codeField")->text(), "AB12C");
            apptesting::typeInto(sheet, "codeField", "ab12c9");
            EXPECT_EQ(sheet.findChild<QLineEdit*>("codeField")->text(), "AB12C");
            EXPECT_TRUE(apptesting::grabToPng(sheet, "device-code-sheet"));
            apptesting::click(sheet, "submitCodeButton");
            EXPECT_FALSE(sheet.isVisible());
        });
        // The device holds only this wallet's name: no wallet chooser.
        seams.alerts.expect("Would you like to synchronize now?", 0);
        apptesting::click(window, "addButton");
        apptesting::click(window, "deviceSyncButton");
        // Answer 0 accepts the sync: the manager closes and startSyncAfterSyncSetup() tells the
        // caller to go on.
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_TRUE(controller.startSyncAfterSyncSetup());
    EXPECT_EQ(storedLinks(home), QStringList{"Ann's iPhone|0"});
    EXPECT_EQ(storedPhones(), QStringList{QStringLiteral("Ann's iPhone|SVC-77|127.0.0.1|syncuser")});

    syncui::SyncController sync(app.documentController(), locations);
    // The sync gets the same finder that paired the phone, so the announcement of SVC-77 is still
    // known to it.
    sync.setAvailableTargets(targets);
    seams.modal.expect([&](QDialog& syncWindow) {
        // The sync window closes by itself at the end of the run; the explicit limit allows for a
        // real sync of two wallet files.
        EXPECT_TRUE(apptesting::waitUntil([&] { return !syncWindow.isVisible(); }, 60000));
    });
    sync.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    // The result alone does not mean that everything has settled: the test waits until one
    // document is open and the sync's password cache is empty.
    EXPECT_TRUE(apptesting::waitUntil(
        [&] { return documents.documents().size() == 1 && syncPassCache().walletUrls().isEmpty(); }));
    // Closed before the cards are read, so that no open document stands between the test and the
    // files on disk.
    documents.closeAllDocuments();
    // The two wallets differed before, so finding the full set in both files shows that the cards
    // were merged.
    const std::set<std::wstring> everything{L"Shared", L"Here"};
    EXPECT_EQ(cardNames(home, L"ph"), everything);
    EXPECT_EQ(cardNames(onPhone, L"ph"), everything);
}

// With no device announced, Continue leads to the IP address sheet.
TEST_F(DevicePairingTest, ADeviceIsFoundByTheAddressItShows)
{
    // Neither app announces itself, so the typed address is the one way to reach them.
    PhoneApp phone({"--device-name", "Desk iPad", "--service-id", "SVC-8"});
    PhoneApp oldApp({"--old-app"});
    walletFile("Home.wlt");
    runManager(home, [&](QDialog& window) {
        expectDeviceType(0);
        expectContinuePanel("iPhone or iPad");
        seams.modal.expect([&](QDialog& sheet) {
            EXPECT_EQ(sheet.objectName(), "deviceIpSheet");
            EXPECT_EQ(shown(sheet, "ipText"),
                      "If you already clicked Synchronize on your Apple device and you see the 'Waiting for Desktop' "
                      "or 'Create Partners' screen there, please enter the IP address displayed on the Apple "
                      "device's screen into the field below and then click Continue.");
            auto* next = sheet.findChild<QPushButton*>("okEnterIpButton");
            EXPECT_FALSE(next->isEnabled());
            apptesting::typeInto(sheet, "ipAddressField", "127.0.0.2");
            EXPECT_TRUE(next->isEnabled());
            EXPECT_TRUE(apptesting::grabToPng(sheet, "device-ip-sheet"));
            // Nothing answers there: Yes keeps the sheet.
            probeGoesTo(phone);
            seams.alerts.expect("Kestrin could not detect the device using the IP address.  Would you like to try "
                                "again?",
                                0);
            apptesting::click(sheet, "okEnterIpButton");
            EXPECT_TRUE(sheet.isVisible());
            // The finder keeps its delegate while the address sheet is up, so an announcement can
            // still end the search. Once the pairing is over the delegate must be gone, as checked
            // below, or the finder would hold on to a pairing that has ended.
            EXPECT_EQ(targets->delegate() != nullptr, true);
            apptesting::typeInto(sheet, "ipAddressField", "");
            EXPECT_FALSE(next->isEnabled());
            apptesting::typeInto(sheet, "ipAddressField", "127.0.0.1");
            apptesting::click(sheet, "okEnterIpButton");
            EXPECT_FALSE(sheet.isVisible());
        });
        seams.modal.expect([&](QDialog& chooser) {
            EXPECT_EQ(shown(chooser, "deviceChooserTitle"), kIPhoneTitle);
            auto* list = chooser.findChild<QListWidget*>("deviceList");
            ASSERT_EQ(list->count(), 1);
            EXPECT_EQ(list->item(0)->text(), "Desk iPad");
            // Cancelling here is why no phone is stored at the end, although the device was found.
            apptesting::click(chooser, "cancelChooseDeviceButton");
        });
        pressDeviceButton(window);
        EXPECT_EQ(targets->delegate(), nullptr);

        // An app too old to pair says so at the address, and the sheet ends.
        expectDeviceType(0);
        // The continue panel shows again, so the iPad found by its address in the first round no
        // longer counts as an available device.
        expectContinuePanel("iPhone or iPad");
        seams.modal.expect([&](QDialog& sheet) {
            probeGoesTo(oldApp);
            seams.alerts.expect(kTooOld);
            apptesting::typeInto(sheet, "ipAddressField", "127.0.0.1");
            apptesting::click(sheet, "okEnterIpButton");
            // Unlike the unanswered address above, which could be tried again, an app that is too
            // old ends the sheet without a chooser.
            EXPECT_FALSE(sheet.isVisible());
        });
        pressDeviceButton(window);
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_EQ(seams.alerts.shown().last().informativeText,
              "The device and computer must be running the same version of Kestrin.");
    EXPECT_TRUE(storedPhones().isEmpty());
}

// A device that starts announcing itself while the IP sheet is up replaces the typing.
TEST_F(DevicePairingTest, AnAnnouncementWhileTheAddressIsAskedShowsTheChooser)
{
    PhoneApp tablet({"--family", "android", "--device-name", "Tablet", "--service-id", "SVC-A"});
    runManager("", [&](QDialog& window) {
        expectDeviceType(1);
        expectContinuePanel("Android");
        seams.modal.expect([&](QDialog& sheet) {
            EXPECT_EQ(sheet.objectName(), "deviceIpSheet");
            // An iPhone is no Android: the sheet stays.
            PhoneApp other;
            // Announced without a platform entry, so it counts as an iPhone while Android was
            // asked for.
            announce(other, "SVC-I", "Some iPhone");
            // Staying open is nothing one can wait for, so a fixed 50 ms gives the announcement
            // time to be handled before the check.
            QTest::qWait(50);
            EXPECT_TRUE(sheet.isVisible());
            announce(tablet, "SVC-A", "Tablet", true);
            EXPECT_TRUE(apptesting::waitUntil([&] { return !sheet.isVisible(); }));
        });
        expectChooser("Setup sync for Android", {"Tablet"}, "Tablet");
        expectCodeSheet("AB12C",
                        [](QDialog& sheet) { EXPECT_EQ(shown(sheet, "codeMessage"), kCodeMessage.arg("Tablet")); });
        pressDeviceButton(window);
        // No wallet: the location only, no question.
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(column(window, 0).contains("Tablet"));
    });
    EXPECT_EQ(storedPhones(), QStringList{QStringLiteral("Tablet|SVC-A|127.0.0.1|syncuser")});
}

// Makes three submissions on one sheet: a blank code, which keeps it open, a wrong code answered
// with Try Again, and the same code answered with Cancel, which closes the sheet and stores
// nothing.
TEST_F(DevicePairingTest, TheCodeSheetRefusesABlankCodeAndOffersToTryAWrongOneAgain)
{
    PhoneApp phone({"--device-name", "Ann's iPhone", "--service-id", "SVC-77"});
    walletFile("Home.wlt");
    // Announced before pairing starts, so no continue panel is queued between the type sheet and
    // the chooser.
    announce(phone, "SVC-77", "Ann's iPhone");
    runManager(home, [&](QDialog& window) {
        expectDeviceType(0);
        expectChooser(kIPhoneTitle, {"Ann's iPhone"}, "Ann's iPhone");
        seams.modal.expect([&](QDialog& sheet) {
            // Each alert opens within the click that follows, so its answer has to be queued
            // first. The 0 and 1 further down are positions in the button list, here Try Again and
            // Cancel.
            seams.alerts.expect("Please enter the authorization code provided by your device.");
            apptesting::click(sheet, "submitCodeButton");
            EXPECT_TRUE(sheet.isVisible());
            seams.alerts.expect("Kestrin cannot locate a device using the authorization code you entered.", 0);
            apptesting::typeInto(sheet, "codeField", "zzzzz");
            apptesting::click(sheet, "submitCodeButton");
            EXPECT_TRUE(sheet.isVisible());
            seams.alerts.expect("Kestrin cannot locate a device using the authorization code you entered.", 1);
            // Nothing is retyped: the field still holds the rejected code, or the blank-code alert
            // would come up instead.
            apptesting::click(sheet, "submitCodeButton");
            EXPECT_FALSE(sheet.isVisible());
        });
        pressDeviceButton(window);
    });
    const QList<Alert>& alerts = seams.alerts.shown();
    // Fatal, because the lines below index into the list: 0 is the blank code, 1 and 2 are the two
    // rejections.
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[0].informativeText, "The authorization code cannot be blank. It is provided by your device after "
                                         "tapping the Synchronize button.");
    EXPECT_EQ(alerts[1].buttons, (QStringList{"Try Again", "Cancel"}));
    EXPECT_EQ(alerts[1].informativeText, "Please check the authorization code on your device and try again.");
    EXPECT_TRUE(storedPhones().isEmpty());
    EXPECT_TRUE(storedLinks(home).isEmpty());
}

// Without a keyring the device's sync password could only be kept in clear: the pairing says what
// to install or unlock and stores nothing.
TEST_F(DevicePairingTest, WithoutAKeyringThePairingSaysSoAndStoresNothing)
{
    PhoneApp phone({"--device-name", "Ann's iPhone", "--service-id", "SVC-77"});
    walletFile("Home.wlt");
    announce(phone, "SVC-77", "Ann's iPhone");
    // Set after SetUp() has handed out the sealing and still in force for this pairing, so the
    // refusal does not depend on when the finder was made.
    sealing.refuse = true;
    runManager(home, [&](QDialog& window) {
        expectDeviceType(0);
        expectChooser(kIPhoneTitle, {"Ann's iPhone"}, "Ann's iPhone");
        // Alerts and sheets are queued separately, so this one may stand before the code sheet;
        // the order matters within each queue.
        seams.alerts.expect("Kestrin cannot keep the sync password of the device.");
        expectCodeSheet("AB12C");
        pressDeviceButton(window);
    });
    ASSERT_FALSE(seams.alerts.shown().isEmpty());
    const QString advice = seams.alerts.shown().last().informativeText;
    // Key words are checked instead of the whole text: what to install and the state it must be
    // in.
    EXPECT_TRUE(advice.contains("gnome-keyring")) << advice.toStdString();
    EXPECT_TRUE(advice.contains("unlocked")) << advice.toStdString();
    EXPECT_TRUE(storedPhones().isEmpty());
    EXPECT_TRUE(storedLinks(home).isEmpty());
}

// Only a device that shows its code gets the code sheet: every failure of the request is told, and
// an app that cannot pair with this version is not presented as ready.
TEST_F(DevicePairingTest, ARefusedPartnershipRequestIsToldWithoutACodeSheet)
{
    struct Case {
        const char* name;
        QStringList arguments; // empty: nothing listens
        QString informative;
    };
    // An old app behind a typed address gets kTooOld, but one picked from the announced devices
    // fails in the request itself and gets the firewall text. An app of the other family gets no
    // further advice.
    const Case cases[] = {
        {"nothing listens (10)", {}, kFirewall},
        {"an old app's answer (6)", {"--old-app"}, kFirewall},
        {"an app of the other family (12)", {"--family", "android"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PhoneApp> phone;
        int port = PhoneApp::closedPort();
        if (!c.arguments.isEmpty()) {
            phone = std::make_unique<PhoneApp>(c.arguments);
            port = phone->port();
        }
        // No platform entry is sent, so even the Android app is offered as an iPhone, and the
        // mismatch comes to light in the request.
        browser->announce(QStringLiteral("SVC-%1").arg(port), port, {{"name", "Phone"}});
        runManager(home, [&](QDialog& window) {
            expectDeviceType(0);
            expectChooser(kIPhoneTitle, {"Phone"}, "Phone");
            // No code sheet is queued after the chooser: the alert has to end the pairing.
            seams.alerts.expect(kRequestFailed);
            pressDeviceButton(window);
        });
        ASSERT_FALSE(seams.alerts.shown().isEmpty());
        // The list can hold alerts of earlier passes, so the last one is the one that belongs to
        // this case.
        EXPECT_EQ(seams.alerts.shown().last().informativeText, c.informative);
        // expectChooser() compares the whole list of rows, so a device left over from this pass
        // would give the next one two entries and fail it.
        browser->remove(QStringLiteral("SVC-%1").arg(port));
    }
    EXPECT_TRUE(storedPhones().isEmpty());
}

// Asks partnershipRequestAlert() directly, without a device or a dialog. Success gives an empty
// optional, which means there is nothing to tell.
TEST(DevicePairingAlerts, EachRequestFailureHasItsText)
{
    EXPECT_FALSE(partnershipRequestAlert(SyncSetupError::kSuccess));
    // The firewall flag marks the codes whose informative text is kFirewall. The others have an
    // empty one, as kCurlError does, except for the old version, whose own text is compared
    // separately below.
    const struct {
        uint32_t code;
        QString message;
        bool firewall;
    } cases[] = {
        {SyncSetupError::kCannotConnectToDevice, kRequestFailed, true},
        {SyncSetupError::kUnexpectedDeviceResponse, kRequestFailed, true},
        {SyncSetupError::kCurlError, kRequestFailed, false},
        {SyncSetupError::kWrongDeviceType, kRequestFailed, false},
        {SyncSetupError::kWrongAccessCode, kRequestFailed, false},
        {SyncSetupError::kOldDeviceVersion, kTooOld, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<PartnershipAlert> alert = partnershipRequestAlert(c.code);
        // Fatal, as the optional is dereferenced next.
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, c.message);
        if (c.code == SyncSetupError::kOldDeviceVersion)
            EXPECT_EQ(alert->informativeText, "The device and computer must be running the same version of Kestrin.");
        else
            EXPECT_EQ(alert->informativeText, c.firewall ? kFirewall : QString());
    }
}

// A device with several wallets asks which wallet of this computer syncs with it.
TEST_F(DevicePairingTest, ADeviceWithOtherWalletsAsksAndTheOpenWalletIsLinked)
{
    PhoneApp phone({"--device-name", "Ann's iPhone", "--service-id", "SVC-77"});
    // Empty files are enough here, since the wizard is brought up by the names on the device.
    // Travel.wlt makes the difference: in the first test the phone held just Home.wlt and no
    // wizard appeared.
    QFile(phone.pathOf("Home.wlt")).open(QIODevice::WriteOnly);
    QFile(phone.pathOf("Travel.wlt")).open(QIODevice::WriteOnly);
    walletFile("Home.wlt");
    announce(phone, "SVC-77", "Ann's iPhone");
    runManager(home, [&](QDialog& window) {
        expectDeviceType(0);
        expectChooser(kIPhoneTitle, {"Ann's iPhone"}, "Ann's iPhone");
        expectCodeSheet("AB12C");
        seams.modal.expect([&](QDialog& wizard) {
            EXPECT_EQ(wizard.objectName(), "deviceSyncSetup");
            EXPECT_EQ(wizard.windowTitle(), "Device Setup");
            EXPECT_EQ(shown(wizard, "walletNameTextField"), "Home.wlt");
            // One button either ends the wizard or leads to a further page, and its label follows
            // the radio buttons: OK for the open wallet, Next for a wallet on the device. The test
            // switches back so that a single click finishes.
            auto* next = wizard.findChild<QPushButton*>("chooseWalletNextButton");
            EXPECT_EQ(next->text(), "OK");
            wizard.findChild<QRadioButton*>("deviceWalletRadioButton")->click();
            EXPECT_EQ(next->text(), "Next");
            wizard.findChild<QRadioButton*>("openWalletRadioButton")->click();
            // Answer 1 declines the sync: the manager stays open, and the link is stored all the
            // same.
            seams.alerts.expect("Would you like to synchronize now?", 1);
            apptesting::click(wizard, "chooseWalletNextButton");
            EXPECT_FALSE(wizard.isVisible());
        });
        pressDeviceButton(window);
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_EQ(storedLinks(home), QStringList{"Ann's iPhone|0"});
}
