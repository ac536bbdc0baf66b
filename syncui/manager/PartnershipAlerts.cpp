/*
 * Turns the code from a partnership request into the texts to show, or into nothing when the
 * request succeeded. It displays nothing itself, so the caller shows the alert.
 */
#include "syncui/manager/PartnershipAlerts.h"

#include "sync/setup/SyncSetupError.h"

#include <QObject>

std::optional<PartnershipAlert> partnershipRequestAlert(uint32_t code)
{
    switch (code) {
    // The empty optional means "go on", so callers must test the result before reading a message
    // from it.
    case SyncSetupError::kSuccess: return std::nullopt;
    case SyncSetupError::kOldDeviceVersion:
        // An app too old to pair would otherwise show a code sheet whose every code fails.
        return PartnershipAlert{QObject::tr("Kestrin cannot setup a sync partnership with the device because an older "
                                            "version of Kestrin is running on the device."),
                                QStringLiteral("The device and computer must be running the same version of Kestrin.")};
    // These two codes show the same message as the default case, but add advice about firewall and
    // routing.
    case SyncSetupError::kCannotConnectToDevice:
    case SyncSetupError::kUnexpectedDeviceResponse:
        return PartnershipAlert{
            QObject::tr("An error occurred while asking the device to provide the authorization code necessary to set "
                        "up a synchronization partnership."),
            QStringLiteral("Please make sure your firewall is not set to block outgoing connections.  If you are "
                           "connected to a VPN, have an ad hoc network with your device, or have multiple network "
                           "interfaces then please make sure your routing is set up so that your computer can make "
                           "an outgoing connection to the device.")};
    // A code with no case of its own still gives an alert, so a new error cannot pass for success.
    // The informative text stays null.
    default:
        return PartnershipAlert{QObject::tr("An error occurred while asking the device to provide the authorization "
                                            "code necessary to set up a synchronization partnership."),
                                QString()};
    }
}
