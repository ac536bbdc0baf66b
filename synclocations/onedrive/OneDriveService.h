#pragma once
#include "synclocations/clouddrive/CloudDriveServices.h"
#include "synclocations/clouddrive/CloudDriveSyncLocation.h"
#include "synclocations/onedrive/OneDriveCache.h"

namespace Sync {

// OneDrive as a cloud drive of the sync run: its facts and its location, which its source
// instantiates with its wallet view.
struct OneDriveFacts : CloudDriveFacts {
    using Cache = OneDriveCache;
    static constexpr SyncLocationKind kind = kLocationOneDrive;
    static constexpr const wchar_t* serviceName = L"OneDrive";
    // OneDrive hands out a new refresh token with every refresh: the location keeps the newest.
    static constexpr bool rotatesRefreshToken = true;
    // Its accounts where a text names one ("The OneDrive account is not authorized").
    static constexpr const wchar_t* accountKind = L"OneDrive";
};

using OneDriveService = CloudDriveService<OneDriveFacts>;
using OneDriveSyncLocation = CloudDriveLocation<OneDriveService>;

} // namespace Sync
