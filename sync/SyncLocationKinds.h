#pragma once
#include "sync/CloudDriveCacheMakers.h"
#include "sync/FtpViews.h"
#include "sync/TargetClassTable.h"

// What the engine is handed of the sync locations the program has: the views of wallets in "ftp:"
// folders, the makers of the windows' cloud-drive caches, and the target classes a stored set-up
// is read with. Made once by the program (the sync locations' own object holds it) and handed to
// every run, sync window and reader of the set-up.
struct SyncLocationKinds {
    Sync::FtpViews ftpViews;
    Sync::CloudDriveCacheMakers cloudDriveCaches;
    // Made here it knows folders only: the program's has every location's classes.
    Sync::TargetClassTable targetClasses;
};
