#pragma once
#include "walletdb/versions/SettingsData7.h"

namespace DBWallet {

// Settings of format versions 12 and 13: the card display options are stored.
class SettingsData12 : public SettingsData7 {
public:
    using SettingsData7::SettingsData7;

    void getCardDisplayOptions(uint16_t* options) override;
    [[nodiscard]] uint32_t setCardDisplayOptions(const uint16_t* options) override;
};

} // namespace DBWallet
