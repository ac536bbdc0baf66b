/*
 * Sets up device pairing against a scripted service browser and answers the dialogs that pairing
 * opens. The expect methods queue handlers that run later, when a sheet comes up, so a test queues
 * them in the order of the sheets before pressDeviceButton() starts the pairing. The handlers
 * capture by value because the arguments are gone by then.
 */
#include "DevicePairingSupport.h"

#include "synclocations/phone/PhoneBridge.h"

#include <QLabel>
#include <QListWidget>

void DevicePairingTestBase::SetUp()
{
    SyncManagerTestBase::SetUp();
    auto scripted = std::make_unique<ScriptedServiceBrowser>();
    // Kept as a non-owning pointer before the move empties `scripted`; it is usable as long as
    // `targets` lives.
    browser = scripted.get();
    targets = std::make_shared<phone::AvailableTargets>(std::move(scripted), sealing.sealing());
    controller.setAvailableTargets(targets);
    locations.targetClasses = standins::targetClasses(sealing.sealing());
}

void DevicePairingTestBase::TearDown()
{
    // The port is set through a free function and outlives the fixture, so one set by
    // probeGoesTo() would reach later tests.
    setDefaultPhoneSyncPortForTests(0);
    SyncManagerTestBase::TearDown();
}

void DevicePairingTestBase::announce(const PhoneApp& app, const QString& serviceId, const QString& deviceName,
                                     bool android)
{
    // Without the platform entry a device is listed as an iPhone, which the tests of the iOS
    // chooser rely on.
    QMap<QString, QByteArray> txt{{"name", deviceName.toUtf8()}};
    if (android)
        txt.insert("platform", "Android");
    browser->announce(serviceId, app.port(), txt);
}

void DevicePairingTestBase::probeGoesTo(const PhoneApp& app)
{
    setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(app.port()));
}

void DevicePairingTestBase::expectDeviceType(int type)
{
    seams.modal.expect([type](QDialog& sheet) {
        EXPECT_EQ(sheet.objectName(), "deviceTypeSheet");
        apptesting::click(sheet, type == 0 ? "iOSButton" : "androidButton");
    });
}

void DevicePairingTestBase::pressDeviceButton(QDialog& manager)
{
    apptesting::click(manager, "addButton");
    apptesting::click(manager, "deviceSyncButton");
}

void DevicePairingTestBase::expectChooser(const QString& title, const QStringList& names, const QString& choice)
{
    seams.modal.expect([=](QDialog& chooser) {
        EXPECT_EQ(chooser.objectName(), "deviceChooserSheet");
        EXPECT_EQ(shown(chooser, "deviceChooserTitle"), title);
        auto* list = chooser.findChild<QListWidget*>("deviceList");
        QStringList rows;
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->text();
        EXPECT_EQ(rows, names);
        EXPECT_EQ(list->currentRow(), 0);
        // A choice missing from the rows gives index -1, which clears the selection instead of
        // picking a row.
        list->setCurrentRow(static_cast<int>(rows.indexOf(choice)));
        apptesting::click(chooser, "okChooseDeviceButton");
        EXPECT_FALSE(chooser.isVisible());
    });
}

void DevicePairingTestBase::expectCodeSheet(const QString& code, const std::function<void(QDialog&)>& before)
{
    seams.modal.expect([=](QDialog& sheet) {
        EXPECT_EQ(sheet.objectName(), "deviceCodeSheet");
        if (before)
            before(sheet);
        apptesting::typeInto(sheet, "codeField", code);
        apptesting::click(sheet, "submitCodeButton");
    });
}

QString DevicePairingTestBase::shown(QDialog& sheet, const char* labelName)
{
    auto* label = sheet.findChild<QLabel*>(QString::fromLatin1(labelName));
    // A missing label yields a readable text, so the comparison fails and names the label where a
    // null pointer would crash.
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(labelName));
}
