#pragma once
#include "syncui/manager/DevicePairingSheets.h"
#include "syncui/wizards/DeviceAnnouncements.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class SyncSetup;
class Target;
class PhoneTarget;
namespace phone {
class AvailableTargets;
}

// Pairing a phone or tablet from the sync manager, one run per press of the device button: the
// device type, the announced devices (or, while none announce themselves, the continue panel and
// the IP address sheet), the partnership request, the authorization code and the choice of the
// wallet. The manager's saver stores what was paired. The finder's announcements are listened to
// only while the continue panel or the IP sheet waits; the probe, the request and the code block
// the main thread, bounded by the FTP client's time-outs.
class DevicePairing : public QObject {
    Q_OBJECT
public:
    using Saver = std::function<void(const std::shared_ptr<Target>&, const QString&)>;
    DevicePairing(QWidget* window, phone::AvailableTargets& targets, SyncSetup& syncSetup, const QString& walletPath,
                  Saver save);
    ~DevicePairing() override;

    void run();

private:
    bool chooseDeviceType();
    void copyBroadcastingTargets();
    // The continue panel, then the IP sheet; true when there is a device to choose from.
    bool waitForDevices();
    void deviceAnnounced(int type);
    void forceContinue();
    void closeEnterIPAddressPanelAndRetry();
    void okEnterIPAddress(DeviceIpAddressSheet& sheet);
    void chooseDevice();
    bool enterAuthorizationCode();
    void submitAuthorizationCode(AuthorizationCodeSheet& sheet);
    void takeWalletList();
    bool runSheet(QDialog& sheet);

    QPointer<QWidget> m_window;
    phone::AvailableTargets& m_availableTargets;
    SyncSetup& m_syncSetup;
    QString m_walletPath;
    Saver m_save;
    DeviceAnnouncements m_announcements;
    int m_addingDeviceType = 0;
    DeviceKindTexts m_texts;
    std::vector<std::shared_ptr<PhoneTarget>> m_broadcastingPhoneTargets;
    std::shared_ptr<PhoneTarget> m_phoneTargetByIP;
    std::shared_ptr<PhoneTarget> m_phoneTargetToSetup;
    DeviceContinuePanel* m_continuePanel = nullptr;
    DeviceIpAddressSheet* m_ipSheet = nullptr;
};

namespace syncui {

class LocationAdding;

// The phones' button of the Add page: pairing a device for the manager's wallet, where the program
// finds devices (`phone::AvailableTargets`).
void pairDevice(LocationAdding& manager);
bool canPairDevices(const LocationAdding& manager);

} // namespace syncui
