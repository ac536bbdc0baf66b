#pragma once
#include "sync/locations/FtpViews.h"
#include "sync/locations/ObjectHolder.h"

class SyncDeviceFinder;
class SyncSetup;

namespace Sync {

// The run's finder of devices (the phones and tablets that announce themselves) and its set-up, for
// the phone locations to find the device of a location.
struct RunTargets {
    ObjectHolder<SyncDeviceFinder> availableTargets;
    ObjectHolder<SyncSetup> setup;
};

// What a run hands the locations it drives, for the views they make: the program's views of "ftp:"
// folders and the run's targets.
struct RunLocations {
    const FtpViews& ftpViews;
    RunTargets targets;
};

// Makes the FTP transfers take their time-out path (for tests of it).
void forceFtpTransferTimeout(bool force);
bool isFtpTransferTimeoutForced();

} // namespace Sync
