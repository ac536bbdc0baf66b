#pragma once
#include "sync/CloudDriveCacheMakers.h"
#include "sync/FtpViews.h"

// What the engine is handed of the sync locations the program has: the views of wallets in "ftp:"
// folders, and the makers of the windows' cloud-drive caches. Made once by the program (the sync
// locations' own object holds it) and handed to every run and sync window.
struct SyncLocationKinds {
    Sync::FtpViews ftpViews;
    Sync::CloudDriveCacheMakers cloudDriveCaches;
};
