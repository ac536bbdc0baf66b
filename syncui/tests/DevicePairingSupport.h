#pragma once
#include "PhoneApp.h"
#include "ScriptedServiceBrowser.h"
#include "SyncManagerTestSupport.h"
#include "TestSealing.h"
#include "synclocations/phone/AvailableTargets.h"

#include <QString>

#include <memory>

// The device pairing tests: the manager's finder of devices over a scripted service browser, whose
// announcements point at phone app stand-ins; the typed-address probe goes to the stand-in's port.
class DevicePairingTestBase : public SyncManagerTestBase {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stand-in announces itself under its service id with its device name.
    void announce(const PhoneApp& app, const QString& serviceId, const QString& deviceName, bool android = false);
    // The typed address reaches this stand-in.
    static void probeGoesTo(const PhoneApp& app);

    // The type sheet is answered with that type (0 iOS, 1 Android).
    void expectDeviceType(int type);
    // Add, then the device button.
    static void pressDeviceButton(QDialog& manager);
    // The chooser is answered with OK on the row of that name.
    void expectChooser(const QString& title, const QStringList& names, const QString& choice);
    // The code sheet is answered with the code (and whatever else `then` does first).
    void expectCodeSheet(const QString& code, const std::function<void(QDialog&)>& before = {});

    static QString shown(QDialog& sheet, const char* labelName);

    ScriptedServiceBrowser* browser = nullptr;
    std::shared_ptr<phone::AvailableTargets> targets;
    // Stored phone passwords are sealed as the keyring would seal them.
    phonetest::TestSealing sealing;
};
