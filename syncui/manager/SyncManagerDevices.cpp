// The sync manager's phones and tablets: Download from a paired one through the device wizard.
#include "syncui/manager/SyncManagerController.h"

#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/wizards/DeviceSyncSetupController.h"

namespace syncui {

phone::AvailableTargets* SyncManagerController::phoneTargets() const
{
    // The cast gives null both when no finder was set and when the finder is of another type.
    return dynamic_cast<phone::AvailableTargets*>(m_availableTargets.get());
}

bool SyncManagerController::downloadFromDevice(const std::shared_ptr<Target>& target)
{
    // Null for a target of another kind, which makes the function return false so that
    // pressedDownloadButton tries the next way.
    auto device = std::dynamic_pointer_cast<PhoneTarget>(target);
    phone::AvailableTargets* targets = phoneTargets();
    if (!device || !targets)
        return false;
    DeviceSyncSetupController::beginSheetWithParent(m_window, *m_syncSetup, *targets, device, QString(""),
                                                    [this, device](const QString& chosen) {
                                                        // A null choice leaves the set-up alone; a non-null
                                                        // one goes through the same saver as a pairing.
                                                        if (!chosen.isNull())
                                                            saveMobileDeviceTarget(device, chosen);
                                                    });
    // True says that the wizard was started, not that a wallet was downloaded.
    return true;
}

} // namespace syncui
