/*
 * Moves the settings image between memory and the block file's application area, capping the
 * length at the buffer size.
 */
#include "walletdb/SettingsRecord.h"

#include "walletdb/blockfile/DBAccess.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

uint32_t SettingsRecord::sizeForVersion(uint32_t version)
{
    static constexpr uint16_t kSizes[14] = {0, 84, 84, 96, 96, 164, 164, 168, 168, 168, 168, 168, 168, 172};
    // Version 5 gives 164; version 0 and versions from 14 up give 0.
    return version < 14 ? kSizes[version] : 0;
}

uint32_t SettingsRecord::read(const DBAccess& file, uint32_t length)
{
    // Fields beyond a short read must not keep values from an earlier one.
    std::memset(bytes, 0, SIZE);
    const uint32_t result = file.getAppData(bytes, std::min(length, SIZE));
    if (result != 0)
        std::memset(bytes, 0, SIZE);
    return result;
}

uint32_t SettingsRecord::write(DBAccess& file, uint32_t length) const
{
    return file.setAppData(bytes, std::min(length, SIZE));
}

} // namespace DBWallet
