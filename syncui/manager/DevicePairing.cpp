/*
 * Pairs a phone or tablet with the sync set-up through a chain of modal sheets: device type,
 * waiting or typed address, device choice, authorization code, wallet choice. A sheet that is
 * cancelled ends the chain, and nothing is saved before the wallet step. While the user waits,
 * announcements from the network can close the open sheet in the user's place, so the waiting
 * steps share the device list, the device found by address and pointers to the sheet now shown.
 * Once a device was asked for a partnership, the ways out that follow disconnect it.
 */
#include "syncui/manager/DevicePairing.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "base/qt/ErrorObject.h"
#include "base/qt/KeyringAdvice.h"
#include "sync/setup/SyncSetup.h"
#include "sync/setup/SyncSetupError.h"
#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/manager/LocationAdding.h"
#include "syncui/manager/PartnershipAlerts.h"
#include "syncui/manager/SheetAlert.h"
#include "syncui/wizards/DeviceSyncSetupController.h"

DevicePairing::DevicePairing(QWidget* window, phone::AvailableTargets& targets, SyncSetup& syncSetup,
                             const QString& walletPath, Saver save)
    : m_window(window), m_availableTargets(targets), m_syncSetup(syncSetup), m_walletPath(walletPath),
      m_save(std::move(save))
{
    m_announcements.setAvailableTargets(&m_availableTargets);
    // The numbers match chosenType(): 0 for an iPhone, 1 for Android. deviceAnnounced compares
    // them with the type being added.
    connect(&m_announcements, &DeviceAnnouncements::iPhoneAnnounced, this, [this] { deviceAnnounced(0); });
    connect(&m_announcements, &DeviceAnnouncements::androidAnnounced, this, [this] { deviceAnnounced(1); });
}

DevicePairing::~DevicePairing() = default;

// Without a window no sheet is run and the answer is false, which callers treat as a cancel.
bool DevicePairing::runSheet(QDialog& sheet) { return m_window && AppSeams::modalRunner().runModal(sheet); }

void DevicePairing::run()
{
    if (!chooseDeviceType())
        return;
    // A device found by address in an earlier run must not be offered in this one.
    m_phoneTargetByIP.reset();
    copyBroadcastingTargets();
    // Devices already announced make the waiting step unnecessary.
    if (m_broadcastingPhoneTargets.empty() && !waitForDevices())
        return;
    chooseDevice();
}

bool DevicePairing::chooseDeviceType()
{
    DeviceTypeSheet sheet(m_window);
    if (!runSheet(sheet))
        return false;
    m_addingDeviceType = sheet.chosenType();
    m_texts = DeviceKindTexts::forType(m_addingDeviceType);
    return true;
}

void DevicePairing::copyBroadcastingTargets()
{
    // The list is a snapshot for the chosen type: later announcements do not change it until it is
    // copied again.
    m_broadcastingPhoneTargets.clear();
    if (m_addingDeviceType == 0) {
        for (auto& target : m_availableTargets.getBroadcastingIPhone())
            m_broadcastingPhoneTargets.push_back(target);
    } else {
        for (auto& target : m_availableTargets.getBroadcastingAndroid())
            m_broadcastingPhoneTargets.push_back(target);
    }
}

// Returns true when there is a device to choose from. It waits in two stages, first with the
// continue panel and then with the address sheet, and an announcement can end either one.
bool DevicePairing::waitForDevices()
{
    m_announcements.startWaiting();
    DeviceContinuePanel panel(m_window);
    panel.prepare(m_texts);
    // forceContinue reaches the panel through this pointer, so it is set just while the stack
    // object is being run.
    m_continuePanel = &panel;
    const bool continued = runSheet(panel);
    m_continuePanel = nullptr;
    if (!continued) {
        m_announcements.stopWaiting();
        return false;
    }
    // The panel is accepted both by the user and by an announcement; copying the list again shows
    // whether a device is there.
    copyBroadcastingTargets();
    if (!m_broadcastingPhoneTargets.empty()) {
        m_announcements.stopWaiting();
        return true;
    }
    // An announcement stops the waiting, and its device may be gone again by now. The address
    // sheet needs the waiting on, so that a new announcement can still close it.
    if (!m_announcements.isWaiting())
        m_announcements.startWaiting();
    DeviceIpAddressSheet sheet(m_window);
    sheet.prepare(m_texts);
    sheet.okClicked = [this, &sheet] { okEnterIPAddress(sheet); };
    m_ipSheet = &sheet;
    const bool found = runSheet(sheet);
    m_ipSheet = nullptr;
    m_announcements.stopWaiting();
    // The sheet is accepted for a typed address that was found or for an announced device, so
    // either one counts.
    return found && (m_phoneTargetByIP || !m_broadcastingPhoneTargets.empty());
}

