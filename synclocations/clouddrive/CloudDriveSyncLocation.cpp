/*
 * Builds the part common to the drive locations, sending both texts through the setters so that
 * null becomes empty.
 */
#include "synclocations/clouddrive/CloudDriveSyncLocation.h"

namespace Sync {

CloudDriveSyncLocation::CloudDriveSyncLocation(uint32_t kind, const wchar_t* name, const wchar_t* location,
                                               const wchar_t* accountId, const wchar_t* refreshToken)
    : SyncLocation(kind, name, location)
{
    setAccountId(accountId);
    setRefreshToken(refreshToken);
}

} // namespace Sync
