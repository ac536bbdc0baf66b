#pragma once
#include "sync/CloudDriveCacheMakers.h"
#include "sync/FtpViews.h"

#include <memory>

// Known here by name only: the engine never looks inside it.
struct DropboxAccountAccess;

// What the engine is handed of the sync locations the program has: the views of wallets in "ftp:"
// folders, the makers of the windows' cloud-drive caches, and the Dropbox client's access to the
// user's accounts (credential store and browser), which the windows that set up or report a Dropbox
// account use. Made once by the program (the sync locations' own object holds it) and handed to
// every run and sync window.
struct SyncLocationKinds {
    Sync::FtpViews ftpViews;
    Sync::CloudDriveCacheMakers cloudDriveCaches;
    // None: no Dropbox account has credentials and no sign-in starts.
    std::shared_ptr<const DropboxAccountAccess> dropboxAccess;
};
