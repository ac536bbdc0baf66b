/*
 * Holds an editable copy of a wallet's security settings. The constructor reads them, the
 * validators bring entered numbers into range, and nothing reaches the wallet until
 * transferProxyToWalletSecurity() writes them all back.
 */
#include "app/WalletSecurityProxy.h"

#include "walletmodel/WalletSecurity.h"

#include <algorithm>

namespace {

// Shown in place of the stored time-out while the time-out is off, because switching it off stores
// 0.
constexpr uint32_t kOfferedTimeOut = 20;

// Corrects the value instead of refusing it, hence the constant true. With a maximum of 60, 99
// becomes 60 and 0 becomes 1; text that is no number converts to 0 and so also becomes 1. A null
// value stays null.
bool clamp(QVariant& value, qlonglong maximum)
{
    if (!value.isNull())
        value = std::clamp(value.toLongLong(), qlonglong(1), maximum);
    return true;
}

} // namespace

WalletSecurityProxy::WalletSecurityProxy(const WalletSecurity& security)
    : lockWallet(security.lockWallet()), retryCount(uint32_t(security.retryCount())),
      lockDuration(uint32_t(security.lockDuration())), timeoutEnabled(security.timeoutEnabled()),
      inactiveTimeOut(security.timeoutEnabled() ? uint32_t(security.inactiveTimeOut()) : kOfferedTimeOut),
      closeKestrinAfterTimeout(security.closeKestrinAfterTimeout())
{}

void WalletSecurityProxy::transferProxyToWalletSecurity(WalletSecurity& security) const
{
    security.setLockWallet(lockWallet);
    security.setRetryCount(int32_t(retryCount));
    security.setLockDuration(int32_t(lockDuration));
    security.setTimeoutEnabled(timeoutEnabled);
    // The number is dropped when the time-out is off, so a proxy made from these settings later
    // starts at kOfferedTimeOut again.
    security.setInactiveTimeOut(timeoutEnabled ? int32_t(inactiveTimeOut) : 0);
    security.setCloseKestrinAfterTimeout(closeKestrinAfterTimeout);
}

// Changes only the proxy; the wallet keeps its settings until the next transfer.
void WalletSecurityProxy::setProxyToDefaults()
{
    lockWallet = WalletSecurity::getLockWalletDefault();
    retryCount = uint32_t(WalletSecurity::getRetryCountDefault());
    lockDuration = uint32_t(WalletSecurity::getLockDurationDefault());
    timeoutEnabled = WalletSecurity::getTimeoutEnabledDefault();
    inactiveTimeOut = uint32_t(WalletSecurity::getInactiveTimeoutDefault());
    closeKestrinAfterTimeout = WalletSecurity::getCloseKestrinAfterTimeoutDefault();
}

bool WalletSecurityProxy::validateRetryCount(QVariant& value) { return clamp(value, 10); }
bool WalletSecurityProxy::validateLockDuration(QVariant& value) { return clamp(value, 60); }
bool WalletSecurityProxy::validateInactiveTimeOut(QVariant& value) { return clamp(value, 60); }
