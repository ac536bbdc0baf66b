#pragma once
#include "walletdb/upgrade/WalletUpgrader.h"

namespace DBWallet {

// Upgrades an old templates file: the old file is unlocked with the program's own template
// passwords and the new file is a wallet without password.
class TemplateUpgrader : public WalletUpgrader {
public:
    using WalletUpgrader::WalletUpgrader;

    // The passwords that older programs gave their templates files, tried in this order.
    static const wchar_t* const kFirstTemplatePassword;
    static const wchar_t* const kSecondTemplatePassword;

protected:
    [[nodiscard]] uint32_t unlockSourceWithoutPassword() override;
    [[nodiscard]] uint32_t finishUpgrade() override;
};

} // namespace DBWallet
