#pragma once
#include "synclocations/clouddrive/CloudDriveServices.h"
#include "synclocations/clouddrive/CloudDriveSyncLocation.h"
#include "synclocations/gdrive/GDriveCache.h"

namespace Sync {

// Google Drive as a cloud drive of the sync run: its facts and its location, which its source
// instantiates with its wallet view.
struct GoogleDriveFacts : CloudDriveFacts {
    using Cache = GDriveCache;
    static constexpr SyncLocationKind kind = kLocationGoogleDrive;
    static constexpr const wchar_t* serviceName = L"Google Drive";
    // Its accounts where a text names one ("The Google account is not authorized").
    static constexpr const wchar_t* accountKind = L"Google";
};

using GoogleDriveService = CloudDriveService<GoogleDriveFacts>;
using GoogleDriveSyncLocation = CloudDriveLocation<GoogleDriveService>;

} // namespace Sync
