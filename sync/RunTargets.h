#pragma once
#include "sync/ObjectHolder.h"

class SyncDeviceFinder;
class SyncSetup;

// The run's finder of devices (the phones and tablets that announce themselves) and its set-up, for the
// phone locations to find the device of a location. Set at the start of every run and kept.
struct CurrentRunTargets {
    Sync::ObjectHolder<SyncDeviceFinder> availableTargets;
    Sync::ObjectHolder<SyncSetup> setup;
};

namespace Sync {

// What the run shares with the locations it drives, process-wide (kept here, in the engine, so that
// the locations reach it without the run's library).
CurrentRunTargets currentRunTargets();
void setCurrentRunTargets(CurrentRunTargets targets);
// Makes the FTP transfers take their time-out path (for tests of it).
void forceFtpTransferTimeout(bool force);
bool isFtpTransferTimeoutForced();

} // namespace Sync
