/*
 * Decodes each side's stored password time from its settings record and compares the two as
 * unsigned seconds.
 */
#include "sync/merge/PasswordRecency.h"

#include "sync/contents/SettingsFields.h"
#include "sync/views/WalletView.h"

namespace Sync {

uint32_t passwordSetTime(WalletView& side)
{
    SettingsRecord settings{};
    side.getSettings(settings);
    uint32_t seconds = 0;
    // Lowest byte first, whatever the machine's byte order: bytes 10 0E 00 00 (hex) give 0x0E10,
    // 3600.
    for (size_t byte = 0; byte < 4; ++byte)
        seconds |= static_cast<uint32_t>(settings[SettingsFields::kPasswordTime + byte]) << (8 * byte);
    return seconds;
}

NewerPassword newerPassword(WalletView& local, WalletView& remote)
{
    const uint32_t localTime = passwordSetTime(local);
    const uint32_t remoteTime = passwordSetTime(remote);
    // Without the zero checks, a missing time would lose to any dated side.
    if (localTime == 0 || remoteTime == 0 || localTime == remoteTime)
        return NewerPassword::Unknown;
    return localTime > remoteTime ? NewerPassword::Local : NewerPassword::Remote;
}

} // namespace Sync
