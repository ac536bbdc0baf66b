/*
 * Reads and changes the wallet's options, which share one fixed-size settings record. Getters
 * fetch a fresh copy of the record through readSettings; setters hand a small edit to
 * changeSettings, which reads, edits, stores and commits the record, or rolls back. The security
 * settings are the exception: m_security is filled from the record on first use and written back
 * by updateSecurity. Without an open database, methods answer a default, do nothing or return
 * DBA_DATABASE_NOT_OPEN.
 */
#include "walletdb/SettingsRecord.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

using DBWallet::SettingsRecord;

namespace {

constexpr uint32_t kHiddenFieldsOption = 5;
constexpr uint16_t kHiddenFieldsTwoBits = 0x0C00;
// Value 3 of the hidden-fields option lives in bits 12-13.
constexpr uint16_t kHiddenFieldsAll = 0x3000;
constexpr uint16_t kHiddenFieldsAllBit = 0x1000;

// An option takes two bits at position 2 * index, so word 0x0030 with index 2 shifts by 4 and
// gives 3. For option 5 a bit in 12-13 overrides bits 10-11: 0x0400 gives 1, but 0x1400 gives 3.
uint32_t unpackOption(uint16_t word, uint32_t index)
{
    if (index == kHiddenFieldsOption && (word & kHiddenFieldsAll))
        return 3;
    return (word >> (2 * index)) & 3u;
}

// Replaces one option and keeps the others. Word 0x000F with index 1 and value 2 has mask 0x000C
// and becomes 0x0003 | 0x0008 = 0x000B. An index above 5 gives the word back unchanged.
uint16_t packOption(uint16_t word, uint32_t index, uint32_t value)
{
    if (index < kHiddenFieldsOption) {
        const uint16_t mask = uint16_t(3u << (2 * index));
        return uint16_t((word & ~mask) | ((value & 3u) << (2 * index)));
    }
    if (index > kHiddenFieldsOption)
        return word;
    if (value == 3)
        return uint16_t((word & ~kHiddenFieldsAll) | kHiddenFieldsAllBit);
    // Both bit pairs are cleared, because a leftover bit 12 would make unpackOption answer 3
    // whatever is stored here. Word 0x1400 with value 2 becomes 0x0800.
    return uint16_t((word & ~(kHiddenFieldsTwoBits | kHiddenFieldsAll)) | ((value & 3u) << 10));
}

} // namespace

uint32_t WalletDatabaseFile::readSettings(SettingsRecord& settings) const
{
    if (!m_database)
        return DBWallet::DBA_DATABASE_NOT_OPEN;
    return m_database->getSettings(settings.bytes, SettingsRecord::SIZE);
}

// Needs an open database. A failed commit is rolled back like any earlier failure, and its code is
// what the caller gets.
uint32_t WalletDatabaseFile::commitOrRollBack(uint32_t result)
{
    if (result == DBWallet::RESULT_OK)
        result = m_database->commit();
    if (result != DBWallet::RESULT_OK)
        m_database->rollback();
    return result;
}

// The whole record is written back, so fields the callback leaves alone keep their stored values.
// When the read fails the callback does not run, and the read's code is returned after a rollback.
uint32_t WalletDatabaseFile::changeSettings(const std::function<void(SettingsRecord&)>& change)
{
    if (!m_database)
        return DBWallet::DBA_DATABASE_NOT_OPEN;
    SettingsRecord settings;
    uint32_t result = readSettings(settings);
    if (result == DBWallet::RESULT_OK) {
        change(settings);
        result = m_database->setSettings(settings.bytes, SettingsRecord::SIZE);
    }
    return commitOrRollBack(result);
}

bool WalletDatabaseFile::settingsFlag(uint16_t flag)
{
    if (!m_database)
        return false;
    SettingsRecord settings;
    if (uint32_t result = readSettings(settings)) {
        reportCode(result);
        return false;
    }
    return settings.hasFlag(flag);
}

void WalletDatabaseFile::setSettingsFlag(uint16_t flag, bool on)
{
    if (!m_database)
        return;
    if (uint32_t result = changeSettings([&](SettingsRecord& settings) { settings.setFlag(flag, on); }))
        reportCode(result);
}

WalletSecurity* WalletDatabaseFile::security()
{
    if (!m_database)
        return nullptr;
    // The record is read before the object is made, so a failed read leaves m_security empty and
    // the next call tries again.
    if (!m_security) {
        SettingsRecord settings;
        if (uint32_t result = readSettings(settings)) {
            reportCode(result);
            return nullptr;
        }
        m_security = std::make_unique<WalletSecurity>(this);
        m_security->retrieveFromWalletAppData(settings);
    }
    return m_security.get();
}

// Refills the existing object instead of replacing it, so pointers handed out by security() stay
// valid. A failed read leaves the old values in place.
void WalletDatabaseFile::refreshSecurity()
{
    SettingsRecord settings;
    if (readSettings(settings) == DBWallet::RESULT_OK)
        m_security->retrieveFromWalletAppData(settings);
}