void DevicePairing::deviceAnnounced(int type)
{
    if (type != m_addingDeviceType)
        return;
    m_announcements.stopWaiting();
    // The finder is in the middle of its report: continue once it is done.
    QMetaObject::invokeMethod(this, &DevicePairing::forceContinue, Qt::QueuedConnection);
}

// Runs later from the event queue, when the sheet may have closed meanwhile. The pointers and
// visibility are therefore checked again, and with neither sheet up nothing happens.
void DevicePairing::forceContinue()
{
    if (m_continuePanel && m_continuePanel->isVisible())
        m_continuePanel->accept();
    else if (m_ipSheet && m_ipSheet->isVisible())
        closeEnterIPAddressPanelAndRetry();
}

// A device that vanished between its announcement and this call leaves the list empty; the sheet
// then stays open and the waiting starts again.
void DevicePairing::closeEnterIPAddressPanelAndRetry()
{
    copyBroadcastingTargets();
    if (!m_broadcastingPhoneTargets.empty()) {
        // The announced device replaces one found by address.
        m_phoneTargetByIP.reset();
        m_ipSheet->accept();
    } else if (!m_announcements.isWaiting()) {
        m_announcements.startWaiting();
    }
}

void DevicePairing::okEnterIPAddress(DeviceIpAddressSheet& sheet)
{
    // Stopped while the address is tried, so that an announcement does not close the sheet in the
    // middle of it.
    m_announcements.stopWaiting();
    sheet.setBusy(true);
    ErrorObject error;
    if (m_addingDeviceType == 0)
        m_phoneTargetByIP = m_availableTargets.getBroadcastingIPhoneFromIPAddress(sheet.address(), &error);
    else
        m_phoneTargetByIP = m_availableTargets.getBroadcastingAndroidFromIPAddress(sheet.address(), &error);
    sheet.setBusy(false);
    if (m_phoneTargetByIP) {
        // chooseDevice prefers announced devices, so they are cleared to make it offer the one at
        // the typed address.
        m_broadcastingPhoneTargets.clear();
        sheet.accept();
        return;
    }
    if (error.code() == SyncSetupError::kOldDeviceVersion) {
        const std::optional<PartnershipAlert> tooOld = partnershipRequestAlert(SyncSetupError::kOldDeviceVersion);
        showAlert(m_window, tooOld->message, tooOld->informativeText, tr("OK"));
        // Another try at the address would not help with a version that is too old, so the address
        // step ends here.
        sheet.reject();
        return;
    }
    const int answer = showAlert(
        m_window, tr("Kestrin could not detect the device using the IP address.  Would you like to try again?"),
        QStringLiteral("A device with the IP address you entered could not be detected. Make sure you have clicked "
                       "Synchronize on your device and entered the IP address exactly as it appears on the device."),
        tr("Yes"), tr("No"));
    // Yes keeps the sheet open for another address and turns on again the waiting that was stopped
    // above.
    if (answer == Alert::firstButtonReturn)
        m_announcements.startWaiting();
    else
        sheet.reject();
}

void DevicePairing::chooseDevice()
{
    // The announced devices, or the one found at the typed address when none are announced.
    std::vector<std::shared_ptr<PhoneTarget>> devices = m_broadcastingPhoneTargets;
    if (devices.empty() && m_phoneTargetByIP)
        devices.push_back(m_phoneTargetByIP);
    QStringList names;
    for (const auto& device : devices)
        names << device->userFriendlyName();
    DeviceChooserSheet chooser(m_window);
    chooser.showDevices(m_texts, names);
    // OK without a selected row leaves the chooser open.
    chooser.okClicked = [&chooser] {
        if (chooser.selectedRow() >= 0)
            chooser.accept();
    };
    if (!runSheet(chooser))
        return;
    // Rows follow the order of `names`, which was filled from `devices`, so the row is also the
    // index of the device.
    const int row = chooser.selectedRow();
    if (row < 0 || row >= static_cast<int>(devices.size()))
        return;
    m_phoneTargetToSetup = devices[static_cast<size_t>(row)];
    // An empty result means the request brought no failure to show, and the pairing goes on to the
    // code.
    if (const std::optional<PartnershipAlert> failure =
            partnershipRequestAlert(m_phoneTargetToSetup->requestPartnership())) {
        m_phoneTargetToSetup->disconnect();
        showAlert(m_window, failure->message, failure->informativeText, tr("OK"));
        return;
    }
    if (!enterAuthorizationCode()) {
        m_phoneTargetToSetup->disconnect();
        return;
    }
    takeWalletList();
}

