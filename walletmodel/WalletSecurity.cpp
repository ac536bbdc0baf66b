/*
 * Holds a wallet's lock-out and time-out settings in minutes and converts them to and from the
 * seconds of the settings record. A setter stores its changed value first and then goes through
 * updateSettings, which asks the facade to save and reports a failure. m_updating holds that write
 * back while updateOnce runs nested setters. retrieveFromWalletAppData fills the fields directly,
 * so loading a record starts no write.
 */
#include "walletmodel/WalletSecurity.h"

#include "walletdb/SettingsRecord.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QDateTime>

using DBWallet::SettingsRecord;

namespace {
constexpr int32_t kSecondsPerMinute = 60;
}

WalletSecurity::WalletSecurity(WalletDatabaseFile* wallet) : m_wallet(wallet) { applySecurityDefaults(); }

void WalletSecurity::applySecurityDefaults()
{
    m_lockWallet = getLockWalletDefault();
    m_retryCount = getRetryCountDefault();
    m_lockDuration = getLockDurationDefault();
    m_inactiveTimeOut = getInactiveTimeoutDefault();
    m_closeKestrinAfterTimeout = getCloseKestrinAfterTimeoutDefault();
    m_lockTime = 0;
    m_updating = false;
}

template <typename Change>
void WalletSecurity::updateOnce(Change change)
{
    // The former flag is put back rather than cleared, so an updateOnce inside another leaves it
    // set and its own updateSettings does nothing; the outermost call does the write.
    const bool wasUpdating = m_updating;
    m_updating = true;
    change();
    m_updating = wasUpdating;
    updateSettings();
}

void WalletSecurity::setLockWallet(bool lock)
{
    if (lock == m_lockWallet)
        return;
    m_lockWallet = lock;
    // m_lockWallet is already true here, so the two setters below would each write by themselves;
    // held back, their values go out in one write.
    updateOnce([&] {
        if (!lock)
            return;
        if (m_retryCount == 0)
            setRetryCount(getRetryCountDefault());
        if (m_lockDuration == 0)
            setLockDuration(getLockDurationDefault());
    });
}

void WalletSecurity::setRetryCount(int32_t count)
{
    if (count == m_retryCount)
        return;
    m_retryCount = count;
    // While the lock-out is off, the new count waits in memory until another change writes the
    // record.
    if (m_lockWallet)
        updateSettings();
}

void WalletSecurity::setLockDuration(int32_t minutes)
{
    if (minutes == m_lockDuration)
        return;
    m_lockDuration = minutes;
    if (m_lockWallet)
        updateSettings();
}

void WalletSecurity::setTimeoutEnabled(bool enabled)
{
    if (enabled == timeoutEnabled())
        return;
    updateOnce([&] { setInactiveTimeOut(enabled ? getInactiveTimeoutDefault() : 0); });
}

void WalletSecurity::setInactiveTimeOut(int32_t minutes)
{
    if (minutes == m_inactiveTimeOut)
        return;
    m_inactiveTimeOut = minutes;
    // The field has to be set before this call: timeoutEnabled() then already agrees and
    // setTimeoutEnabled returns at once. Set afterwards, the two setters would call each other
    // without end.
    setTimeoutEnabled(minutes >= 1);
    updateSettings();
}

void WalletSecurity::setCloseKestrinAfterTimeout(bool close)
{
    if (close == m_closeKestrinAfterTimeout)
        return;
    m_closeKestrinAfterTimeout = close;
    updateSettings();
}

bool WalletSecurity::isWalletLocked() const { return isWalletLocked(QDateTime::currentSecsSinceEpoch()); }

bool WalletSecurity::isWalletLocked(int64_t now) const
{
    if (m_lockTime == 0)
        return false;
    // With a lock time of 1000 and 30 minutes the limit is 1000 + 1800, so 2800 is still locked
    // and 2801 is not.
    return now <= m_lockTime + int64_t(kSecondsPerMinute) * m_lockDuration;
}

void WalletSecurity::lockWalletNow()
{
    m_lockTime = QDateTime::currentSecsSinceEpoch();
    updateSettings();
}

void WalletSecurity::unlockWallet()
{
    m_lockTime = 0;
    updateSettings();
}

bool WalletSecurity::updateSettings()
{
    // True also when nothing was written: there is no wallet, or writing is held back.
    if (!m_wallet || m_updating)
        return true;
    WalletError error;
    if (m_wallet->updateSecurity(&error))
        return true;
    m_wallet->reportErrorToDelegate(error, this);
    return false;
}

void WalletSecurity::retrieveFromWalletAppData(const SettingsRecord& settings)
{
    m_lockWallet = settings.hasFlag(SettingsRecord::FLAG_LOCK_AFTER_FAILURES);
    m_retryCount = static_cast<int16_t>(settings.get16(SettingsRecord::RETRY_COUNT));
    // The division drops part minutes: 90 seconds reads as 1 minute, and an inactivity time of 59
    // seconds as 0, which is off.
    m_lockDuration = static_cast<int32_t>(settings.get32(SettingsRecord::LOCKOUT_DURATION)) / kSecondsPerMinute;
    m_inactiveTimeOut = static_cast<int32_t>(settings.get32(SettingsRecord::INACTIVITY_TIMEOUT)) / kSecondsPerMinute;
    m_closeKestrinAfterTimeout = settings.hasFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT);
    m_lockTime = static_cast<int32_t>(settings.get32(SettingsRecord::LOCK_TIME));
}

void WalletSecurity::applyToWalletAppData(SettingsRecord& settings) const
{
    settings.setFlag(SettingsRecord::FLAG_LOCK_AFTER_FAILURES, m_lockWallet);
    settings.setFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT, m_closeKestrinAfterTimeout);
    settings.set16(SettingsRecord::RETRY_COUNT, static_cast<uint16_t>(m_retryCount));
    settings.set32(SettingsRecord::LOCKOUT_DURATION, static_cast<uint32_t>(m_lockDuration * kSecondsPerMinute));
    settings.set32(SettingsRecord::INACTIVITY_TIMEOUT, static_cast<uint32_t>(m_inactiveTimeOut * kSecondsPerMinute));
    settings.set32(SettingsRecord::LOCK_TIME, static_cast<uint32_t>(m_lockTime));
}