bool WalletDatabaseFile::updateSecurity(WalletError* error)
{
    if (!m_database || !m_security)
        return true;
    const uint32_t result = changeSettings([&](SettingsRecord& settings) {
        // This comparison must come before applyToWalletAppData, while the record still holds the
        // stored lock time.
        if (m_security->lockTime() != static_cast<int32_t>(settings.get32(SettingsRecord::LOCK_TIME)))
            m_keyFailureCount = 0;
        m_security->applyToWalletAppData(settings);
    });
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}

// The byte is stored inverted: 0 means the reminder is on. A failed read answers false without a
// report.
bool WalletDatabaseFile::warnOnNoPassword()
{
    SettingsRecord settings;
    return readSettings(settings) == DBWallet::RESULT_OK &&
           settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] == 0;
}

void WalletDatabaseFile::setWarnOnNoPassword(bool warn)
{
    if (!m_database)
        return;
    const uint32_t result = changeSettings(
        [&](SettingsRecord& settings) { settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] = warn ? 0 : 1; });
    if (result != DBWallet::RESULT_OK)
        reportCode(result);
}

uint32_t WalletDatabaseFile::backgroundColorScalar()
{
    constexpr uint32_t kNoColor = 0xFFFFFFFF;
    if (!m_database)
        return kNoColor;
    SettingsRecord settings;
    if (uint32_t result = readSettings(settings)) {
        reportCode(result);
        return kNoColor;
    }
    // The colour field counts only while its flag is set, which is why the setter writes both in
    // one change.
    if (!settings.hasFlag(SettingsRecord::FLAG_BACKGROUND_COLOUR))
        return kNoColor;
    return settings.get32(SettingsRecord::BACKGROUND_COLOUR);
}

void WalletDatabaseFile::setBackgroundColorScalar(uint32_t color)
{
    if (!m_database)
        return;
    const uint32_t result = changeSettings([&](SettingsRecord& settings) {
        settings.set32(SettingsRecord::BACKGROUND_COLOUR, color);
        settings.setFlag(SettingsRecord::FLAG_BACKGROUND_COLOUR, true);
    });
    if (result != DBWallet::RESULT_OK)
        reportCode(result);
}

// Set means the texture is shown, for reading and writing alike.
bool WalletDatabaseFile::backgroundTexture() { return settingsFlag(SettingsRecord::FLAG_BACKGROUND_TEXTURE); }

void WalletDatabaseFile::setBackgroundTexture(bool on) { setSettingsFlag(SettingsRecord::FLAG_BACKGROUND_TEXTURE, on); }

bool WalletDatabaseFile::dontNotifyIfNoResetKey() { return settingsFlag(SettingsRecord::FLAG_NO_RESET_REMINDER); }

void WalletDatabaseFile::setDontNotifyIfNoResetKey(bool dontNotify)
{
    if (!m_database)
        return;
    SettingsRecord settings;
    if (uint32_t result = readSettings(settings)) {
        reportCode(result);
        return;
    }
    // Writing only on a difference saves a store and commit when the value is already right.
    if (settings.hasFlag(SettingsRecord::FLAG_NO_RESET_REMINDER) != dontNotify)
        setSettingsFlag(SettingsRecord::FLAG_NO_RESET_REMINDER, dontNotify);
}

uint32_t WalletDatabaseFile::globalStateSettingFor(uint32_t index)
{
    if (index > kHiddenFieldsOption || !m_database)
        return 0;
    SettingsRecord settings;
    if (uint32_t result = readSettings(settings)) {
        reportCode(result);
        return 0;
    }
    return unpackOption(settings.get16(SettingsRecord::CARD_DISPLAY_OPTIONS), index);
}

uint32_t WalletDatabaseFile::setGlobalStateSettingFor(uint32_t index, uint32_t value)
{
    if (!m_database)
        return DBWallet::DBA_DATABASE_NOT_OPEN;
    // For an index above 5 the word stays the same, yet the record is still stored and committed.
    const uint32_t result = changeSettings([&](SettingsRecord& settings) {
        const uint16_t word = settings.get16(SettingsRecord::CARD_DISPLAY_OPTIONS);
        settings.set16(SettingsRecord::CARD_DISPLAY_OPTIONS, packOption(word, index, value));
    });
    if (result != DBWallet::RESULT_OK)
        reportCode(result);
    return result;
}

void WalletDatabaseFile::setGlobalOption(uint32_t index, uint32_t value)
{
    const std::string key = WalletFileKeys::GlobalCardOptions[index];
    willChangeValueForKey(key);
    // A failure has been reported by the setter; observers read the stored value either way.
    static_cast<void>(setGlobalStateSettingFor(index, value));
    didChangeValueForKey(key);
}
