// The sync manager's phones and tablets: pairing one from the device button, and Download from a
// paired one through the device wizard.
#include "syncui/manager/SyncManagerController.h"

#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/manager/DevicePairing.h"
#include "syncui/wizards/DeviceSyncSetupController.h"

namespace syncui {

phone::AvailableTargets* SyncManagerController::phoneTargets() const
{
    return dynamic_cast<phone::AvailableTargets*>(m_availableTargets.get());
}

void SyncManagerController::pressedDeviceSyncButton()
{
    phone::AvailableTargets* targets = phoneTargets();
    if (!targets || !m_syncSetup)
        return;
    DevicePairing pairing(m_window, *targets, *m_syncSetup, m_walletPath,
                          [this](const std::shared_ptr<Target>& target, const QString& walletPath) {
                              saveMobileDeviceTarget(target, walletPath);
                          });
    pairing.run();
}

bool SyncManagerController::downloadFromDevice(const std::shared_ptr<Target>& target)
{
    auto device = std::dynamic_pointer_cast<PhoneTarget>(target);
    phone::AvailableTargets* targets = phoneTargets();
    if (!device || !targets)
        return false;
    DeviceSyncSetupController::beginSheetWithParent(m_window, *m_syncSetup, *targets, device, QString(""),
                                                    [this, device](const QString& chosen) {
                                                        if (!chosen.isNull())
                                                            saveMobileDeviceTarget(device, chosen);
                                                    });
    return true;
}

} // namespace syncui
