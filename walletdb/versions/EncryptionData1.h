#pragma once
#include "walletdb/versions/EncryptionData5.h"

namespace DBWallet {

// The encryption data of formats 1 to 6. Records of formats 0 to 2 carry no encryption type, so
// their settings are taken without a test.
class EncryptionData1 : public EncryptionData5 {
public:
    using EncryptionData5::EncryptionData5;

    [[nodiscard]] uint32_t applySettings(const SettingsRecord& settings) override;
};

} // namespace DBWallet
