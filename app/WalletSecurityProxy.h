#pragma once
#include <QVariant>

#include <cstdint>

class WalletSecurity;

// An editable copy of a wallet's lock-out and time-out settings: the lock-options page edits it
// and writes it back only when the user confirms, so a cancelled edit never touches the wallet.
class WalletSecurityProxy {
public:
    // A time-out that is off shows 20 minutes, so switching it on offers them.
    explicit WalletSecurityProxy(const WalletSecurity& security);

    // In this order: lockWallet, retryCount, lockDuration, timeoutEnabled, inactiveTimeOut (0
    // while the time-out is off), closeKestrinAfterTimeout; each setter saves the settings.
    void transferProxyToWalletSecurity(WalletSecurity& security) const;
    void setProxyToDefaults();

    // Always accept: below 1 becomes 1, above the maximum (10, 60, 60) the maximum; a null value
    // stays as it is.
    static bool validateRetryCount(QVariant& value);
    static bool validateLockDuration(QVariant& value);
    static bool validateInactiveTimeOut(QVariant& value);

    bool lockWallet = false;
    uint32_t retryCount = 0;
    uint32_t lockDuration = 0;
    bool timeoutEnabled = false;
    uint32_t inactiveTimeOut = 0;
    bool closeKestrinAfterTimeout = false;

    static constexpr int32_t inactiveLockDurationMin = 1;
    static constexpr int32_t inactiveLockDurationMax = 999;
    static constexpr int32_t failedPasswordRetryCountMin = 1;
    static constexpr int32_t failedPasswordLockDurationMin = 1;
};
