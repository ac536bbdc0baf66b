#pragma once
#include <QString>

#include <cstdint>
#include <optional>

// What the user is told when a device did not accept the request for a partnership (a SyncSetup
// error code); nothing for 0, when the device shows its authorization code.
struct PartnershipAlert {
    QString message;
    QString informativeText;
};
std::optional<PartnershipAlert> partnershipRequestAlert(uint32_t code);
