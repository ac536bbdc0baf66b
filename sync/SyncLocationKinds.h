#pragma once
#include "sync/FtpViews.h"

// What the engine is handed of the sync locations the program has: the views of wallets in "ftp:"
// folders. Made once by the program (the sync locations' own object holds it) and handed to every
// run.
struct SyncLocationKinds {
    Sync::FtpViews ftpViews;
};
