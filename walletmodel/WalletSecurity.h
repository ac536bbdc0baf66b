#pragma once
#include <cstdint>

namespace DBWallet {
class SettingsRecord;
}

class WalletDatabaseFile;

// The editable copy of a wallet's lock-out and time-out settings. Every setter that changes a
// value writes the whole settings record through the facade at once (one committed transaction);
// a setter that calls others writes once, at its end.
class WalletSecurity {
public:
    static bool getTimeoutEnabledDefault() { return true; }
    static int32_t getInactiveTimeoutDefault() { return 20; }
    static bool getCloseKestrinAfterTimeoutDefault() { return false; }
    static bool getLockWalletDefault() { return false; }
    static int32_t getRetryCountDefault() { return 5; }
    static int32_t getLockDurationDefault() { return 30; }

    // The facade that stores the settings (not owned); none keeps them in memory only.
    explicit WalletSecurity(WalletDatabaseFile* wallet);
    void applySecurityDefaults();

    bool lockWallet() const { return m_lockWallet; }
    int32_t retryCount() const { return m_retryCount; }
    int32_t lockDuration() const { return m_lockDuration; }       // minutes
    int32_t inactiveTimeOut() const { return m_inactiveTimeOut; } // minutes, 0 = off
    bool timeoutEnabled() const { return m_inactiveTimeOut > 0; }
    bool closeKestrinAfterTimeout() const { return m_closeKestrinAfterTimeout; }
    int64_t lockTime() const { return m_lockTime; } // seconds since 1970, 0 = not locked

    // Switching it on turns a retry count or a lock-out of 0 into the defaults.
    void setLockWallet(bool lock);
    // Written only while the lock-out is on.
    void setRetryCount(int32_t count);
    void setLockDuration(int32_t minutes);
    // On: 20 minutes; off: 0.
    void setTimeoutEnabled(bool enabled);
    void setInactiveTimeOut(int32_t minutes);
    void setCloseKestrinAfterTimeout(bool close);

    // Locked out from lockTime up to and including lockTime + 60 × lockDuration seconds.
    bool isWalletLocked() const;
    bool isWalletLocked(int64_t now) const;
    void lockWalletNow();
    void unlockWallet();

    // Writes the settings through the facade; a failure is reported to its error delegate.
    bool updateSettings();
    void retrieveFromWalletAppData(const DBWallet::SettingsRecord& settings);
    // Writes the fields above into the record; the other fields stay.
    void applyToWalletAppData(DBWallet::SettingsRecord& settings) const;

private:
    // Runs the change with writing held back, then writes once.
    template <typename Change>
    void updateOnce(Change change);

    bool m_lockWallet = false;
    int32_t m_retryCount = 0;
    int32_t m_lockDuration = 0;
    int32_t m_inactiveTimeOut = 0;
    bool m_closeKestrinAfterTimeout = false;
    int64_t m_lockTime = 0;
    WalletDatabaseFile* m_wallet;
    bool m_updating = false;
};
