#pragma once
#include "walletdb/versions/SettingsData1.h"

namespace DBWallet {

// Settings of format versions 7 to 11: close-on-time-out set means close, and the no-password
// reminder is stored.
class SettingsData7 : public SettingsData1 {
public:
    using SettingsData1::SettingsData1;

    uint8_t getShowNoPasswordReminder() override;
    [[nodiscard]] uint32_t setShowNoPasswordReminder(uint8_t show) override;
    bool getCloseOnTimeout() override;
    [[nodiscard]] uint32_t setCloseOnTimeout(bool on) override;
};

} // namespace DBWallet
