#pragma once
#include "walletdb/versions/EncryptionData7.h"

namespace DBWallet {

// What formats 1 to 6 share: the password hash covers at most the first 55 bytes of the UTF-16
// password, and there is neither a no-password mode nor a stored time of the password.
class EncryptionData5 : public EncryptionData7 {
public:
    using EncryptionData7::EncryptionData7;

    bool isNoPassword() override { return false; }
    [[nodiscard]] uint32_t getPasswordTime(uint32_t& seconds) override;
    [[nodiscard]] uint32_t setPasswordTime(uint32_t seconds) override;

protected:
    void hashPassword(const wchar_t* password, uint8_t hash[16]) const override;
};

} // namespace DBWallet
