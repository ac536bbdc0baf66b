#pragma once
#include "syncui/wizards/DeviceAnnouncements.h"
#include "syncui/wizards/WalletChooserSheet.h"

#include <QStandardItemModel>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class DeviceSyncSetupController;
}
class SyncSetup;
class PhoneTarget;

// The sheet that decides which wallet of this computer a phone or tablet syncs with: the open
// wallet, or one of the device's wallets, which is then given a place on this computer. Pages:
// choose wallet (only with an open wallet), wallet list, waiting (the device is looked for among
// the announced ones, for 2.5 seconds, then read), device not found, and the device's IP address.
// Ends with 1 (a wallet path chosen) or 0.
class DeviceSyncSetupController : public WalletChooserSheet {
    Q_OBJECT
public:
    static constexpr int kWaitForDeviceMs = 2500;

    // Runs the sheet on the parent window; the completion gets the chosen wallet's path, or a null
    // string when the sheet ended any other way than with 1 or -1000.
    static void beginSheetWithParent(QWidget* parent, SyncSetup& syncSetup, phone::AvailableTargets& availableTargets,
                                     std::shared_ptr<PhoneTarget> target, const QString& walletPath,
                                     const std::function<void(const QString&)>& completion);

    DeviceSyncSetupController(QWidget* parent, SyncSetup& syncSetup, phone::AvailableTargets& availableTargets,
                              std::shared_ptr<PhoneTarget> target, const QString& walletPath);
    ~DeviceSyncSetupController() override;

private:
    void pressedWalletListOK();
    void pressedNotDetectedEnterIp();
    void pressedEnterIpOk();
    void goToWalletList() override;
    void aboutToEnd() override;
    void showWalletList();
    void refreshList();
    std::shared_ptr<PhoneTarget> getBroadcastingTarget() const;
    void cancelWaitingForDevice(int family);
    void stopWaitingForDevice();
    void fetchWalletList(const std::shared_ptr<PhoneTarget>& found);
    void reloadWalletList();
    bool isWalletAvailableToSync(int row) const;
    void setBusy(bool busy);

    std::unique_ptr<Ui::DeviceSyncSetupController> m_ui;
    SyncSetup& m_syncSetup;
    phone::AvailableTargets& m_availableTargets;
    std::shared_ptr<PhoneTarget> m_deviceSyncTarget;
    std::optional<QStringList> m_walletList;
    QStandardItemModel m_walletRows;
    DeviceAnnouncements m_announcements;
    QTimer m_waitForDevice;
};
