/*
 * Reads and changes single fields of the settings record without keeping a copy between calls.
 * Getters go through readRecord and take one field from a fresh record; setters pass a small
 * change to changeRecord, which reads, alters and writes the whole record, so the other fields
 * keep their stored values. Fields these versions do not store get a fixed answer from the getter
 * and DBW_FUNCTION_NOT_SUPPORTED from the setter.
 */
#include "walletdb/versions/SettingsData1.h"

#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

SettingsRecord SettingsData1::readRecord() const
{
    SettingsRecord record;
    // The getters answer values only: an unreadable record reads as a blank one (read() has
    // zeroed it), as the getters' contract says.
    static_cast<void>(record.read(file()));
    return record;
}

uint32_t SettingsData1::changeRecord(const std::function<void(SettingsRecord&)>& change)
{
    SettingsRecord record;
    // Stopping here matters: writing after a failed read would replace the stored record with a
    // blank one plus a single changed field.
    if (uint32_t result = record.read(file()))
        return result;
    change(record);
    return record.write(file());
}

uint32_t SettingsData1::create(SettingsRecord&) { return RESULT_OK; }
uint32_t SettingsData1::attach(const SettingsRecord&) { return RESULT_OK; }

uint32_t SettingsData1::getInactivityTimeout() { return readRecord().get32(SettingsRecord::INACTIVITY_TIMEOUT); }

uint32_t SettingsData1::setInactivityTimeout(uint32_t seconds)
{
    return changeRecord([&](SettingsRecord& r) { r.set32(SettingsRecord::INACTIVITY_TIMEOUT, seconds); });
}

bool SettingsData1::getLockAfterFailures() { return readRecord().hasFlag(SettingsRecord::FLAG_LOCK_AFTER_FAILURES); }

uint32_t SettingsData1::setLockAfterFailures(bool on)
{
    return changeRecord([&](SettingsRecord& r) { r.setFlag(SettingsRecord::FLAG_LOCK_AFTER_FAILURES, on); });
}

uint16_t SettingsData1::getRetryCount() { return readRecord().get16(SettingsRecord::RETRY_COUNT); }

uint32_t SettingsData1::setRetryCount(uint16_t count)
{
    return changeRecord([&](SettingsRecord& r) { r.set16(SettingsRecord::RETRY_COUNT, count); });
}

uint32_t SettingsData1::getLockoutDuration() { return readRecord().get32(SettingsRecord::LOCKOUT_DURATION); }

uint32_t SettingsData1::setLockoutDuration(uint32_t seconds)
{
    return changeRecord([&](SettingsRecord& r) { r.set32(SettingsRecord::LOCKOUT_DURATION, seconds); });
}

// Nothing is stored for this, so the reminder is reported as shown without reading the file.
uint8_t SettingsData1::getShowNoPasswordReminder() { return true; }

uint32_t SettingsData1::setShowNoPasswordReminder(uint8_t) { return DBW_FUNCTION_NOT_SUPPORTED; }

// The stored flag means stay open, hence the negation here and in the setter. A blank record has
// the flag clear and so answers true.
bool SettingsData1::getCloseOnTimeout() { return !readRecord().hasFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT); }

uint32_t SettingsData1::setCloseOnTimeout(bool on)
{
    return changeRecord([&](SettingsRecord& r) { r.setFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT, !on); });
}

void SettingsData1::getCardDisplayOptions(uint16_t* options)
{
    // Clears the bits later versions store and keeps the caller's top two: 0xC005 becomes 0xC000.
    // A null pointer is ignored.
    if (options)
        *options &= uint16_t(~SettingsRecord::CARD_DISPLAY_STORED_BITS);
}

uint32_t SettingsData1::setCardDisplayOptions(const uint16_t*) { return DBW_FUNCTION_NOT_SUPPORTED; }

} // namespace DBWallet
