#pragma once
#include "sync/locations/CloudDriveCacheMakers.h"
#include "sync/locations/FtpViews.h"
#include "sync/locations/TargetClassTable.h"

#include <memory>

// Known here by name only: the engine never looks inside it.
struct DropboxAccountAccess;

// What the engine is handed of the sync locations the program has: the views of wallets in "ftp:"
// folders, the makers of the windows' cloud-drive caches, the target classes a stored set-up is
// read with, and the Dropbox client's access to the user's accounts (credential store and browser),
// which the windows that set up or report a Dropbox account use. Made once by the program (the sync
// locations' own object holds it) and handed to every run, sync window and reader of the set-up.
struct SyncLocationKinds {
    Sync::FtpViews ftpViews;
    Sync::CloudDriveCacheMakers cloudDriveCaches;
    // Made here it knows folders only: the program's has every location's classes.
    Sync::TargetClassTable targetClasses;
    // None: no Dropbox account has credentials and no sign-in starts.
    std::shared_ptr<const DropboxAccountAccess> dropboxAccess;
};
