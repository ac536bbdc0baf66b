/*
 * Gives the close-on-time-out flag its direct sense and stores the no-password reminder as an
 * inverted byte, using the inherited record access.
 */
#include "walletdb/versions/SettingsData7.h"

#include "walletdb/SettingsRecord.h"

namespace DBWallet {

uint8_t SettingsData7::getShowNoPasswordReminder()
{
    return readRecord().bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] == 0;
}

uint32_t SettingsData7::setShowNoPasswordReminder(uint8_t show)
{
    // The byte means off, so a blank record shows the reminder. Any non-zero show stores 0 and
    // reads back as 1.
    return changeRecord([&](SettingsRecord& r) { r.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] = show ? 0 : 1; });
}

bool SettingsData7::getCloseOnTimeout() { return readRecord().hasFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT); }

uint32_t SettingsData7::setCloseOnTimeout(bool on)
{
    return changeRecord([&](SettingsRecord& r) { r.setFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT, on); });
}

} // namespace DBWallet