bool DevicePairing::enterAuthorizationCode()
{
    AuthorizationCodeSheet sheet(m_window);
    sheet.prepare(m_texts, m_phoneTargetToSetup->userFriendlyName());
    sheet.submitClicked = [this, &sheet] { submitAuthorizationCode(sheet); };
    return runSheet(sheet);
}

// The sheet's end is the answer chooseDevice gets: accepted goes on to the wallets, rejected
// disconnects the device. A blank code or "Try Again" leaves the sheet open for another entry.
void DevicePairing::submitAuthorizationCode(AuthorizationCodeSheet& sheet)
{
    const QString code = sheet.code();
    if (code.isEmpty()) {
        showAlert(m_window, tr("Please enter the authorization code provided by your device."),
                  QStringLiteral("The authorization code cannot be blank. It is provided by your device after tapping "
                                 "the Synchronize button."),
                  tr("OK"));
        return;
    }
    const uint32_t result = m_phoneTargetToSetup->provideAccessCode(code);
    if (result == SyncSetupError::kSuccess) {
        // The device's sync password is never stored in clear: without a keyring the set-up stops here.
        QString password = m_phoneTargetToSetup->password();
        // Sealing is tried now, with the password just received, so a refusal shows up before the
        // device is saved.
        const std::optional<ErrorObject> refusal =
            sealingRefusal(m_phoneTargetToSetup->passwordSealing(), password, m_phoneTargetToSetup->serviceName());
        password.fill(QChar(0));
        if (refusal) {
            showAlert(m_window, KeyringAdvice::cannotKeepMessage(tr("the sync password of the device")),
                      KeyringAdvice::cannotKeepAdvice(*refusal), tr("OK"));
            sheet.reject();
            return;
        }
        sheet.accept();
        return;
    }
    if (result == SyncSetupError::kWrongAccessCode) {
        const int answer =
            showAlert(m_window, tr("Kestrin cannot locate a device using the authorization code you entered."),
                      QStringLiteral("Please check the authorization code on your device and try again."),
                      tr("Try Again"), tr("Cancel"));
        if (answer != Alert::firstButtonReturn)
            sheet.reject();
        return;
    }
    // Any other result ends the code step without offering another try.
    showAlert(m_window, tr("An error occurred while validating the authorization code."), QString(), tr("OK"));
    sheet.reject();
}

void DevicePairing::takeWalletList()
{
    const std::shared_ptr<PhoneTarget> device = m_phoneTargetToSetup;
    // A device that gives no list is handled like one without wallets.
    const QStringList files = device->fileList().value_or(QStringList());
    // For the wallet "/docs/Home.wlt", the list {"HOME.WLT"} gives true and the device is saved at
    // once; {"Home.wlt", "Work.wlt"} gives false and the user chooses.
    const bool onlyThisWallet = files.size() == 1 && !m_walletPath.isEmpty() &&
                                files.first().compare(lastPathComponent(m_walletPath), Qt::CaseInsensitive) == 0;
    if (files.isEmpty() || onlyThisWallet) {
        device->disconnect();
        m_save(device, m_walletPath);
        return;
    }
    DeviceSyncSetupController::beginSheetWithParent(m_window, m_syncSetup, m_availableTargets, device, m_walletPath,
                                                    [this, device](const QString& chosen) {
                                                        // The wallet sheet may still need the device, so it
                                                        // is disconnected when that sheet reports its end,
                                                        // whether or not a wallet was chosen.
                                                        device->disconnect();
                                                        if (!chosen.isNull())
                                                            m_save(device, chosen);
                                                    });
}

namespace syncui {

namespace {

// Null when the manager has no device finder or one of another class; canPairDevices and
// pairDevice both go by this.
phone::AvailableTargets* phoneTargetsOf(const LocationAdding& manager)
{
    return dynamic_cast<phone::AvailableTargets*>(manager.availableTargets().get());
}

} // namespace

bool canPairDevices(const LocationAdding& manager) { return phoneTargetsOf(manager) != nullptr; }

void pairDevice(LocationAdding& manager)
{
    phone::AvailableTargets* targets = phoneTargetsOf(manager);
    if (!targets)
        return;
    DevicePairing pairing(&manager.parentWindow(), *targets, manager.syncSetup(), manager.walletPath(),
                          [&manager](const std::shared_ptr<Target>& target, const QString& walletPath) {
                              manager.saveMobileDeviceTarget(target, walletPath);
                          });
    pairing.run();
}

} // namespace syncui
